#include "draws.h"

void init_draw_source(DrawSource& source)
{
    // The seed is spread over the words by the minimal standard generator,
    // 16807 * r mod (2^31 - 1), in Schrage's form so that nothing overflows,
    // exactly as glibc does it for a seed of 1.
    int32_t word = 1;
    source.r[0] = 1;
    for (int i = 1; i < 31; ++i) {
        int32_t hi = word / 127773;
        int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        source.r[i] = static_cast<uint32_t>(word);
    }
    source.front = 3;
    source.rear = 0;
    for (int i = 0; i < 310; ++i)
        next_draw(source);
}

DrawSource& process_draws()
{
    static DrawSource source = [] {
        DrawSource fresh;
        init_draw_source(fresh);
        return fresh;
    }();
    return source;
}
