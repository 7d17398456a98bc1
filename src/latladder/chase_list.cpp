#include "chase_list.h"

#include <algorithm>

#include "chase_list_ahead.h"
#include "chase_list_spread.h"
#include "chase_list_window.h"
#include "threads.h"

void build_chase_list(uint32_t* A, uint32_t list_size, DrawSource& source)
{
    // Measured: on a 1 GiB block the windowed build is some 7 % faster than
    // drawing ahead, on 512 MiB they are even, below it is slower.  So it
    // takes only the blocks above 512 MiB.
    unsigned threads = std::min(usable_processors(), kMostThreads);
    if (threads > 1 && list_size >= kSpreadFrom) {
        source = build_chase_list_spread(A, list_size, SourceDraws{source}, threads).source;
        return;
    }
    auto draw = [&source] { return next_draw(source); };
    if (list_size > (1u << 27))
        build_chase_list_window(A, list_size, draw);
    else
        build_chase_list_ahead(A, list_size, draw);
}

void build_chase_list(uint32_t* A, uint32_t list_size)
{
    build_chase_list(A, list_size, process_draws());
}
