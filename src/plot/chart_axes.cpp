#include "chart_axes.h"

#include <cmath>
#include <cstdio>

std::string size_label(int64_t size_kb)
{
    if (size_kb >= 1048576 && size_kb % 1048576 == 0)
        return std::to_string(size_kb / 1048576) + "G";
    if (size_kb >= 1024 && size_kb % 1024 == 0)
        return std::to_string(size_kb / 1024) + "M";
    return std::to_string(size_kb) + "K";
}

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
    return ticks;
}

std::vector<double> decade_ticks(double min, double max)
{
    int low = static_cast<int>(std::floor(std::log10(min) + 1e-9));
    int high = static_cast<int>(std::ceil(std::log10(max) - 1e-9));
    if (high <= low)
        high = low + 1;
    std::vector<double> ticks;
    for (int e = low; e <= high; ++e)
        ticks.push_back(std::pow(10.0, e));
    return ticks;
}

std::string tick_label(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
