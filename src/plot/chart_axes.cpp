#include "chart_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

std::vector<double> linear_ticks(double max)
{
    double top = max > 0 ? max : 1.0;
    double rough = top / 6;
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough)
            break;
    }
    std::vector<double> ticks;
    int count = static_cast<int>(std::ceil(top / step - 1e-9));
    for (int i = 0; i <= count; ++i)
        ticks.push_back(i * step);
    while (ticks.back() < max)  // rounding put the last tick just below
        ticks.push_back(static_cast<double>(ticks.size()) * step);
    return ticks;
}

namespace {

int multiple_below(int value, int step)
{
    return static_cast<int>(std::floor(static_cast<double>(value) / step)) * step;
}

int multiple_above(int value, int step)
{
    return static_cast<int>(std::ceil(static_cast<double>(value) / step)) * step;
}

// 10^e as the nearest double, the value the literal 1e<e> has: the C
// library's conversion of decimal text rounds correctly everywhere, its pow
// does not (MinGW-w64's pow(10, -3) lies above 1e-3).
double power_of_ten(int e)
{
    return std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
}

}  // namespace

std::vector<double> decade_ticks(double min, double max)
{
    // The highest decade at or below min and the lowest at or above max.
    // log10 gives them roughly; the exact powers settle them, so that a
    // log10 a hair off at or near a power of ten costs no decade and adds
    // none.
    int first = static_cast<int>(std::floor(std::log10(min)));
    while (power_of_ten(first) > min)
        --first;
    while (power_of_ten(first + 1) <= min)
        ++first;
    int last = static_cast<int>(std::ceil(std::log10(max)));
    while (power_of_ten(last) < max)
        ++last;
    while (power_of_ten(last - 1) >= max)
        --last;
    last = std::max(last, first + 1);
    // Ticks at the multiples of `step` decades, the fewest decades apart
    // that give at most 11 of them.
    constexpr int kMostTicks = 11;
    int step = 1;
    while ((multiple_above(last, step) - multiple_below(first, step)) / step + 1 > kMostTicks)
        ++step;
    const int low = multiple_below(first, step), high = multiple_above(last, step);
    std::vector<double> ticks;
    for (int e = low; e <= high; e += step)
        ticks.push_back(power_of_ten(e));
    return ticks;
}

std::vector<double> minor_log_ticks(const std::vector<double>& decades)
{
    constexpr size_t kMostDecades = 4;
    std::vector<double> ticks;
    if (decades.size() < 2 || decades.size() > kMostDecades + 1)
        return ticks;
    for (size_t i = 0; i + 1 < decades.size(); ++i) {
        // One decade apart, whatever the rounding of the powers.
        if (std::fabs(decades[i + 1] / decades[i] - 10) > 1e-9)
            return {};
        ticks.push_back(2 * decades[i]);
        ticks.push_back(5 * decades[i]);
    }
    return ticks;
}

std::string tick_label(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
