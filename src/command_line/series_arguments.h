// Result files as the command line groups them into series: each FILE a
// series of its own, or, after --series NAME, the runs of one series.
#pragma once

#include <string>
#include <vector>

struct SeriesFiles {
    std::string name;                // --series NAME or --label NAME; else the file's own name
    std::vector<std::string> files;  // the runs; "-" is standard input
    bool merged = false;             // given with --series: merged even when it is one run
};

struct SeriesArguments {
    std::vector<SeriesFiles> series;        // in command-line order
    std::vector<std::string> labels;        // --label NAME, for the files outside --series, in order
    bool list_from_standard_input = false;  // a --files-from - was read
};

// --series NAME: the FILEs that follow, up to the next --series, are runs of
// one series called NAME. Returns "" or why NAME is refused.
std::string start_series(SeriesArguments& arguments, const std::string& name);
// A FILE: a run of the open series, or a series of its own.
void add_file(SeriesArguments& arguments, const std::string& file);

// --files-from LIST: each line of LIST ("-" for standard input) a FILE, as
// add_file takes it, in order; a line's closing CR is not part of the name,
// and empty lines are skipped. Returns "" or why LIST is refused: it cannot
// be read, it names no file, or standard input is read as a list twice.
std::string read_file_list(SeriesArguments& arguments, const std::string& list);

// Names the series of one file, by --label in order or by the file's name,
// and returns "" or what is wrong: no file, a --series without files, more
// --label options than files outside --series, two series given the same
// name by --series or --label, a FILE "-" when standard input is a
// --files-from list, a name with " vs " in it (a page pair's rows
// are named so), from an option or from a file. A name from a file that another series has
// too takes as many of the file's folders as tell it apart ("mA/run" and
// "mB/run" for mA/run.csv and mB/run.csv), else the file as given; one file
// given as two series is "run" and "run (2)".
std::string finish_series(SeriesArguments& arguments);

// A file's own name for a chart or report: its name without folder and
// extension ("zen3" for runs/zen3.csv), "stdin" for "-".
std::string file_series_name(const std::string& file);
