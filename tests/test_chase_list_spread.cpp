// The generator's jumps and stretches, and the chase list built on several
// threads, against the plain sequence and the plain pass.
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "chase_cycle.h"
#include "latladder/chase_list.h"
#include "latladder/chase_list_spread.h"

namespace {

// A generator of its own for each case: the unseeded one, run on and with
// one word changed, so that the states differ from the start's.
DrawSource seeded(uint32_t seed)
{
    DrawSource source;
    init_draw_source(source);
    for (uint32_t i = 0; i < seed % 53; ++i)
        next_draw(source);
    source.r[seed % 31] ^= seed * 2654435761u;
    return source;
}

// The next `count` values, one call at a time.
std::vector<int32_t> next_values(DrawSource& source, uint32_t count)
{
    std::vector<int32_t> values(count);
    for (int32_t& value : values)
        value = next_draw(source);
    return values;
}

// Distances around the generator's lags (3 and 31), around powers of two,
// and large ones, as a list's stretches use them.
const uint64_t kDistances[] = {0,
                               1,
                               2,
                               3,
                               4,
                               27,
                               28,
                               29,
                               30,
                               31,
                               32,
                               33,
                               61,
                               62,
                               63,
                               64,
                               1000,
                               65536 + 3,
                               (1u << 20) + 7,
                               10000019,
                               268435454,
                               (uint64_t{1} << 33) + 5};

}  // namespace

TEST(DrawJump, LandsWhereTheSequenceIsAtEveryDistance)
{
    // Forty values after the jump fix all 31 words of the state.
    uint32_t seed = 1;
    for (uint64_t distance : kDistances) {
        DrawSource stepped = seeded(seed++);
        DrawSource jumped = stepped;
        if (distance <= 10000019) {
            for (uint64_t i = 0; i < distance; ++i)
                next_draw(stepped);
        } else {
            // Too far to step in a fast test: two jumps that add up to it,
            // each checked at the shorter distances.
            jump_draws(stepped, make_draw_jump(distance / 2));
            jump_draws(stepped, make_draw_jump(distance - distance / 2));
        }
        jump_draws(jumped, make_draw_jump(distance));
        EXPECT_EQ(next_values(jumped, 40), next_values(stepped, 40)) << "distance " << distance;
    }
}

TEST(DrawJump, OneJumpMovesAnySourceAgainAndAgain)
{
    // A jump made once, used on a source again and again, window after
    // window, as the threads use it.
    const DrawJump jump = make_draw_jump(1000);
    DrawSource stepped = seeded(7);
    DrawSource jumped = stepped;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 1000; ++i)
            next_draw(stepped);
        jump_draws(jumped, jump);
        EXPECT_EQ(next_values(jumped, 3), next_values(stepped, 3)) << "round " << round;
    }
}

TEST(NextDraws, GivesTheValuesOfSingleDrawsAndLeavesTheSameState)
{
    uint32_t seed = 100;
    for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 28u, 30u, 31u, 32u, 34u, 62u, 100u, 4097u}) {
        DrawSource one_by_one = seeded(seed++);
        DrawSource stretched = one_by_one;
        std::vector<int32_t> values(count);
        next_draws(stretched, values.data(), count);
        EXPECT_EQ(values, next_values(one_by_one, count)) << count << " values";
        EXPECT_EQ(next_values(stretched, 40), next_values(one_by_one, 40)) << "after " << count;
    }
}

TEST(Partners, OnLanesAreTheRemaindersOfTheDivision)
{
    // Draws at and around multiples of the modulus, the largest draw, and
    // moduli from 1 to the largest a list can have: the quotient in double
    // precision must never be off.
    const int32_t moduli[] = {
        1, 2, 3, 7, 1000, (1 << 20) - 1, 1 << 20, (1 << 28) - 1, 1 << 30, INT32_MAX - 1};
    for (int32_t modulus : moduli) {
        std::vector<int32_t> draws;
        for (int64_t q : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{INT32_MAX} / modulus})
            for (int64_t d : {q * modulus - 1, q * modulus, q * modulus + 1, q * modulus + modulus - 1})
                if (d >= 0 && d <= INT32_MAX)
                    draws.push_back(static_cast<int32_t>(d));
        draws.push_back(INT32_MAX);
        // partners_of gives step hi - k the modulus hi - k - 1: one step per
        // draw, all with this modulus, by calling it once per draw.
        for (int32_t draw : draws) {
            int32_t value = draw;
            partners_of(&value, 1, modulus + 1);
            EXPECT_EQ(value, draw % modulus) << draw << " mod " << modulus;
        }
    }
}

namespace {

// Draws by number from a fixed script, for the threads: the cursor is the
// number of the next draw.
struct ScriptedDraws {
    std::vector<int> values;
    struct Cursor {
        const std::vector<int>* values = nullptr;
        uint64_t next = 0;
    };
    Cursor at(uint64_t first) const { return {&values, first}; }
    static void take(Cursor& cursor, int32_t* out, uint32_t count)
    {
        for (uint32_t k = 0; k < count; ++k)
            out[k] = (*cursor.values)[(cursor.next + k) % cursor.values->size()];
        cursor.next += count;
    }
    static void skip(Cursor& cursor, uint64_t distance) { cursor.next += distance; }
};

std::vector<uint32_t> plain_list(uint32_t list_size, DrawSource& source)
{
    std::vector<uint32_t> A(list_size);
    build_chase_list_with(A.data(), list_size, [&] { return next_draw(source); });
    return A;
}

const uint32_t kOddSizes[] = {2,   3,   4,   5,   6,   7,   8,   9,    17,   63,    64,    65,
                              100, 255, 256, 257, 511, 512, 513, 1000, 4097, 65537, 300007};

}  // namespace

TEST(SpreadBuild, IsThePlainPassBitForBitOnAnyNumberOfThreads)
{
    // Small windows cross many window edges and give many stretches of
    // unequal length; few buckets put partners of several threads into one
    // bucket; the last window is short.  The returned cursor is where the
    // plain pass leaves the generator.
    const ChaseWindow windows[] = {
        {.steps = 64, .bucket_bits = 2, .tail = 1},
        {.steps = 7, .bucket_bits = 0, .tail = 1},
        {.steps = 1000, .bucket_bits = 6, .tail = 3},
        {.steps = 1 << 14, .bucket_bits = 14, .tail = 1000},
    };
    uint32_t seed = 1;
    for (unsigned threads : {1u, 2u, 3u, 4u, 7u}) {
        for (const ChaseWindow& window : windows) {
            for (uint32_t list_size : kOddSizes) {
                if (window.steps <= 64 && list_size > 5000)
                    continue;  // thousands of windows: slow, and nothing new
                DrawSource plain_draws = seeded(seed++);
                SourceDraws draws{plain_draws};
                std::vector<uint32_t> spread(list_size);
                SourceDraws::Cursor end =
                    build_chase_list_spread(spread.data(), list_size, draws, threads, window);
                ASSERT_EQ(spread, plain_list(list_size, plain_draws))
                    << list_size << " entries, " << threads << " threads, windows of " << window.steps;
                EXPECT_EQ(next_values(end.source, 40), next_values(plain_draws, 40))
                    << list_size << " entries, " << threads << " threads";
            }
        }
    }
}

TEST(SpreadBuild, OnDegenerateDraws)
{
    // Partners piled into one or two buckets, or the same few partners again
    // and again, across the stretches of several threads.
    const std::vector<std::vector<int>> scripts = {{0},       {0, 0, 70},   {70, 300, 0},
                                                   {INT_MAX}, {1, 1, 1, 2}, {2, 7, 1, 8, 2, 8}};
    const ChaseWindow window{.steps = 64, .bucket_bits = 4, .tail = 1};
    for (const auto& script : scripts) {
        for (unsigned threads : {1u, 3u, 5u}) {
            for (uint32_t list_size : {70u, 1000u, 4160u}) {
                ScriptedDraws draws{script};
                std::vector<uint32_t> spread(list_size), plain(list_size);
                ScriptedDraws::Cursor end =
                    build_chase_list_spread(spread.data(), list_size, draws, threads, window);
                size_t taken = 0;
                build_chase_list_with(plain.data(), list_size,
                                      [&] { return script[taken++ % script.size()]; });
                ASSERT_EQ(spread, plain)
                    << list_size << " entries, " << threads << " threads, first draw " << script[0];
                EXPECT_EQ(end.next, list_size - 2u);
                EXPECT_TRUE(is_single_cycle(spread));
            }
        }
    }
}

TEST(SpreadBuild, WithTheBenchmarksWindowsOnEveryProcessor)
{
    // The windows and buckets the benchmark uses, on a list of 17 of them
    // and a short one, its tail one by one: as the largest regions are
    // built, on a smaller list.
    uint32_t list_size = (1u << 20) + 17 * (1u << 18) + 12345;
    DrawSource plain_draws = seeded(500);
    std::vector<uint32_t> spread(list_size);
    SourceDraws::Cursor end =
        build_chase_list_spread(spread.data(), list_size, SourceDraws{plain_draws}, usable_processors());
    ASSERT_TRUE(spread == plain_list(list_size, plain_draws));
    EXPECT_EQ(next_values(end.source, 40), next_values(plain_draws, 40));
}
