// libFuzzer target: any bytes up to the first NUL as a result file (all of
// them, for bytes that start with a UTF-16 byte-order mark), then the
// chart of what was read on both axis kinds, as up to 40 series, titled and
// labelled with the bytes after the NUL (any bytes at all). Every third series
// (every series, for an input of odd size) is merged from three runs made of
// the file: as read, with its latencies in reverse order, and without its
// first region, each latency moved to the region after its own. Every chart
// must be well-formed XML with finite numbers, each mark of a series and each
// band inside the plot, and everything else inside the picture.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "results/read_input.h"
#include "results/result_file.h"
#include "results/run_series.h"
#include "plot/svg_chart.h"
#include "xml_check.h"

namespace {

[[noreturn]] void fault(const std::string& what, const std::string& svg)
{
    std::fprintf(stderr, "%s\n--- the chart:\n%s\n", what.c_str(), svg.c_str());
    std::abort();
}

const std::string* attribute(const XmlElement& element, std::string_view name)
{
    for (const auto& [key, value] : element.attributes)
        if (key == name)
            return &value;
    return nullptr;
}

// The numbers in an attribute value: separated by space, commas and the
// letters of a path or transform.
std::vector<double> numbers(const std::string& value)
{
    std::vector<double> found;
    const char* at = value.c_str();
    while (*at != '\0') {
        if ((*at >= '0' && *at <= '9') || *at == '-' || *at == '.') {
            char* end = nullptr;
            found.push_back(std::strtod(at, &end));
            at = end > at ? end : at + 1;
        } else {
            ++at;
        }
    }
    return found;
}

bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

void check_chart(const std::string& svg)
{
    XmlCheck xml = check_xml(svg);
    if (!xml.error.empty())
        fault("not well-formed: " + xml.error, svg);
    if (xml.elements.empty() || xml.elements[0].name != "svg")
        fault("no svg root", svg);
    double width = std::strtod(attribute(xml.elements[0], "width")->c_str(), nullptr);
    double height = std::strtod(attribute(xml.elements[0], "height")->c_str(), nullptr);
    if (!within(width, kChartWidth, 1e5) || height != kChartHeight)
        fault("picture size", svg);

    for (const XmlElement& element : xml.elements) {
        for (const auto& [key, value] : element.attributes) {
            std::string lower;
            for (char c : value)
                lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos)
                fault(element.name + " " + key + "=\"" + value + "\"", svg);
        }
        if (element.parent < 0 || xml.elements[static_cast<size_t>(element.parent)].name == "defs")
            continue;
        const XmlElement& parent = xml.elements[static_cast<size_t>(element.parent)];
        const std::string* kind = attribute(parent, "class");
        bool series = parent.name == "g" && kind != nullptr && (*kind == "series" || *kind == "bands");
        double left = series ? kPlotLeft : 0, right = series ? kPlotRight : width;
        double top = series ? kPlotTop : 0, bottom = series ? kPlotBottom : height;
        for (const char* x : {"x", "x1", "x2", "cx"})
            if (const std::string* value = attribute(element, x);
                value && !within(std::strtod(value->c_str(), nullptr), left, right))
                fault(element.name + " " + x + " outside", svg);
        for (const char* y : {"y", "y1", "y2", "cy"})
            if (const std::string* value = attribute(element, y);
                value && !within(std::strtod(value->c_str(), nullptr), top, bottom))
                fault(element.name + " " + y + " outside", svg);
        if (const std::string* points = attribute(element, "points")) {
            std::vector<double> xy = numbers(*points);
            for (size_t i = 0; i + 1 < xy.size(); i += 2)
                if (!within(xy[i], left, right) || !within(xy[i + 1], top, bottom))
                    fault("a line point outside", svg);
        }
        if (const std::string* length = attribute(element, "textLength"))
            if (std::strtod(attribute(element, "x")->c_str(), nullptr) + std::strtod(length->c_str(), nullptr)
                > width)
                fault("a legend name beyond the picture", svg);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // UTF-16 holds NUL bytes: an input with its mark is the file whole.
    bool utf16 = input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF");
    size_t nul = utf16 ? std::string_view::npos : input.find('\0');
    std::string_view bytes = input.substr(0, nul);
    std::string_view words = nul == std::string_view::npos ? "" : input.substr(nul + 1);
    InputText text = decode_input(std::string(bytes), "fuzz.csv");
    if (!text.error.empty()) {
        if (!text.text.empty())
            std::abort();  // a refused file leaves no text
        return 0;
    }
    ParsedResults parsed = parse_results(text.text, "fuzz.csv");
    if (!parsed.error.empty() || parsed.points.empty())
        return 0;

    bool all_positive = true;
    for (const ResultPoint& point : parsed.points) {
        if (!std::isfinite(point.latency_ns) || point.latency_ns < 0 || point.region_kb < 1
            || point.latency_ns > kLargestLatencyNs
            || (point.latency_ns > 0 && point.latency_ns < kSmallestLatencyNs))
            std::abort();  // the parser let through what it must not
        all_positive = all_positive && point.latency_ns > 0;
    }
    ChartOptions options;
    options.log_y = false;  // a linear axis takes every latency, 0 too
    options.caches = {{"L1d 32K", 32}, {"L2 512K", 512}, {"none", 0}};
    options.title = std::string(words.substr(0, 80));
    std::vector<ResultPoint> reversed = parsed.points;
    for (size_t k = 0; k < reversed.size(); ++k) {
        const ResultPoint& mirror = parsed.points[parsed.points.size() - 1 - k];
        reversed[k].latency_ns = mirror.latency_ns;
        reversed[k].latency_text = mirror.latency_text;
    }
    std::vector<ResultPoint> shifted(parsed.points.begin() + 1, parsed.points.end());
    for (size_t k = 0; k < shifted.size(); ++k) {
        shifted[k].latency_ns = parsed.points[k].latency_ns;
        shifted[k].latency_text = parsed.points[k].latency_text;
    }
    const RunSeries merged = merge_runs("", {parsed.points, reversed, shifted});
    std::vector<ChartSeries> series;
    size_t count = 1 + size % 40;
    for (size_t i = 0; i < count; ++i) {
        // Beyond the first two, series of two points: enough for the legend.
        std::string label(words.substr(std::min(words.size(), i)));
        if (size % 2 == 1 || i % 3 == 1) {
            std::vector<SeriesPoint> points = merged.points;
            if (i >= 2 && points.size() > 2)
                points.resize(2);
            series.push_back({label, points, true, merged.run_count});
            continue;
        }
        std::vector<ResultPoint> points = parsed.points;
        if (i >= 2 && points.size() > 2)
            points.resize(2);
        series.push_back(file_series(label, points));
    }
    check_chart(render_chart(series, options));
    if (all_positive) {
        options.log_y = true;
        check_chart(render_chart(series, options));
    }
    return 0;
}
