#include "run_series.h"

#include <algorithm>
#include <optional>

#include "file_identity.h"
#include "read_input.h"
#include "result_format.h"

namespace {

// A point of a run as merging reads it.
struct PointView {
    int64_t region_kb;
    double ns;
    const LatencyText* text;
};

// Runs as merge() takes them: count(), size(run), at(run, index) and
// kept(run, index), for runs of ResultPoints...
struct ResultRuns {
    const std::vector<std::vector<ResultPoint>>& runs;
    size_t count() const { return runs.size(); }
    size_t size(size_t r) const { return runs[r].size(); }
    PointView at(size_t r, size_t i) const
    {
        const ResultPoint& p = runs[r][i];
        return {p.region_kb, p.latency_ns, &p.latency_text};
    }
    static bool kept(size_t, size_t) { return true; }
};

// ...and for runs as read, each point's text beside it, where a latency
// of 0 may be left out.
struct ReadRuns {
    const std::vector<SeriesRun>& runs;
    const std::vector<std::vector<LatencyText>>& texts;
    bool positive_only;
    size_t count() const { return runs.size(); }
    size_t size(size_t r) const { return runs[r].points.size(); }
    PointView at(size_t r, size_t i) const
    {
        return {runs[r].points[i].region_kb, runs[r].points[i].latency_ns, &texts[r][i]};
    }
    bool kept(size_t r, size_t i) const { return shown(positive_only, runs[r].points[i]); }
    static bool shown(bool positive_only, const RunPoint& p) { return !(positive_only && p.latency_ns <= 0); }
};

// A run's point as merging sorts it: which run, and its place there. Two
// words, where the point itself is four: the points stay where they are.
struct Sample {
    uint32_t run, index;
};

// The samples of one region, sorted by latency.
template <typename Runs>
SeriesPoint summarise(const Runs& runs, const Sample* samples, size_t n)
{
    auto at = [&runs, samples](size_t k) { return runs.at(samples[k].run, samples[k].index); };
    SeriesPoint point{at(0).region_kb, 0, at(0).ns, at(n - 1).ns, n, "", *at(0).text, *at(n - 1).text};
    if (n % 2 == 1) {
        point.median_ns = at(n / 2).ns;
        point.median_text = *at(n / 2).text;
    } else {
        point.median_ns = at(n / 2 - 1).ns / 2 + at(n / 2).ns / 2;
        point.median_text = latency_text(point.median_ns);
    }
    return point;
}

template <typename Runs>
RunSeries merge(std::string name, const Runs& runs)
{
    RunSeries series{std::move(name), runs.count(), {}, {}};
    if (runs.count() == 1) {
        series.points.reserve(runs.size(0));
        for (size_t i = 0; i < runs.size(0); ++i) {
            if (!runs.kept(0, i))
                continue;
            PointView p = runs.at(0, i);
            series.points.push_back({p.region_kb, p.ns, p.ns, p.ns, 1, *p.text, *p.text, *p.text});
        }
        return series;
    }
    // All samples in one flat array, by region and then latency, where a map
    // of vectors would cost an allocation per region.
    size_t total = 0;
    for (size_t r = 0; r < runs.count(); ++r)
        total += runs.size(r);
    std::vector<Sample> samples;
    samples.reserve(total);
    for (size_t r = 0; r < runs.count(); ++r)
        for (size_t i = 0; i < runs.size(r); ++i)
            if (runs.kept(r, i))
                samples.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(i)});
    auto point = [&runs](const Sample& sample) { return runs.at(sample.run, sample.index); };
    // Equal latencies in the order of the runs: the text picked is the same each time.
    std::sort(samples.begin(), samples.end(), [&point](const Sample& a, const Sample& b) {
        PointView pa = point(a);
        PointView pb = point(b);
        if (pa.region_kb != pb.region_kb)
            return pa.region_kb < pb.region_kb;
        if (pa.ns != pb.ns)
            return pa.ns < pb.ns;
        return a.run != b.run ? a.run < b.run : a.index < b.index;
    });
    size_t regions = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        regions += i == 0 || point(samples[i]).region_kb != point(samples[i - 1]).region_kb ? 1 : 0;
    series.points.reserve(regions);
    for (size_t start = 0; start < samples.size();) {
        size_t end = start + 1;
        while (end < samples.size() && point(samples[end]).region_kb == point(samples[start]).region_kb)
            ++end;
        series.points.push_back(summarise(runs, &samples[start], end - start));
        start = end;
    }
    return series;
}

}  // namespace

RunSeries merge_runs(std::string name, const std::vector<std::vector<ResultPoint>>& runs)
{
    return merge(std::move(name), ResultRuns{runs});
}

LoadedSeries load_series(const std::string& name, const std::vector<std::string>& files, bool positive_only)
{
    LoadedSeries loaded;
    // Each run as read, and the texts of its points: all that merging needs.
    std::vector<SeriesRun> as_read;
    std::vector<std::vector<LatencyText>> texts;
    as_read.reserve(files.size());
    texts.reserve(files.size());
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
        std::vector<LatencyText> run_texts;
        run.points.reserve(parsed.points.size());
        run_texts.reserve(parsed.points.size());
        for (const ResultPoint& p : parsed.points) {
            run.points.push_back({p.region_kb, p.latency_ns});
            run_texts.push_back(p.latency_text);
            if (!ReadRuns::shown(positive_only, run.points.back()))
                loaded.warnings.push_back(shown + ": region " + std::to_string(p.region_kb) + " KiB at "
                                          + p.latency_text
                                          + " ns cannot be shown on a logarithmic axis, left out");
        }
        as_read.push_back(std::move(run));
        texts.push_back(std::move(run_texts));
    }
    loaded.series = merge(name, ReadRuns{as_read, texts, positive_only});
    loaded.series.runs = std::move(as_read);
    return loaded;
}
