#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/Random.h"

using platform::RandomSource;
using platform::ScriptedRandom;
using platform::SeededRandom;

TEST(Pcg32, MatchesTheReferenceSequence) {
    // pcg32_srandom_r(42, 54) from the reference implementation
    platform::Pcg32 e(42, 54);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t v : expected) EXPECT_EQ(e.Next(), v);
}

TEST(RandomSource, SeedGivesTheSameSequence) {
    RandomSource a(7), b(7), c(8);
    std::vector<int> va, vb, vc;
    for (int i = 0; i < 50; ++i) {
        va.push_back(a.Range(0, 52));
        vb.push_back(b.Range(0, 52));
        vc.push_back(c.Range(0, 52));
    }
    EXPECT_EQ(va, vb);
    EXPECT_NE(va, vc);
    a.InitState(7);
    EXPECT_EQ(a.Range(0, 52), va[0]);
}

TEST(RandomSource, RangesAsDocumented) {
    RandomSource r(1);
    std::array<int, 6> hits{};
    for (int i = 0; i < 6000; ++i) {
        int v = r.Range(-2, 4);  // max excluded
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 4);
        // Shifts the values -2 to 3 onto the indexes 0 to 5.
        ++hits[v + 2];
        float f = r.Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        float g = r.Range(0.5f, 1.5f);
        ASSERT_GE(g, 0.5f);
        ASSERT_LE(g, 1.5f);
        float m = r.Range(3.0f, 1.0f);
        ASSERT_GE(m, 1.0f);
        ASSERT_LE(m, 3.0f);
        int back = r.Range(5, 2);  // mirrored: 3, 4 or 5
        ASSERT_GE(back, 3);
        ASSERT_LE(back, 5);
    }
    // 6000 draws over six values average 1000 each, and the fixed seed makes the counts
    // repeatable.
    for (int h : hits) EXPECT_GT(h, 800);  // every value is drawn, roughly evenly
    EXPECT_EQ(r.Range(9, 9), 9);
    EXPECT_EQ(r.Range(INT_MIN, INT_MIN + 1), INT_MIN);
    // The width of this range is 2^32 - 1, which overflows int, so it cannot be computed as a
    // plain int difference.
    int wide = r.Range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
}

TEST(SeededRandom, ReproducibleAndWithinRanges) {
    SeededRandom a(12345), b(12345);
    for (int i = 0; i < 100; ++i) {
        int n = a.Next();
        EXPECT_EQ(n, b.Next());
        EXPECT_GE(n, 0);
        EXPECT_LT(n, INT_MAX);
        int k = a.Next(10);
        EXPECT_EQ(k, b.Next(10));
        EXPECT_GE(k, 0);
        EXPECT_LT(k, 10);
        int m = a.Next(-5, 5);
        EXPECT_EQ(m, b.Next(-5, 5));
        EXPECT_GE(m, -5);
        EXPECT_LT(m, 5);
        double d = a.NextDouble();
        EXPECT_EQ(d, b.NextDouble());
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
    std::array<uint8_t, 7> x{}, y{};
    // Seven bytes is not a multiple of four, so a fill that works in whole words has to handle a
    // remainder.
    a.NextBytes(x);
    b.NextBytes(y);
    EXPECT_EQ(x, y);
    EXPECT_EQ(a.Next(0), 0);
    EXPECT_EQ(a.Next(3, 3), 3);
    EXPECT_THROW(a.Next(-1), std::out_of_range);
    EXPECT_THROW(a.Next(5, 4), std::out_of_range);
    a.Reseed(12345);
    SeededRandom fresh(12345);
    EXPECT_EQ(a.Next(), fresh.Next());
}

TEST(ScriptedRandom, GivesTheScriptThroughEitherInterface) {
    // Both references below share one script position, so draws through either interface consume
    // the same entries in turn. The list type is spelled out because make_unique cannot deduce a
    // braced list.
    auto scripted = std::make_unique<ScriptedRandom>(std::initializer_list<double>{3, 0.25, 99, -4, 0.5, 7});
    RandomSource& source = *scripted;
    SeededRandom& seeded = *scripted;
    EXPECT_EQ(source.Range(0, 52), 3);
    EXPECT_EQ(source.Value(), 0.25f);
    EXPECT_EQ(source.Range(0, 10), 9);  // clamped below the exclusive end
    EXPECT_EQ(seeded.Next(2, 6), 2);    // clamped up to the minimum
    EXPECT_EQ(seeded.NextDouble(), 0.5);
    EXPECT_EQ(source.Range(10, 5), 7);  // mirrored range (5, 10]
    EXPECT_EQ(scripted->Remaining(), 0u);
    // Using the last entry does not count as exhaustion; only a draw past the end does.
    EXPECT_FALSE(scripted->Exhausted());
    EXPECT_EQ(seeded.Next(4, 9), 4);  // past the end: lowest value of the range
    EXPECT_EQ(source.Value(), 0.0f);
    EXPECT_TRUE(scripted->Exhausted());
    // Six scripted draws plus two past the end.
    EXPECT_EQ(scripted->Draws(), 8u);
    // Rewinds to the first entry, so the next draw gives 3 again.
    scripted->InitState(0);
    EXPECT_EQ(seeded.Next(100), 3);
}

TEST(ScriptedRandom, LoopsAndTakesOneEntryPerByte) {
    ScriptedRandom r({1, 2, 257}, true);
    std::array<uint8_t, 5> bytes{};
    r.NextBytes(bytes);
    // 257 is reduced modulo 256 to 1 rather than clamped to 255, and the script then starts over.
    EXPECT_EQ(bytes, (std::array<uint8_t, 5>{1, 2, 1, 1, 2}));
    EXPECT_FALSE(r.Exhausted());
    r.Push(0.75);
    // Five bytes over three entries leave the position at 257, so the pushed value is drawn after
    // it.
    EXPECT_EQ(r.Range(0.0f, 10.0f), 10.0f);  // 257, clamped
    EXPECT_EQ(r.Range(0.0f, 1.0f), 0.75f);
}
