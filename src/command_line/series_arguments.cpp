#include "series_arguments.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "results/read_input.h"
#include "text/path_text.h"

namespace {

// The names a file's series may go by, shortest first: its name without
// folder and extension, then with one more of its folders before it at a
// time ("run", "mA/run", "m/mA/run"), then the file as given.
struct FileNames {
    std::vector<std::string> names;
    size_t folders = 0;  // names[1 .. folders] have folders
};

FileNames file_names(const std::string& file)
{
    FileNames found{{file_series_name(file)}, 0};
    std::vector<std::string>& names = found.names;
    if (file == "-")
        return found;
    std::vector<std::string> folders;
    for (const std::filesystem::path& part : path_of(file).parent_path())
        if (std::string text = name_of(part); !text.empty() && text != "." && text != "/" && text != "\\")
            folders.push_back(text);
    std::string name = names.front();
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::string longer = *folder;
        longer += '/';
        longer += name;
        name = std::move(longer);
        names.push_back(name);
    }
    found.folders = folders.size();
    if (file != names.back())
        names.push_back(file);
    return found;
}

// Each series named after its file gets the shortest of its names that no
// other series has: the first that tells it from the others of the same
// name. Two series of one file keep a number: "run", "run (2)".
void make_file_names_distinct(std::vector<SeriesFiles>& series, const std::vector<bool>& from_file)
{
    std::vector<FileNames> names(series.size());
    std::vector<size_t> level(series.size(), 0);
    for (size_t i = 0; i < series.size(); ++i)
        if (from_file[i])
            names[i] = file_names(series[i].files[0]);
    auto name_of = [&](size_t i) { return from_file[i] ? names[i].names[level[i]] : series[i].name; };
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::string, std::vector<size_t>> holders;
        for (size_t i = 0; i < series.size(); ++i)
            holders[name_of(i)].push_back(i);
        for (const auto& holder : holders) {
            const std::vector<size_t>& group = holder.second;
            // One file given as several series: numbered below.
            bool one_file = std::all_of(group.begin(), group.end(), [&](size_t i) {
                return from_file[i] && series[i].files[0] == series[group[0]].files[0];
            });
            if (group.size() < 2 || one_file)
                continue;
            // A folder more for those that have one; the file as given only
            // once no folder is left to tell them apart.
            auto has_folder = [&](size_t i) { return from_file[i] && level[i] < names[i].folders; };
            bool any_folder = std::any_of(group.begin(), group.end(), has_folder);
            for (size_t i : group)
                if (from_file[i] && level[i] + 1 < names[i].names.size() && (has_folder(i) || !any_folder)) {
                    ++level[i];
                    changed = true;
                }
        }
    }
    std::map<std::string, size_t> count;
    for (size_t i = 0; i < series.size(); ++i)
        if (!from_file[i])
            ++count[series[i].name];
    for (size_t i = 0; i < series.size(); ++i) {
        if (!from_file[i])
            continue;
        std::string name = name_of(i);
        size_t seen = ++count[name];
        series[i].name = seen == 1 ? name : name + " (" + std::to_string(seen) + ")";
    }
}

}  // namespace

std::string start_series(SeriesArguments& arguments, const std::string& name)
{
    if (name.empty())
        return "option --series needs a name, not an empty one";
    arguments.series.push_back({name, {}, true});
    return "";
}

void add_file(SeriesArguments& arguments, const std::string& file)
{
    // Once a --series is given, every later FILE joins the last one.
    if (!arguments.series.empty() && arguments.series.back().merged)
        arguments.series.back().files.push_back(file);
    else
        arguments.series.push_back({"", {file}, false});
}

std::string read_file_list(SeriesArguments& arguments, const std::string& list)
{
    if (list == "-") {
        if (arguments.list_from_standard_input)
            return "--files-from - is given twice: standard input holds one list";
        arguments.list_from_standard_input = true;
    }
    // A list of a million files' names is far larger than a result file.
    constexpr size_t kListLimit = size_t{1} << 30;
    InputText input = read_input(list, kListLimit);
    if (!input.error.empty())
        return "--files-from: " + input.error;
    size_t files = 0;
    const std::string& text = input.text;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        size_t stop = end > at && text[end - 1] == '\r' ? end - 1 : end;
        if (stop > at) {
            add_file(arguments, text.substr(at, stop - at));
            ++files;
        }
        at = end + 1;
    }
    if (files == 0)
        return "--files-from " + input_name(list) + " names no file";
    return "";
}

std::string finish_series(SeriesArguments& arguments)
{
    size_t single = 0;
    for (const SeriesFiles& s : arguments.series) {
        if (s.merged && s.files.empty())
            return "--series " + s.name + " has no result file";
        single += s.merged ? 0 : 1;
    }
    if (arguments.series.empty())
        return "no result file given";
    if (arguments.list_from_standard_input)
        for (const SeriesFiles& s : arguments.series)
            if (std::find(s.files.begin(), s.files.end(), "-") != s.files.end())
                return "standard input is the --files-from - list: it cannot be a result file (-) too";
    if (arguments.labels.size() > single)
        return single == arguments.series.size() ? "more --label options than files"
                                                 : "more --label options than files outside --series";
    size_t label = 0;
    std::vector<bool> from_file(arguments.series.size(), false);
    std::map<std::string, const char*> given;  // each name given, and the option that gave it
    for (size_t i = 0; i < arguments.series.size(); ++i) {
        SeriesFiles& s = arguments.series[i];
        if (!s.merged) {
            from_file[i] = label == arguments.labels.size();
            if (!from_file[i])
                s.name = arguments.labels[label++];
        }
        if (from_file[i])
            continue;
        const char* option = s.merged ? "--series" : "--label";
        auto [earlier, first] = given.emplace(s.name, option);
        if (!first)
            return std::string("two series are called \"") + s.name + "\" (" + earlier->second + " and "
                + option + "); give each a name of its own";
    }
    make_file_names_distinct(arguments.series, from_file);
    // A pair's rows are named "SMALL vs HUGE": a series so named would read
    // as one of them.
    for (size_t i = 0; i < arguments.series.size(); ++i) {
        const SeriesFiles& s = arguments.series[i];
        if (s.name.find(" vs ") == std::string::npos)
            continue;
        std::string by = from_file[i] ? "the name of " + s.files.front() + "; give it another with --label"
                                      : std::string(s.merged ? "--series" : "--label") + "; give it another";
        return "a series called \"" + s.name
            + "\" would read as the page-walk rows of a pair (\"4k vs huge\"): "
            + "no series name may hold \" vs \" (" + by + ")";
    }
    return "";
}

std::string file_series_name(const std::string& file)
{
    if (file == "-")
        return "stdin";
    std::filesystem::path path = path_of(file);
    std::string stem = name_of(path.stem());
    return stem.empty() ? name_of(path.filename()) : stem;
}
