#include "fleet_machines.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "caches/cache_sizes.h"
#include "results/file_identity.h"
#include "results/read_input.h"
#include "results/result_format.h"

namespace {

constexpr int64_t kOneGiBKb = 1048576;

// The lines of `text` that are latladder's header, as "1 and 39".
std::vector<size_t> header_lines(std::string_view text)
{
    std::vector<size_t> lines;
    size_t number = 1;
    for (size_t at = 0; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line == kResultHeader)
            lines.push_back(number);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return lines;
}

std::string line_list(const std::vector<size_t>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i]);
    return text;
}

// Why a file that load_series could not take holds two runs or more, from
// its header lines; "" when it does not.
std::string second_run(const std::string& file)
{
    InputText input = read_input(file);
    if (!input.error.empty())
        return "";
    std::vector<size_t> headers = header_lines(input.text);
    if (headers.size() < 2)
        return "";
    return input_name(file) + " holds " + std::to_string(headers.size())
        + " runs (latladder's header at lines " + line_list(headers) + "): the node ran twice into it";
}

// The first region a run gives twice, when it does.
std::optional<int64_t> repeated_region(const SeriesRun& run)
{
    std::unordered_set<int64_t> seen;
    for (const RunPoint& p : run.points)
        if (!seen.insert(p.region_kb).second)
            return p.region_kb;
    return std::nullopt;
}

}  // namespace

std::string cut_off_run(const SeriesRun& run)
{
    int64_t largest = 0;
    for (const RunPoint& p : run.points)
        largest = std::max(largest, p.region_kb);
    const bool early = largest < kOneGiBKb;
    if (!early && run.closed)
        return "";
    std::string note = input_name(run.file) + " is cut off: ";
    if (early)
        return note + "it stops at " + size_label(largest) + ", before 1G"
            + (run.closed ? "" : ", without latladder's closing prompt");
    return note + "it reaches 1G but lacks latladder's closing prompt";
}

// A curve that falls was disturbed as a whole; a region or two left out of a
// level's latency are not, and the fleet's band judges them region by region.
bool disturbed_note(const std::string& note)
{
    return note.find("the curve falls") != std::string::npos;
}

FleetMachine fleet_machine(std::string name, RunSeries series, const std::vector<int64_t>& capacities_kb)
{
    FleetMachine machine{std::move(name), std::move(series), {}, {}, {}};
    std::vector<LadderPoint> ladder;
    ladder.reserve(machine.series.points.size());
    for (const SeriesPoint& p : machine.series.points)
        ladder.push_back({p.region_kb, p.median_ns});
    machine.levels = estimate_levels(ladder, capacities_kb);
    for (const SeriesRun& run : machine.series.runs)
        if (std::string note = cut_off_run(run); !note.empty())
            machine.unjudged.push_back(std::move(note));
    for (const std::string& note : machine.levels.notes)
        if (disturbed_note(note))
            machine.unjudged.push_back(note);
    for (const LevelEstimate& level : machine.levels.levels)
        machine.disturbed_kb.insert(machine.disturbed_kb.end(), level.left_out_kb.begin(), level.left_out_kb.end());
    std::sort(machine.disturbed_kb.begin(), machine.disturbed_kb.end());
    machine.disturbed_kb.erase(std::unique(machine.disturbed_kb.begin(), machine.disturbed_kb.end()),
                               machine.disturbed_kb.end());
    return machine;
}

FleetInput load_fleet(const std::vector<SeriesFiles>& machines, const std::vector<int64_t>& capacities_kb)
{
    FleetInput fleet;
    fleet.machines.reserve(machines.size());
    // Each regular file of a machine read so far, and that machine.
    std::map<std::pair<uint64_t, uint64_t>, std::string> seen;
    for (const SeriesFiles& files : machines) {
        auto unread = [&](const std::string& message) {
            fleet.unread.push_back({files.name, files.name + ": " + message});
        };
        std::string again;
        std::vector<std::pair<uint64_t, uint64_t>> identities;
        for (const std::string& file : files.files) {
            std::optional<FileIdentity> identity = regular_file_identity(file);
            if (!identity)
                continue;
            identities.emplace_back(identity->device, identity->file);
            auto earlier = seen.find(identities.back());
            if (earlier != seen.end() && earlier->second != files.name) {
                again = input_name(file) + " is " + earlier->second + "'s file too; it is counted once, for "
                    + earlier->second;
                break;
            }
        }
        if (!again.empty()) {
            unread(again);
            continue;
        }
        LoadedSeries loaded = load_series(files.name, files.files, false);
        for (std::string& warning : loaded.warnings)
            fleet.warnings.push_back(std::move(warning));
        if (!loaded.error.empty()) {
            std::string twice;
            for (const std::string& file : files.files)
                if (twice.empty() && file != "-")
                    twice = second_run(file);
            unread(twice.empty() ? loaded.error : twice);
            continue;
        }
        if (loaded.series.points.empty()) {
            unread((files.files.size() == 1 ? input_name(files.files[0]) + " holds"
                                            : std::string("its files hold"))
                   + " no latency");
            continue;
        }
        std::string repeated;
        for (const SeriesRun& run : loaded.series.runs)
            if (std::optional<int64_t> region = repeated_region(run); region && repeated.empty())
                repeated = input_name(run.file) + " gives the region " + size_label(*region)
                    + " twice: the node ran twice into it";
        if (!repeated.empty()) {
            unread(repeated);
            continue;
        }
        // Read: its files are its own from now on.
        for (const auto& identity : identities)
            seen.emplace(identity, files.name);
        fleet.machines.push_back(fleet_machine(files.name, std::move(loaded.series), capacities_kb));
    }
    return fleet;
}
