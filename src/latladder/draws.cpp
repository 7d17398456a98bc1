#include "draws.h"

#include <algorithm>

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

namespace {

// Polynomials modulo x^31 - x^28 - 1, the generator's own recurrence
// (r[i + 31] = r[i + 28] + r[i]): x^n reduced to degree 30 gives the word n
// draws on as a combination of the 31 words of now.
struct Poly {
    uint32_t c[31];
};

Poly multiply(const Poly& a, const Poly& b)
{
    uint32_t wide[61] = {};
    for (int i = 0; i < 31; ++i)
        for (int k = 0; k < 31; ++k)
            wide[i + k] += a.c[i] * b.c[k];
    // x^d = x^(d - 3) + x^(d - 31), from the top down.
    for (int d = 60; d >= 31; --d) {
        wide[d - 3] += wide[d];
        wide[d - 31] += wide[d];
    }
    Poly product;
    std::copy(wide, wide + 31, product.c);
    return product;
}

Poly times_x(const Poly& a)
{
    Poly shifted;
    shifted.c[0] = a.c[30];
    for (int i = 1; i < 31; ++i)
        shifted.c[i] = a.c[i - 1];
    shifted.c[28] += a.c[30];
    return shifted;
}

}  // namespace

void next_draws(DrawSource& source, int32_t* out, uint32_t count)
{
    // The words as they come, oldest first, then the sequence run on in
    // `out` itself (as raw words), and each word halved at the end.
    uint32_t window[31];
    for (uint32_t k = 0; k < 31; ++k)
        window[k] = source.r[(source.front + k) % 31];
    auto* raw = reinterpret_cast<uint32_t*>(out);
    uint32_t head = std::min(count, 31u);
    for (uint32_t k = 0; k < head; ++k) {
        uint32_t oldest = window[k];
        uint32_t third = k < 3 ? window[k + 28] : raw[k - 3];
        raw[k] = oldest + third;
    }
    // Three words at a time, each the sum of the word three before it,
    // held in a register, and one 31 before it, long since stored.
    uint32_t k = 31;
    if (count >= 34) {
        uint32_t a = raw[28], b = raw[29], c = raw[30];
        for (; k + 3 <= count; k += 3) {
            a += raw[k - 31];
            b += raw[k - 30];
            c += raw[k - 29];
            raw[k] = a;
            raw[k + 1] = b;
            raw[k + 2] = c;
        }
    }
    for (; k < count; ++k)
        raw[k] = raw[k - 31] + raw[k - 3];

    // The last 31 words are the new state, oldest first.
    uint32_t state[31];
    for (uint32_t k = 0; k < 31; ++k) {
        uint32_t age = 31 - k;  // how many words back from the end
        state[k] = age <= count ? raw[count - age] : window[31 - (age - count)];
    }
    std::copy(state, state + 31, source.r);
    source.front = 0;
    source.rear = 28;
    for (uint32_t k = 0; k < count; ++k)
        raw[k] >>= 1;
}

DrawJump make_draw_jump(uint64_t distance)
{
    Poly power{};  // x^distance
    power.c[0] = 1;
    Poly base{};
    base.c[1] = 1;
    for (uint64_t rest = distance; rest != 0; rest >>= 1) {
        if (rest & 1)
            power = multiply(power, base);
        if (rest > 1)
            base = multiply(base, base);
    }
    DrawJump jump;
    for (auto& row : jump.rows) {
        std::copy(power.c, power.c + 31, row);
        power = times_x(power);
    }
    return jump;
}

void jump_draws(DrawSource& source, const DrawJump& jump)
{
    uint32_t window[31];
    for (uint32_t k = 0; k < 31; ++k)
        window[k] = source.r[(source.front + k) % 31];
    for (uint32_t k = 0; k < 31; ++k) {
        uint32_t word = 0;
        for (uint32_t i = 0; i < 31; ++i)
            word += jump.rows[k][i] * window[i];
        source.r[k] = word;
    }
    source.front = 0;
    source.rear = 28;
}
