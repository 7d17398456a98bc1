// What can move a core's clock from one moment to the next, so that a rate
// read now may not be the one of a run before or after: read from Linux's
// files (clock_mobility.cpp; this core's in clock_mobility_{posix,windows}.cpp),
// worded in clock_line.cpp.
#pragma once

#include <string>

struct ClockMobility {
    bool known = false;        // whether the system told anything (Linux: /proc/cpuinfo read)
    bool shared_host = false;  // a virtual machine: its host, shared with other guests, sets the clock
    bool turbo = false;        // boost above the base clock, as load and heat allow
    std::string
        governor;  // a frequency governor that moves the clock ("schedutil"); "" for none or a fixed one
};

// Whether the clock can move: anything above found, or nothing known.
bool clock_can_move(const ClockMobility& mobility);

// The mobility of processor `cpu` as Linux shows it under `root` ("" for
// the system's own): the "hypervisor" flag in /proc/cpuinfo; the governor
// in /sys/devices/system/cpu/cpuN/cpufreq/scaling_governor (performance
// and userspace hold it fixed); turbo in /sys/devices/system/cpu/cpufreq/boost
// (1), cpuN/cpufreq/boost (1) or intel_pstate/no_turbo (0).
ClockMobility read_clock_mobility(const std::string& root, unsigned cpu);

// The mobility of the core this thread runs on; nothing known where the
// system does not say.
ClockMobility this_core_mobility();
