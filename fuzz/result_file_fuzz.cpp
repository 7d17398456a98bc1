// libFuzzer target: any bytes as a result file, then the chart of what was
// read on both axis kinds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "result_file.h"
#include "svg_chart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedResults parsed = parse_results(text, "fuzz.csv");
    if (!parsed.error.empty() || parsed.points.empty())
        return 0;

    bool all_positive = true;
    for (const ResultPoint& point : parsed.points) {
        if (!std::isfinite(point.latency_ns) || point.latency_ns < 0 || point.region_kb < 1)
            std::abort();  // the parser let through what it must not
        all_positive = all_positive && point.latency_ns > 0;
    }
    ChartOptions options;
    options.caches = {{"L1d 32K", 32}, {"L2 512K", 512}};
    render_chart({{"fuzz", parsed.points}}, options);
    if (all_positive) {
        options.log_y = true;
        render_chart({{"fuzz", parsed.points}}, options);
    }
    return 0;
}
