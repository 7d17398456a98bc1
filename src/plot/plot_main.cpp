// latladder-plot: latladder result files as an SVG chart.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cache_sizes.h"
#include "result_file.h"
#include "svg_chart.h"

#ifndef LATLADDER_VERSION
#define LATLADDER_VERSION "unknown"
#endif

namespace {

constexpr int kUsageError = 64;
constexpr int kFailure = 2;
constexpr const char* kCacheFolder = "/sys/devices/system/cpu/cpu0/cache";

const char* const kUsage = "usage: latladder-plot [options] FILE...\n"
                           "Draws latladder result files as an SVG chart (FILE - is standard input).\n"
                           "\n"
                           "  -o OUT          write the chart to OUT instead of standard output\n"
                           "  --title TEXT    the chart's title (default \"Memory latency\")\n"
                           "  --label NAME    the next FILE's name in the legend (once per FILE, in order;\n"
                           "                  default: the file's name without folder and extension)\n"
                           "  --log-y         logarithmic latency axis\n"
                           "  --caches        mark this machine's data and unified cache sizes\n"
                           "  -h, --help      show this help and exit\n"
                           "  --version       show the version and exit\n";

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "latladder-plot: %s\n%s", message.c_str(), kUsage);
    return kUsageError;
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "latladder-plot: %s\n", message.c_str());
    return kFailure;
}

std::string default_label(const std::string& file)
{
    if (file == "-")
        return "stdin";
    std::filesystem::path path(file);
    std::string stem = path.stem().string();
    return stem.empty() ? path.filename().string() : stem;
}

bool read_all(const std::string& file, std::string& text)
{
    FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, n);
    bool ok = !std::ferror(in);
    if (in != stdin)
        std::fclose(in);
    return ok;
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes to a temporary file beside `out` and renames it into place, so a
// failure never leaves a half-written chart behind.
bool write_file_atomically(const std::string& out, const std::string& text, std::string& error)
{
    std::string temporary = out + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create a file beside " + out + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a new file gets.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = write_all(fd, text) && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    int failed = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failed = errno;
    }
    if (ok && std::rename(temporary.c_str(), out.c_str()) == 0)
        return true;
    if (ok)
        failed = errno;
    error = "cannot write " + out + ": " + std::strerror(failed);
    std::remove(temporary.c_str());
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    enum { kTitle = 256, kLabel, kLogY, kCaches, kVersion };
    const option long_options[] = {
        {"title", required_argument, nullptr, kTitle},
        {"label", required_argument, nullptr, kLabel},
        {"log-y", no_argument, nullptr, kLogY},
        {"caches", no_argument, nullptr, kCaches},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };

    std::string out_path;
    std::vector<std::string> labels;
    ChartOptions chart;
    bool caches = false;
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, ":o:h", long_options, nullptr)) != -1) {
        switch (option) {
        case 'o': out_path = optarg; break;
        case kTitle: chart.title = optarg; break;
        case kLabel: labels.push_back(optarg); break;
        case kLogY: chart.log_y = true; break;
        case kCaches: caches = true; break;
        case 'h': std::fputs(kUsage, stdout); return std::fflush(stdout) == 0 ? 0 : kFailure;
        case kVersion:
            std::printf("latladder-plot %s\n", LATLADDER_VERSION);
            return std::fflush(stdout) == 0 ? 0 : kFailure;
        case ':': return usage_error(std::string("option ") + argv[optind - 1] + " needs a value");
        default: return usage_error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    std::vector<std::string> files(argv + optind, argv + argc);
    if (files.empty())
        return usage_error("no result file given");
    if (labels.size() > files.size())
        return usage_error("more --label options than files");
    if (out_path == "-")
        out_path.clear();

    std::vector<ChartSeries> series;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        std::string text;
        if (!read_all(file, text))
            return failure("cannot read " + file + ": " + std::strerror(errno));
        std::string name = file == "-" ? "<stdin>" : file;
        ParsedResults parsed = parse_results(text, name);
        if (!parsed.error.empty())
            return failure(parsed.error);
        for (const std::string& warning : parsed.warnings)
            std::fprintf(stderr, "latladder-plot: warning: %s\n", warning.c_str());
        ChartSeries s{i < labels.size() ? labels[i] : default_label(file), {}};
        for (const ResultPoint& p : parsed.points) {
            if (chart.log_y && p.latency_ns <= 0) {
                std::fprintf(stderr,
                             "latladder-plot: warning: %s: region %lld KiB at %s ns cannot be "
                             "shown on a logarithmic axis, left out\n",
                             name.c_str(), static_cast<long long>(p.region_kb), p.latency_text.c_str());
                continue;
            }
            s.points.push_back(p);
        }
        if (s.points.empty())
            return failure(name + ": no latency to plot");
        series.push_back(std::move(s));
    }

    if (caches) {
        auto levels = read_cache_levels(kCacheFolder);
        if (levels)
            chart.caches = *levels;
        else
            std::fprintf(stderr, "latladder-plot: warning: %s is missing; no cache sizes marked\n",
                         kCacheFolder);
    }

    std::string svg = render_chart(series, chart);
    if (out_path.empty()) {
        if (!write_all(STDOUT_FILENO, svg))
            return failure(std::string("cannot write to standard output: ") + std::strerror(errno));
        return 0;
    }
    std::string error;
    if (!write_file_atomically(out_path, svg, error))
        return failure(error);
    return 0;
}
