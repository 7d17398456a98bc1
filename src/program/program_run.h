// What latladder-plot and latladder-report share as programs: their
// messages and exit statuses, reading their series, and refusing an OUT
// that is one of the inputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line/series_arguments.h"
#include "results/run_series.h"

struct Program {
    const char* name;   // "latladder-plot"
    const char* usage;  // the help text (--help)
    // The folder the program was run from as the user typed it ("build/",
    // "./"), "" for one found on PATH: where the commands it suggests start.
    std::string folder{};
};

constexpr int kUsageStatus = 64;   // a mistake on the command line
constexpr int kFailureStatus = 2;  // a file that cannot be read or written

// "NAME: MESSAGE" and a line pointing to --help ("Try 'NAME --help' for
// more information.") on standard error, as coreutils and git write a
// mistake on the command line; returns kUsageStatus.
int usage_error(const Program& program, const std::string& message);
// "NAME: MESSAGE" on standard error; returns kFailureStatus. MESSAGE is
// shown with its control characters escaped, line ends too, so that a name
// in it can neither forge a line nor work on the terminal, and on POSIX
// systems its backslashes as "\\", so that no two names are shown alike
// (message_text.h). Names go into messages as they are, and are escaped
// here only.
int failure(const Program& program, const std::string& message);
// As failure, for a program's own explanation over several lines, which
// holds no names: each line escaped on its own, the line ends kept.
int failure_lines(const Program& program, const std::string& message);
// "NAME: warning: MESSAGE" on standard error.
void warn(const Program& program, const std::string& message);
// Help or version text on standard output; returns 0, or kFailureStatus
// when it cannot be written.
int print_text(const Program& program, const std::string& text);

// Runs `body` on the arguments after the program's name, with `program`'s
// folder taken from how it was invoked (argv[0]); running out of
// memory, or any other exception, is a failure with a message.
int run_program(const Program& program, int (*body)(const Program&, const std::vector<std::string>&),
                int argc, char* argv[]);

// The failure to write to `out` (the `what`: "chart", "report") because it
// is one of the series' files, under any name; "" when it is none of them.
// An empty `out` is standard output, refused when it is a regular file that
// is one of the inputs (as "latladder-report run.csv >> run.csv" would make
// it), as cat refuses an input file that is its output.
std::string output_is_an_input(const std::string& out, const std::vector<SeriesFiles>& series,
                               const char* what);

// Each series loaded (results/run_series.h), its warnings written. After a
// file that cannot be read or parsed, or a series with no latency ("run.csv:
// no latency to plot", for `purpose` "plot"), the failure is written and
// the result is empty.
std::optional<std::vector<RunSeries>> load_all_series(const Program& program,
                                                      const std::vector<SeriesFiles>& series,
                                                      bool positive_only, const char* purpose);
