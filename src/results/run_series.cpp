#include "run_series.h"

#include <algorithm>
#include <map>

#include "read_input.h"
#include "result_format.h"

namespace {

struct Sample {
    double ns;
    const std::string* text;
};

SeriesPoint summarise(int64_t region_kb, std::vector<Sample>& samples)
{
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ns < b.ns; });
    size_t n = samples.size();
    SeriesPoint point{region_kb, 0,  samples.front().ns,    samples.back().ns,
                      n,         "", *samples.front().text, *samples.back().text};
    if (n % 2 == 1) {
        point.median_ns = samples[n / 2].ns;
        point.median_text = *samples[n / 2].text;
    } else {
        point.median_ns = samples[n / 2 - 1].ns / 2 + samples[n / 2].ns / 2;
        point.median_text = latency_text(point.median_ns);
    }
    return point;
}

}  // namespace

RunSeries merge_runs(std::string name, const std::vector<std::vector<ResultPoint>>& runs)
{
    RunSeries series{std::move(name), runs.size(), {}, {}};
    if (runs.size() == 1) {
        for (const ResultPoint& p : runs[0])
            series.points.push_back({p.region_kb, p.latency_ns, p.latency_ns, p.latency_ns, 1, p.latency_text,
                                     p.latency_text, p.latency_text});
        return series;
    }
    std::map<int64_t, std::vector<Sample>> samples;  // in order of region size
    for (const std::vector<ResultPoint>& run : runs)
        for (const ResultPoint& p : run)
            samples[p.region_kb].push_back({p.latency_ns, &p.latency_text});
    series.points.reserve(samples.size());
    for (auto& [region_kb, region] : samples)
        series.points.push_back(summarise(region_kb, region));
    return series;
}

LoadedSeries load_series(const std::string& name, const std::vector<std::string>& files, bool positive_only)
{
    LoadedSeries loaded;
    std::vector<std::vector<ResultPoint>> runs;
    runs.reserve(files.size());
    for (const std::string& file : files) {
        InputText input = read_input(file);
        if (!input.error.empty()) {
            loaded.error = input.error;
            return loaded;
        }
        std::string shown = input_name(file);
        ParsedResults parsed = parse_results(input.text, shown);
        for (std::string& warning : parsed.warnings)
            loaded.warnings.push_back(std::move(warning));
        if (!parsed.error.empty()) {
            loaded.error = parsed.error;
            return loaded;
        }
        std::vector<ResultPoint> kept;
        kept.reserve(parsed.points.size());
        for (ResultPoint& p : parsed.points) {
            if (positive_only && p.latency_ns <= 0) {
                loaded.warnings.push_back(shown + ": region " + std::to_string(p.region_kb) + " KiB at "
                                          + p.latency_text
                                          + " ns cannot be shown on a logarithmic axis, left out");
                continue;
            }
            kept.push_back(std::move(p));
        }
        runs.push_back(std::move(kept));
    }
    loaded.series = merge_runs(name, runs);
    return loaded;
}
