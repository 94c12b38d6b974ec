/*
 * Produces pseudo-random numbers from a PCG generator, and scripted numbers for repeatable runs.
 * RandomSource and SeededRandom each seed a Pcg32 on a fixed stream of their own, and their
 * bounded integers go through DrawInRange and Pcg32::Bounded. ScriptedRandom answers the same
 * kinds of call from a list of doubles, fitting each value to the requested range through Take and
 * TakeInt.
 */
#include "platform/core/Random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <stdexcept>

namespace platform {

// ---- Pcg32

void Pcg32::Seed(uint64_t seed, uint64_t stream) {
    m_state = 0;
    // The increment must be odd for the generator to run through all 2^64 states; the shift drops
    // the top bit of stream.
    m_inc = (stream << 1) | 1;
    Next();
    // The seed goes in between two steps, so that the first number handed out already comes from a
    // mixed state.
    m_state += seed;
    Next();
}

uint32_t Pcg32::Next() {
    uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + m_inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    uint32_t rot = static_cast<uint32_t>(old >> 59);
    // A right rotation by the top five bits of the old state. Masking with 31 avoids a shift by
    // 32, which is undefined, when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

uint32_t Pcg32::Bounded(uint32_t bound) {
    if (bound == 0) return 0;
    // Lemire's multiply-shift with rejection of the biased low products.
    uint64_t m = static_cast<uint64_t>(Next()) * bound;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < bound) {
        // The threshold is 2^32 mod bound, so for a bound of 6 low products 0 to 3 are drawn
        // again. It is always below bound, which is why the outer test can skip this costly
        // division most of the time.
        uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            m = static_cast<uint64_t>(Next()) * bound;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

uint64_t EntropySeed() {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

namespace {

// Fixed streams keep the two kinds of generator apart for the same seed.
constexpr uint64_t kSourceStream = 0x5851F42D4C957F2DULL;
constexpr uint64_t kSeededStream = 0x14057B7EF767814FULL;

// [lo, hi) with hi - lo in 1..2^32 - 1
int DrawInRange(Pcg32& e, int lo, int hiExclusive) {
    // The difference is taken in 64 bits because INT_MAX - INT_MIN does not fit an int.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hiExclusive) - lo);
    return static_cast<int>(static_cast<int64_t>(lo) + e.Bounded(span));
}

}  // namespace

// ---- RandomSource

RandomSource::RandomSource() {
    m_engine.Seed(EntropySeed(), kSourceStream);
}

void RandomSource::InitState(int seed) {
    // Going through uint32_t keeps a negative seed from being sign-extended: -1 seeds with
    // 4294967295.
    m_engine.Seed(static_cast<uint32_t>(seed), kSourceStream);
}

float RandomSource::Value() {
    // Takes 24 bits, which a float holds exactly, and divides by 2^24 - 1, so both 0 and 1 can
    // occur.
    return static_cast<float>(m_engine.Next() >> 8) / 16777215.0f;
}

float RandomSource::Range(float min, float max) {
    float u = Value();
    // Working in double keeps max - min from overflowing float; the clamp then catches a result
    // that rounding to float pushed past an end. Reversed bounds work as well.
    double v = static_cast<double>(min) + (static_cast<double>(max) - min) * u;
    float lo = std::min(min, max), hi = std::max(min, max);
    return std::clamp(static_cast<float>(v), lo, hi);
}

int RandomSource::Range(int min, int maxExclusive) {
    if (min == maxExclusive) return min;
    if (min < maxExclusive) return DrawInRange(m_engine, min, maxExclusive);
    // mirrored: (maxExclusive, min]
    return DrawInRange(m_engine, maxExclusive, min) + 1;
}

// ---- SeededRandom

SeededRandom::SeededRandom() {
    m_engine.Seed(EntropySeed(), kSeededStream);
}

void SeededRandom::Reseed(int seed) {
    m_engine.Seed(static_cast<uint32_t>(seed), kSeededStream);
}

int SeededRandom::Next() {
    return DrawInRange(m_engine, 0, INT_MAX);
}

int SeededRandom::Next(int maxExclusive) {
    if (maxExclusive < 0) throw std::out_of_range("maxExclusive is negative");
    if (maxExclusive == 0) return 0;
    return DrawInRange(m_engine, 0, maxExclusive);
}

int SeededRandom::Next(int min, int maxExclusive) {
    if (min > maxExclusive) throw std::out_of_range("min is greater than maxExclusive");
    if (min == maxExclusive) return min;
    return DrawInRange(m_engine, min, maxExclusive);
}

double SeededRandom::NextDouble() {
    uint64_t bits = (static_cast<uint64_t>(m_engine.Next()) << 32) | m_engine.Next();
    // The top 53 bits fill a double's precision exactly, so the largest result is 1 - 2^-53 and 1
    // is not reached.
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

void SeededRandom::NextBytes(std::span<uint8_t> buffer) {
    size_t i = 0;
    while (i < buffer.size()) {
        uint32_t v = m_engine.Next();
        // Each word is used from its low byte up and what is left over is dropped: five bytes cost
        // two draws, so filling in pieces can give other bytes than one fill.
        for (int k = 0; k < 4 && i < buffer.size(); ++k, ++i) buffer[i] = static_cast<uint8_t>(v >> (8 * k));
    }
}

// ---- ScriptedRandom

ScriptedRandom::ScriptedRandom(std::vector<double> script, bool loop)
    : RandomSource(0), SeededRandom(0), m_script(std::move(script)), m_loop(loop) {}

void ScriptedRandom::InitState(int) {
    // The seed is ignored; the script is rewound, while the draw count runs on.
    m_pos = 0;
    m_exhausted = false;
}

bool ScriptedRandom::Take(double& out) {
    // Counted before the script is looked at, so draws past its end count too.
    ++m_draws;
    if (m_pos >= m_script.size()) {
        if (!m_loop || m_script.empty()) {
            m_exhausted = true;
            return false;
        }
        m_pos = 0;
    }
    out = m_script[m_pos++];
    // NaN would slip through the range comparisons and clamps of the callers, so it is read as 0.
    if (std::isnan(out)) out = 0;
    return true;
}

int ScriptedRandom::TakeInt(int lo, int hi) {
    double e;
    if (!Take(e)) return lo;
    e = std::trunc(e);
    // The limits are compared as doubles before the cast, since converting a double that does not
    // fit an int is undefined. With limits 0 and 2, a scripted 1.9 gives 1 and 7 gives 2.
    if (e <= lo) return lo;
    if (e >= hi) return hi;
    return static_cast<int>(e);
}

float ScriptedRandom::Value() {
    double e;
    if (!Take(e)) return 0.0f;
    return static_cast<float>(std::clamp(e, 0.0, 1.0));
}

float ScriptedRandom::Range(float min, float max) {
    float lo = std::min(min, max), hi = std::max(min, max);
    double e;
    if (!Take(e)) return lo;
    return static_cast<float>(std::clamp(e, static_cast<double>(lo), static_cast<double>(hi)));
}

int ScriptedRandom::Range(int min, int maxExclusive) {
    if (min == maxExclusive) {
        // An empty range counts as a draw but leaves the script position alone.
        ++m_draws;
        return min;
    }
    if (min < maxExclusive) return TakeInt(min, maxExclusive - 1);
    // Mirrors the reversed range of RandomSource: Range(5, 2) allows 3..5.
    return TakeInt(maxExclusive + 1, min);
}

int ScriptedRandom::Next() {
    return TakeInt(0, INT_MAX - 1);
}

int ScriptedRandom::Next(int maxExclusive) {
    if (maxExclusive < 0) throw std::out_of_range("maxExclusive is negative");
    if (maxExclusive == 0) {
        ++m_draws;
        return 0;
    }
    return TakeInt(0, maxExclusive - 1);
}

int ScriptedRandom::Next(int min, int maxExclusive) {
    if (min > maxExclusive) throw std::out_of_range("min is greater than maxExclusive");
    if (min == maxExclusive) {
        ++m_draws;
        return min;
    }
    return TakeInt(min, maxExclusive - 1);
}

double ScriptedRandom::NextDouble() {
    double e;
    if (!Take(e)) return 0.0;
    // The upper limit is the largest double below 1, keeping the result in [0, 1).
    return std::clamp(e, 0.0, std::nextafter(1.0, 0.0));
}

void ScriptedRandom::NextBytes(std::span<uint8_t> buffer) {
    for (auto& b : buffer) {
        double e;
        // Each byte uses one script value. The clamp makes the int64_t cast valid, and the low
        // eight bits are kept, so 300 gives 44 and -1 gives 255.
        b = Take(e) ? static_cast<uint8_t>(static_cast<int64_t>(std::clamp(e, -0x1p62, 0x1p62)) & 0xFF) : 0;
    }
}

}  // namespace platform
