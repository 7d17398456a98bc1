#include "page_walks_report.h"

#include "caches/cache_sizes.h"
#include "level_model/level_estimate.h"

std::vector<PairReport> pair_reports(const std::vector<RunSeries>& series,
                                     const std::vector<HugePagePair>& pairs,
                                     const std::vector<std::vector<int64_t>>& capacities_kb)
{
    std::vector<PairReport> reports;
    reports.reserve(pairs.size());
    for (const HugePagePair& pair : pairs) {
        const RunSeries& huge = series[pair.huge_pages];
        PairCaches caches = pair_caches(
            estimate_levels(ladder_of(huge), capacities_kb[pair.huge_pages], LevelOptions{true, false}));
        reports.push_back(
            {pair.small_pages, pair.huge_pages, page_walks(series[pair.small_pages], huge, caches)});
    }
    return reports;
}

std::string pair_refusal_note(const std::vector<RunSeries>& series, const PairReport& pair)
{
    return series[pair.small_pages].name + " vs " + series[pair.huge_pages].name + ": " + pair.walks.refused;
}

namespace {

// `word` as a POSIX shell reads it back.
std::string shell_word(const std::string& word)
{
    std::string w = word.front() == '-' ? std::string("./") : std::string();
    w.append(word);
    if (w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+,:@%-")
        == std::string::npos)
        return w;
    std::string quoted = "'";
    for (char c : w)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string huge_page_commands(CapacitySource capacities, const std::vector<int64_t>& capacities_kb,
                               const std::string& file)
{
    std::string flag;
    if (capacities == CapacitySource::kMachine)
        flag = "--caches ";
    if (capacities == CapacitySource::kGiven && !capacities_kb.empty()) {
        flag = "--cache-sizes ";
        for (size_t i = 0; i < capacities_kb.size(); ++i)
            flag.append(i > 0 ? "," : "").append(size_label(capacities_kb[i]));
        flag += ' ';
    }
    std::string run = file.empty() || file == "-" ? std::string("run.csv") : shell_word(file);
    return "taskset -c 2 build/latladder-huge </dev/null > huge.csv, then build/latladder-report " + flag
        + run + " huge.csv --huge-pages huge";
}
