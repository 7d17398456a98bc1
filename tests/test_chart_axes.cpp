// Axis ticks and labels: exact tables for both axis kinds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/chart_axes.h"
#include "results/result_file.h"

namespace {

// The ticks as the chart labels them, one space apart.
std::string labels(const std::vector<double>& ticks)
{
    std::string text;
    for (double tick : ticks) {
        if (!text.empty())
            text += ' ';
        text += tick_label(tick);
    }
    return text;
}

// 10^e as the literal 1e<e> is.
double power_of_ten(int e)
{
    return std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
}

}  // namespace

TEST(ChartAxes, TickLabelsAreTheShortestRoundForm)
{
    struct Case {
        double value;
        const char* label;
    };
    const Case cases[] = {
        {0, "0"},         {20, "20"},         {2.5, "2.5"},       {12.5, "12.5"},
        {0.1, "0.1"},     {1000, "1000"},     {123456, "123456"}, {200000, "200000"},
        {1e6, "1e+06"},   {1.2e6, "1.2e+06"}, {4e38, "4e+38"},    {0.0001, "0.0001"},
        {1e-5, "1e-05"},  {1e-45, "1e-45"},   {0.05 * 3, "0.15"},  // 0.15000000000000002
        {0.1 * 3, "0.3"},                                          // 0.30000000000000004
    };
    for (const Case& c : cases)
        EXPECT_EQ(tick_label(c.value), c.label) << c.label;
}

TEST(ChartAxes, LinearTicksAreAboutSevenRoundStepsFromZero)
{
    struct Case {
        double max;
        const char* ticks;
    };
    const Case cases[] = {
        {0, "0 0.2 0.4 0.6 0.8 1"},  // nothing to show: 0 .. 1
        {1e-45, "0 2e-46 4e-46 6e-46 8e-46 1e-45"},
        {1e-18, "0 2e-19 4e-19 6e-19 8e-19 1e-18"},  // max / step is a hair above 5
        {0.3, "0 0.05 0.1 0.15 0.2 0.25 0.3"},
        {0.7, "0 0.2 0.4 0.6 0.8"},
        {1, "0 0.2 0.4 0.6 0.8 1"},
        {6, "0 1 2 3 4 5 6"},
        {7, "0 2 4 6 8"},
        {12, "0 2 4 6 8 10 12"},
        {13, "0 2.5 5 7.5 10 12.5 15"},
        {15, "0 2.5 5 7.5 10 12.5 15"},
        {100, "0 20 40 60 80 100"},
        {100.00000001, "0 20 40 60 80 100 120"},  // just past a round top
        {184.49, "0 50 100 150 200"},
        {1000, "0 200 400 600 800 1000"},
        {1e6 + 1, "0 200000 400000 600000 800000 1e+06 1.2e+06"},
        {3e36, "0 1e+36 2e+36 3e+36"},  // and a hair above 3
        {3.4028e38, "0 1e+38 2e+38 3e+38 4e+38"},
        {kLargestLatencyNs, "0 1e+38 2e+38 3e+38 4e+38"},
    };
    for (const Case& c : cases) {
        std::vector<double> ticks = linear_ticks(c.max);
        EXPECT_EQ(labels(ticks), c.ticks) << c.max;
        EXPECT_GE(ticks.back(), c.max) << "the top is below the highest value, however close";
    }
}

TEST(ChartAxes, DecadeTicksSpanTheValuesEveryDecadeOrEveryFewOnAWideAxis)
{
    struct Case {
        double min, max;
        const char* ticks;
    };
    const Case cases[] = {
        {1.5, 184.49, "1 10 100 1000"},
        {10, 10, "10 100"},  // two ticks at least
        {1000, 1000, "1000 10000"},
        {0.001, 1000, "0.001 0.01 0.1 1 10 100 1000"},  // the ends exact powers
        {0.0999999, 100, "0.01 0.1 1 10 100"},
        {0.99999999999, 1000.0000001, "0.1 1 10 100 1000 10000"},  // just past the powers
        {999.9999999, 999.9999999, "100 1000"},
        {1000.0000001, 1000.0000001, "1000 10000"},
        // One double from a power, where log10 rounds to the power itself.
        {std::nextafter(1000.0, 0.0), 5000, "100 1000 10000"},
        {50, std::nextafter(1000.0, 1e9), "10 100 1000 10000"},
        {std::nextafter(0.01, 0.0), std::nextafter(0.1, 1.0), "0.001 0.01 0.1 1"},
        // Every decade up to eleven ticks; past them every second decade or more.
        {1, 1e10, "1 10 100 1000 10000 100000 1e+06 1e+07 1e+08 1e+09 1e+10"},
        {0.001, 1e7, "0.001 0.01 0.1 1 10 100 1000 10000 100000 1e+06 1e+07"},
        {1, 1e11, "1 100 10000 1e+06 1e+08 1e+10 1e+12"},
        {0.001, 1e8, "0.0001 0.01 1 100 10000 1e+06 1e+08"},
        {0.1, 1e11, "0.01 1 100 10000 1e+06 1e+08 1e+10 1e+12"},
        // Just past the powers of an eleven-tick axis: thinned all the same.
        {0.000999999999999, 1e7 + 1e-5, "0.0001 0.01 1 100 10000 1e+06 1e+08"},
        {0.001, 1e7 + 1e-5, "0.0001 0.01 1 100 10000 1e+06 1e+08"},
        {1e-30, 1e30, "1e-30 1e-24 1e-18 1e-12 1e-06 1 1e+06 1e+12 1e+18 1e+24 1e+30"},
        {kSmallestLatencyNs, kLargestLatencyNs,
         "1e-45 1e-36 1e-27 1e-18 1e-09 1 1e+09 1e+18 1e+27 1e+36 1e+45"},
    };
    for (const Case& c : cases) {
        std::vector<double> ticks = decade_ticks(c.min, c.max);
        EXPECT_EQ(labels(ticks), c.ticks) << c.min << " .. " << c.max;
        EXPECT_LE(ticks.front(), c.min) << c.min;
        EXPECT_GE(ticks.back(), c.max) << c.max;
        // Each tick is the power of ten its label names, to the last bit.
        for (double tick : ticks)
            EXPECT_EQ(tick, std::strtod(tick_label(tick).c_str(), nullptr)) << tick;
    }
}

TEST(ChartAxes, DecadeTicksEndAtPowersOfTenThemselves)
{
    // log10 of a power of ten may come out a hair off it; the axis neither
    // gains a decade nor loses one for it.
    for (int low = -45; low <= 38; ++low) {
        for (int high = low; high <= std::min(38, low + 10); ++high) {
            std::vector<double> ticks = decade_ticks(power_of_ten(low), power_of_ten(high));
            const int top = std::max(high, low + 1);
            ASSERT_EQ(ticks.size(), static_cast<size_t>(top - low + 1)) << low << " .. " << high;
            for (int e = low; e <= top; ++e)
                EXPECT_EQ(ticks[static_cast<size_t>(e - low)], power_of_ten(e)) << low << " .. " << high;
        }
    }
}

TEST(ChartAxes, MinorLogTicksAreTwoAndFiveTimesEachDecadeOfANarrowAxis)
{
    struct Case {
        std::vector<double> decades;
        const char* ticks;
    };
    const Case cases[] = {
        {{1, 10}, "2 5"},
        {{1, 10, 100, 1000}, "2 5 20 50 200 500"},
        {decade_ticks(0.1, 1000), "0.2 0.5 2 5 20 50 200 500"},  // four decades
        {decade_ticks(1e-45, 1e-43), "2e-45 5e-45 2e-44 5e-44"},
        {decade_ticks(0.1, 10000), ""},  // five decades: the decades are enough
        {{1, 100, 10000}, ""},           // ticks two decades apart
        {{1}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(minor_log_ticks(c.decades)), c.ticks) << c.ticks;
}
