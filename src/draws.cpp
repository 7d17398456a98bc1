#include "draws.h"

#include <cstring>

void init_draw_source(DrawSource& source)
{
#ifdef __GLIBC__
    // A 128-byte state gives glibc's default generator, and rand() before any
    // srand() behaves as if seeded with 1.  initstate_r needs the struct
    // zeroed first.
    std::memset(&source, 0, sizeof source);
    initstate_r(1, source.state, sizeof source.state, &source.data);
#else
    (void)source;
#endif
}

DrawSource& process_draws()
{
    static DrawSource source;
    static const bool ready = (init_draw_source(source), true);
    (void)ready;
    return source;
}
