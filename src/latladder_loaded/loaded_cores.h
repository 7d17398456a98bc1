// The cores latladder-loaded may use, as the system numbers them, and
// which of them share one physical core.
#pragma once

#include <string>
#include <vector>

// The cores in this process's affinity mask, in increasing order (one
// file per platform: loaded_cores_posix.cpp, loaded_cores_windows.cpp).
std::vector<unsigned> affinity_cores();

// The other hardware threads of `core`'s physical core (its SMT
// siblings), in increasing order; none where the system does not say.
std::vector<unsigned> smt_siblings(unsigned core);

// Pins the calling thread to `core`; false when the system refuses.
bool pin_to_core(unsigned core);
