#include "fleet_machines.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include "caches/cache_sizes.h"
#include "program/message_text.h"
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
    // `number` counts from 1 and includes blank lines, so it matches what an editor shows.
    for (size_t at = 0; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        // Without this a header in a file with CRLF line ends would not compare equal.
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
// its header lines; "" when it does not. `shown` is the file as messages
// show it.
std::string second_run(const std::string& file, const std::string& shown)
{
    InputText input = read_input(file);
    if (!input.error.empty())
        return "";
    std::vector<size_t> headers = header_lines(input.text);
    if (headers.size() < 2)
        return "";
    return shown + " holds " + std::to_string(headers.size()) + " runs (latladder's header at lines "
        + line_list(headers) + "): the node ran twice into it";
}

// The first region a run gives twice, when it does.
std::optional<int64_t> repeated_region(const SeriesRun& run)
{
    // Looks within one run only: separate runs of a machine are expected to share regions, and
    // merging them is the point.
    std::unordered_set<int64_t> seen;
    for (const RunPoint& p : run.points)
        if (!seen.insert(p.region_kb).second)
            return p.region_kb;
    return std::nullopt;
}

}  // namespace

std::string cut_off_run(const SeriesRun& run, const std::string& file)
{
    int64_t largest = 0;
    for (const RunPoint& p : run.points)
        largest = std::max(largest, p.region_kb);
    const bool early = largest < kOneGiBKb;
    if (!early && run.closed)
        return "";
    std::string note = file + " is cut off: ";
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
    std::string shown = shown_name(name);
    FleetMachine machine{
        std::move(name), std::move(shown), {}, {}, series.run_count, std::move(series.runs), {}, {}, 0, {}};
    std::sort(series.points.begin(), series.points.end(),
              [](const SeriesPoint& a, const SeriesPoint& b) { return a.region_kb < b.region_kb; });
    machine.curve.reserve(series.points.size());
    std::vector<LadderPoint> ladder;
    ladder.reserve(series.points.size());
    for (const SeriesPoint& p : series.points) {
        machine.curve.push_back({p.region_kb, p.median_ns});
        ladder.push_back({p.region_kb, p.median_ns});
        if (machine.run_count > 1)
            machine.run_range.push_back({p.lowest_ns, p.highest_ns});
    }
    machine.levels = estimate_levels(ladder, capacities_kb);
    for (SeriesRun& run : machine.runs) {
        if (std::string note = cut_off_run(run, input_name(run.file)); !note.empty())
            machine.unjudged.push_back(std::move(note));
        else
            std::vector<RunPoint>().swap(run.points);  // a whole run's points: no longer needed
    }
    machine.cut_off = machine.unjudged.size();
    for (const std::string& note : machine.levels.notes)
        if (disturbed_note(note))
            machine.unjudged.push_back(note);
    for (const LevelEstimate& level : machine.levels.levels)
        machine.left_out_kb.insert(machine.left_out_kb.end(), level.left_out_kb.begin(),
                                   level.left_out_kb.end());
    std::sort(machine.left_out_kb.begin(), machine.left_out_kb.end());
    machine.left_out_kb.erase(std::unique(machine.left_out_kb.begin(), machine.left_out_kb.end()),
                              machine.left_out_kb.end());
    return machine;
}

namespace {

// What reading one machine found, before the machines are taken in order.
// A regular file of a machine: which file it is, and its name as
// messages show it.
struct MachineFile {
    uint64_t device, file;
    std::string shown;
};

struct ReadMachine {
    std::vector<MachineFile> identities;  // its regular files'
    std::vector<std::string> warnings;
    std::string unread;  // why it cannot be read; "" when it is
    std::optional<FleetMachine> machine;
};

ReadMachine read_machine(const SeriesFiles& files, const std::vector<int64_t>& capacities_kb)
{
    ReadMachine read;
    for (const std::string& file : files.files)
        if (std::optional<FileIdentity> identity = regular_file_identity(file))
            read.identities.push_back({identity->device, identity->file, input_name(file)});
    LoadedSeries loaded = load_series(files.name, files.files, false);
    read.warnings = std::move(loaded.warnings);
    if (!loaded.error.empty()) {
        std::string twice;
        for (const std::string& file : files.files)
            if (twice.empty() && file != "-")
                twice = second_run(file, input_name(file));
        read.unread = twice.empty() ? loaded.error : twice;
        return read;
    }
    if (loaded.series.points.empty()) {
        read.unread =
            (files.files.size() == 1 ? input_name(files.files[0]) + " holds" : std::string("its files hold"))
            + " no latency";
        return read;
    }
    for (const SeriesRun& run : loaded.series.runs)
        if (std::optional<int64_t> region = repeated_region(run); region && read.unread.empty())
            read.unread = input_name(run.file) + " gives the region " + size_label(*region)
                + " twice: the node ran twice into it";
    if (read.unread.empty())
        read.machine = fleet_machine(files.name, std::move(loaded.series), capacities_kb);
    return read;
}

// Machines read at once on this many threads at most; standard input is
// read on the calling thread alone.
constexpr unsigned kMostThreads = 8;
constexpr size_t kMachinesPerThread = 64;

}  // namespace

FleetInput load_fleet(const std::vector<SeriesFiles>& machines, const std::vector<int64_t>& capacities_kb)
{
    // Each machine read on its own, on several threads when there are many.
    std::vector<ReadMachine> read(machines.size());
    const bool standard_input = std::any_of(machines.begin(), machines.end(), [](const SeriesFiles& m) {
        return std::find(m.files.begin(), m.files.end(), "-") != m.files.end();
    });
    unsigned threads = std::min<unsigned>(kMostThreads, std::max(1u, std::thread::hardware_concurrency()));
    threads = static_cast<unsigned>(std::min<size_t>(threads, machines.size() / kMachinesPerThread + 1));
    if (standard_input)
        threads = 1;
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i; (i = next.fetch_add(1)) < machines.size();)
            read[i] = read_machine(machines[i], capacities_kb);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();

    // Then in order: a machine whose file an earlier machine read has is
    // not read; a machine's files are its own once it is read.
    FleetInput fleet;
    fleet.machines.reserve(machines.size());
    std::map<std::pair<uint64_t, uint64_t>, std::string> seen;
    for (size_t i = 0; i < machines.size(); ++i) {
        const SeriesFiles& files = machines[i];
        auto unread = [&](const std::string& message) {
            fleet.unread.push_back({files.name, files.name + ": " + message});
        };
        std::string again;
        for (size_t k = 0; k < read[i].identities.size() && again.empty(); ++k) {
            const MachineFile& file = read[i].identities[k];
            auto earlier = seen.find({file.device, file.file});
            if (earlier != seen.end() && earlier->second != files.name)
                again = file.shown + " is " + earlier->second + "'s file too; it is counted once, for "
                    + earlier->second;
        }
        if (!again.empty()) {
            unread(again);
            continue;
        }
        for (std::string& warning : read[i].warnings)
            fleet.warnings.push_back(std::move(warning));
        if (!read[i].machine) {
            unread(read[i].unread);
            continue;
        }
        // Read: its files are its own from now on.
        for (const MachineFile& file : read[i].identities)
            seen.emplace(std::pair(file.device, file.file), files.name);
        fleet.machines.push_back(std::move(*read[i].machine));
    }
    return fleet;
}
