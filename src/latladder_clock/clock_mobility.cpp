/*
 * Reads Linux's text files for signs that a core's clock may change, and reduces them to one yes
 * or no. read_clock_mobility fills the fields from files under `root`, so a directory laid out the
 * same way can stand in for the system. A file that cannot be read gives "", which matches none of
 * the values looked for.
 */
#include "latladder_clock/clock_mobility.h"

#include <fstream>
#include <sstream>

namespace {

// The first line of a file, without spaces at its end; "" when it cannot be
// read.
std::string first_line(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Whether a "flags : ..." line of /proc/cpuinfo names `flag`.
bool has_flag(const std::string& line, const std::string& flag)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, 5, "flags") != 0)
        return false;
    // Whole words are compared, so a longer flag that merely contains `flag` does not count.
    std::istringstream words(line.substr(colon + 1));
    for (std::string word; words >> word;)
        if (word == flag)
            return true;
    return false;
}

}  // namespace

bool clock_can_move(const ClockMobility& mobility)
{
    return !mobility.known || mobility.shared_host || mobility.turbo || !mobility.governor.empty();
}

ClockMobility read_clock_mobility(const std::string& root, unsigned cpu)
{
    ClockMobility mobility;
    std::ifstream cpuinfo(root + "/proc/cpuinfo");
    // Taken before the loop, since reading to the end of the file puts the stream in a failed
    // state.
    mobility.known = static_cast<bool>(cpuinfo);
    for (std::string line; std::getline(cpuinfo, line);)
        if (has_flag(line, "hypervisor")) {
            mobility.shared_host = true;
            break;
        }
    const std::string cpus = root + "/sys/devices/system/cpu/";
    const std::string own = cpus + "cpu" + std::to_string(cpu) + "/cpufreq/";
    std::string governor = first_line(own + "scaling_governor");
    // A missing governor file also passes this test, but then "" is stored, which means no
    // governor.
    if (governor != "performance" && governor != "userspace")
        mobility.governor = governor;
    mobility.turbo = first_line(cpus + "cpufreq/boost") == "1" || first_line(own + "boost") == "1"
        || first_line(cpus + "intel_pstate/no_turbo") == "0";
    return mobility;
}
