/*
 * Decides from the output name, and for an unknown extension from what already exists under that
 * name, whether a chart can be written and in which kind. A refusal is returned as text in the
 * result, not thrown. The name is tested first, so the file system is asked just for extensions
 * other than .svg and .png.
 */
#include "chart_kind.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "text/path_text.h"

namespace {

// The extension of the name's last part, lower case, with its dot: ".svg";
// empty for none (and for a name that starts with its only dot).
std::string extension_of(const std::string& out)
{
    size_t start = out.find_last_of("/\\:");
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = out.rfind('.');
    // A dot before the last separator belongs to a directory: "run.d/out" has its dot at 3 and its
    // start at 6, so no extension.
    if (dot == std::string::npos || dot <= start)
        return "";
    std::string extension = out.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

ChartOutput chart_output(const std::string& out, PngAbsence png)
{
    std::string extension = extension_of(out);
    if (extension.empty() || extension == ".svg")
        return {ChartKind::kSvg, ""};
    if (extension == ".png") {
        if (png == PngAbsence::kDrawn)
            return {ChartKind::kPng, ""};
        // Cutting four characters works for any case: "run.PNG" suggests "run.svg".
        std::string svg = out.substr(0, out.size() - 4) + ".svg";
        std::string why = png == PngAbsence::kSwitchedOff ? "it was built with -DLATLADDER_PNG=OFF"
            : png == PngAbsence::kCrossBuild
            ? "a cross build takes no librsvg"
            : "librsvg was not found when it was built: install librsvg2-dev and run its cmake line again";
        return {ChartKind::kPng,
                "cannot write " + out + ": this latladder-plot draws no PNG (" + why + "); give -o " + svg
                    + ", then rsvg-convert -o " + out + " " + svg + " (librsvg2-bin)"};
    }
    std::error_code unknown;
    // A failed lookup or a name not yet in use falls through to the refusal.
    std::filesystem::file_status status = std::filesystem::status(path_of(out), unknown);
    if (!unknown && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)
        && !std::filesystem::is_directory(status))
        return {ChartKind::kSvg, ""};
    std::string stem = out.substr(0, out.size() - extension.size());
    return {ChartKind::kSvg,
            "cannot write " + out + ": a chart is SVG or PNG, by the name's extension (" + stem + ".svg, "
                + stem + ".png); " + extension + " is neither"};
}
