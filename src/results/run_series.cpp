#include "run_series.h"

#include <algorithm>
#include <optional>

#include "file_identity.h"
#include "read_input.h"
#include "result_format.h"

namespace {

// A run's point as merging sorts it: the run and its place there say where
// its text is, and keep equal latencies in the order of the runs.
struct Sample {
    int64_t region_kb;
    double ns;
    uint32_t run, index;
};

// The samples of one region, sorted by latency.
SeriesPoint summarise(const std::vector<std::vector<ResultPoint>>& runs, const Sample* samples, size_t n)
{
    auto text = [&runs](const Sample& sample) { return &runs[sample.run][sample.index].latency_text; };
    SeriesPoint point{samples[0].region_kb, 0, samples[0].ns, samples[n - 1].ns, n, "", *text(samples[0]),
                      *text(samples[n - 1])};
    if (n % 2 == 1) {
        point.median_ns = samples[n / 2].ns;
        point.median_text = *text(samples[n / 2]);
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
        series.points.reserve(runs[0].size());
        for (const ResultPoint& p : runs[0])
            series.points.push_back({p.region_kb, p.latency_ns, p.latency_ns, p.latency_ns, 1, p.latency_text,
                                     p.latency_text, p.latency_text});
        return series;
    }
    // All samples in one flat array, by region and then latency: a few words
    // each, where a map of vectors would cost an allocation per region.
    size_t total = 0;
    for (const std::vector<ResultPoint>& run : runs)
        total += run.size();
    std::vector<Sample> samples;
    samples.reserve(total);
    for (size_t r = 0; r < runs.size(); ++r)
        for (size_t i = 0; i < runs[r].size(); ++i)
            samples.push_back({runs[r][i].region_kb, runs[r][i].latency_ns, static_cast<uint32_t>(r),
                               static_cast<uint32_t>(i)});
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        if (a.region_kb != b.region_kb)
            return a.region_kb < b.region_kb;
        if (a.ns != b.ns)
            return a.ns < b.ns;
        return a.run != b.run ? a.run < b.run : a.index < b.index;
    });
    size_t regions = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        regions += i == 0 || samples[i].region_kb != samples[i - 1].region_kb ? 1 : 0;
    series.points.reserve(regions);
    for (size_t start = 0; start < samples.size();) {
        size_t end = start + 1;
        while (end < samples.size() && samples[end].region_kb == samples[start].region_kb)
            ++end;
        series.points.push_back(summarise(runs, &samples[start], end - start));
        start = end;
    }
    return series;
}

LoadedSeries load_series(const std::string& name, const std::vector<std::string>& files, bool positive_only)
{
    LoadedSeries loaded;
    std::vector<std::vector<ResultPoint>> runs;
    std::vector<SeriesRun> as_read;
    runs.reserve(files.size());
    as_read.reserve(files.size());
    // Each file counts once, under whatever names it is given again.
    std::vector<std::pair<std::string, std::optional<FileIdentity>>> counted;
    for (const std::string& file : files) {
        std::optional<FileIdentity> identity = regular_file_identity(file);
        auto same = std::find_if(counted.begin(), counted.end(), [&](const auto& earlier) {
            return earlier.first == file || (identity && earlier.second == identity);
        });
        if (same != counted.end()) {
            loaded.warnings.push_back(name + ": " + input_name(file)
                                      + (same->first == file
                                             ? " is given twice"
                                             : " is the same file as " + input_name(same->first))
                                      + "; counted once");
            continue;
        }
        counted.emplace_back(file, identity);

        std::string shown = input_name(file);
        ParsedResults parsed;
        {
            InputText input = read_input(file);
            if (!input.error.empty()) {
                loaded.error = input.error;
                return loaded;
            }
            parsed = parse_results(input.text, shown);
        }  // the text is let go before the next file is read
        for (std::string& warning : parsed.warnings)
            loaded.warnings.push_back(std::move(warning));
        if (!parsed.error.empty()) {
            loaded.error = parsed.error;
            return loaded;
        }
        SeriesRun run{file, {}, parsed.closed};
        run.points.reserve(parsed.points.size());
        for (const ResultPoint& p : parsed.points)
            run.points.push_back({p.region_kb, p.latency_ns});
        as_read.push_back(std::move(run));
        std::erase_if(parsed.points, [&](const ResultPoint& p) {
            if (!(positive_only && p.latency_ns <= 0))
                return false;
            loaded.warnings.push_back(shown + ": region " + std::to_string(p.region_kb) + " KiB at "
                                      + p.latency_text
                                      + " ns cannot be shown on a logarithmic axis, left out");
            return true;
        });
        runs.push_back(std::move(parsed.points));
    }
    loaded.series = merge_runs(name, runs);
    loaded.series.runs = std::move(as_read);
    return loaded;
}
