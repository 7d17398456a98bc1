#include "series_arguments.h"

#include <filesystem>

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
    if (arguments.labels.size() > single)
        return single == arguments.series.size() ? "more --label options than files"
                                                 : "more --label options than files outside --series";
    size_t label = 0;
    for (SeriesFiles& s : arguments.series) {
        if (s.merged)
            continue;
        s.name = label < arguments.labels.size() ? arguments.labels[label++] : file_series_name(s.files[0]);
    }
    return "";
}

std::string file_series_name(const std::string& file)
{
    if (file == "-")
        return "stdin";
    std::filesystem::path path(file);
    std::string stem = path.stem().string();
    return stem.empty() ? path.filename().string() : stem;
}
