// Windows: the system does not say whether a core's clock can move (its
// power plan may boost or slow it), so nothing is known.
#include "latladder_clock/clock_mobility.h"

ClockMobility this_core_mobility()
{
    return {};
}
