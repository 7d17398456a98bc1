// What the system does with the limits that run_process can put on a program.
#pragma once

// Whether a program run with ProcessOptions::address_space_limit really fails to
// allocate past it: Wine accepts a job object's memory limit but ignores it, and qemu-user
// keeps RLIMIT_AS away from the programs it emulates.
bool process_memory_limit_enforced();
