// The random draws behind the chase lists.
#pragma once

#include <cstdint>

// The additive feedback generator that glibc's rand() uses before any
// srand(): 31 words of state, r[i] = r[i - 31] + r[i - 3] modulo 2^32, each
// draw being r[i] >> 1, in 0 .. 2^31 - 1.  It is kept here in plain C++ so
// that every platform builds the very lists that Linux builds, whatever its
// own rand() is.  Plain data: copy it to fork the sequence.
struct DrawSource {
    uint32_t r[31];
    uint32_t front;  // the word that receives the next sum
    uint32_t rear;   // the word 31 - 3 places behind it
};

// The generator as it stands at process start, before any draw: seeded with
// 1 and already run past its first 310 values, as the C library does.
void init_draw_source(DrawSource& source);

// The next value of the sequence, in 0 .. 2^31 - 1.
inline int32_t next_draw(DrawSource& source)
{
    uint32_t value = source.r[source.front] + source.r[source.rear];
    source.r[source.front] = value;
    source.front = source.front == 30 ? 0 : source.front + 1;
    source.rear = source.rear == 30 ? 0 : source.rear + 1;
    return static_cast<int32_t>(value >> 1);
}

// The next `count` values of the sequence, as `count` calls of next_draw
// give them, into out[0 .. count); the source moves on past them.  Faster
// than the calls: the sequence is run along the output itself.
void next_draws(DrawSource& source, int32_t* out, uint32_t count);

// The generator is linear: the state `distance` draws on is a fixed linear
// map of the state now, over the words modulo 2^32.  A jump holds that map
// (row k gives the word that will be the k-th oldest, from the 31 words of
// now, oldest first); it is computed once for a distance, in about the time
// of a few thousand draws, and then moves any source that far in 961
// multiplications, whatever the distance.
struct DrawJump {
    uint32_t rows[31][31];
};

DrawJump make_draw_jump(uint64_t distance);

// Moves the source on as `distance` calls of next_draw would, for the
// distance the jump was made for.
void jump_draws(DrawSource& source, const DrawJump& jump);

// The process's one generator, never seeded: it starts where an unseeded
// rand() starts and runs on from one region's list to the next.
DrawSource& process_draws();
