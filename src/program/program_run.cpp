/*
 * Takes a program from its start to its exit status: run_program works out the folder and the
 * arguments, calls the body, and turns a standard exception into a message and a status. The
 * reporting functions share one form, the program's name and then the escaped message, and those
 * for errors return the status, so that a caller can report and return in one statement.
 * load_all_series reports through them, while output_is_an_input hands its message back as text.
 */
#include "program_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "file_output/file_output.h"
#include "message_text.h"
#include "program_arguments.h"
#include "results/file_identity.h"
#include "results/read_input.h"

int usage_error(const Program& program, const std::string& message)
{
    const std::string help = std::string("Try '") + program.name + " --help' for more information.\n";
    // Only the message is escaped; the line ends and the help line are joined on afterwards, so
    // they stay real line ends.
    write_to_standard_error(std::string(program.name) + ": " + message_text(message) + "\n" + help);
    return kUsageStatus;
}

int failure(const Program& program, const std::string& message)
{
    write_to_standard_error(std::string(program.name) + ": " + message_text(message) + "\n");
    return kFailureStatus;
}

int failure_lines(const Program& program, const std::string& message)
{
    std::string text;
    size_t at = 0;
    // The bound includes size() so that an empty message, or the piece after a last line end,
    // still gets its pass. "a\nb" gives pieces starting at 0 and 2; min turns a find without a
    // match into the message's end.
    while (at <= message.size()) {
        size_t end = std::min(message.find('\n', at), message.size());
        text += message_text(std::string_view(message).substr(at, end - at));
        if (end < message.size())
            text += '\n';
        at = end + 1;
    }
    write_to_standard_error(std::string(program.name) + ": " + text + "\n");
    return kFailureStatus;
}

void warn(const Program& program, const std::string& message)
{
    write_to_standard_error(std::string(program.name) + ": warning: " + message_text(message) + "\n");
}

int print_text(const Program& program, const std::string& text)
{
    if (std::string error = write_to_standard_output(text); !error.empty())
        return failure(program, error);
    return 0;
}

int run_program(const Program& program, int (*body)(const Program&, const std::vector<std::string>&),
                int argc, char* argv[])
{
    try {
        Program invoked = program;
        std::string as_typed = argc > 0 && argv[0] != nullptr ? argv[0] : "";
        // Either separator counts, and slash + 1 keeps it: "build/latladder-plot" gives "build/".
        size_t slash = as_typed.find_last_of("/\\");
        invoked.folder = slash == std::string::npos ? "" : as_typed.substr(0, slash + 1);
        return body(invoked, program_arguments(argc, argv));
    } catch (const std::bad_alloc&) {
        // Written without building a std::string, which could run out of memory again inside the
        // handler.
        std::fprintf(stderr, "%s: out of memory\n", program.name);
    } catch (const std::exception& e) {
        failure(program, e.what());
    }
    return kFailureStatus;
}

std::string output_is_an_input(const std::string& out, const std::vector<SeriesFiles>& series,
                               const char* what)
{
    // -o OUT by any name or link, or standard output as a shell's "> run.csv"
    // or ">> run.csv" leaves it: the file would be cut short or have the
    // output added to its results.
    std::optional<FileIdentity> output =
        out.empty() ? standard_output_identity() : regular_file_identity(out);
    // Two empty optionals compare equal, so without this return an input with no identity would
    // match an output with none and be refused.
    if (!output)
        return "";
    std::string where = out.empty() ? "standard output" : out;
    for (const SeriesFiles& files : series)
        for (const std::string& file : files.files)
            if (regular_file_identity(file) == output)
                return std::string("cannot write the ") + what + " to " + where + ": it is the input file "
                    + input_name(file);
    return "";
}

std::optional<std::vector<RunSeries>> load_all_series(const Program& program,
                                                      const std::vector<SeriesFiles>& series,
                                                      bool positive_only, const char* purpose)
{
    std::vector<RunSeries> loaded_series;
    loaded_series.reserve(series.size());
    for (const SeriesFiles& files : series) {
        LoadedSeries loaded = load_series(files.name, files.files, positive_only);
        // Warnings go out before the error is looked at, so a series that fails still shows them.
        for (const std::string& warning : loaded.warnings)
            warn(program, warning);
        if (!loaded.error.empty()) {
            failure(program, loaded.error);
            return std::nullopt;
        }
        if (loaded.series.points.empty()) {
            // An unmerged series is called by its first file, so it must hold at least one.
            failure(program,
                    (files.merged ? files.name : input_name(files.files[0])) + ": no latency to " + purpose);
            return std::nullopt;
        }
        loaded_series.push_back(std::move(loaded.series));
    }
    return loaded_series;
}
