/*
 * Converts the SVG to PNG where asked, then writes either to the file or to standard output; a
 * failed drawing returns before anything is written.
 */
#include "chart_writing.h"

#include <utility>

#include "file_output/file_output.h"
#include "png_chart.h"

std::string write_chart(const std::string& out, const ChartOutput& output, std::string svg)
{
    if (output.kind == ChartKind::kPng) {
        PngImage png = png_chart(svg);
        if (png.bytes.empty())
            return "cannot draw " + out + ": " + png.error;
        svg = std::move(png.bytes);  // what is written
    }
    return out.empty() ? write_to_standard_output(svg) : write_to_file(out, svg);
}
