// The texts of a loaded file, shared by latladder-loaded, which writes
// them, and latladder-report and latladder-plot, which read them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The first line.  Each row after it is one step: its mix ("idle" for the
// step without load threads, "read", "read-write"), the delay between the
// load threads' chunks ("-" for the idle step), how many load threads ran,
// the bandwidth they drew during the chase's timed walk, and the chase's
// latency.
constexpr std::string_view kLoadedHeader = "Mix,Delay,Load threads,Bandwidth (GB/s),Latency (ns)";
constexpr std::string_view kIdleMix = "idle";
constexpr std::string_view kReadMix = "read";
constexpr std::string_view kReadWriteMix = "read-write";

// A step's row, without its line end: "idle,-,0,0.00,181.2",
// "read,100,7,131.45,296.53".  The bandwidth in GB/s (10^9 bytes a second)
// to two places, the latency as a ladder's file writes it (%.5g).
inline std::string loaded_row(std::string_view mix, long delay, unsigned threads, double bandwidth_gbs,
                              double latency_ns)
{
    char text[160];
    if (delay < 0)
        std::snprintf(text, sizeof text, "%.*s,-,%u,%.2f,%.5g", static_cast<int>(mix.size()), mix.data(),
                      threads, bandwidth_gbs, latency_ns);
    else
        std::snprintf(text, sizeof text, "%.*s,%ld,%u,%.2f,%.5g", static_cast<int>(mix.size()), mix.data(),
                      delay, threads, bandwidth_gbs, latency_ns);
    return text;
}
