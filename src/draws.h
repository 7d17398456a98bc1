// The random draws behind the chase lists.
#pragma once

#include <cstdint>
#include <cstdlib>

// A generator with the sequence of the C library's rand() as it stands before
// any srand(): on glibc, random_r over its own state, which takes no lock;
// elsewhere rand() itself.  Initialise it in place with init_draw_source and
// do not copy it: the state refers to itself.
struct DrawSource {
#ifdef __GLIBC__
    random_data data;
    char state[128];
#endif
};

void init_draw_source(DrawSource& source);

// The next value of the sequence, in 0 .. RAND_MAX.
inline int next_draw(DrawSource& source)
{
#ifdef __GLIBC__
    int32_t value;
    random_r(&source.data, &value);
    return value;
#else
    (void)source;
    return std::rand();
#endif
}

// The process's one generator, never seeded: it starts where an unseeded
// rand() starts and runs on from one region's list to the next.
DrawSource& process_draws();
