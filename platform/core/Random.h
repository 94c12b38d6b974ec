#pragma once
// Random sources. Every range is mapped here from a 32-bit engine output, never through the standard
// library's distributions, so a seed gives the same sequence on every build.
//
// RandomSource is the engine player's uniform source (the one shuffles and bots draw from);
// SeededRandom is the seedable generator the app creates on its own. Both have virtual draws, so a test
// can put a ScriptedRandom in either place. None of them locks: one owner thread each.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace platform {

// PCG32 (XSH-RR): 64-bit state, 32-bit output.
class Pcg32 {
public:
    explicit Pcg32(uint64_t seed = 0, uint64_t stream = 0) { Seed(seed, stream); }
    void Seed(uint64_t seed, uint64_t stream = 0);
    uint32_t Next();
    // Uniform in [0, bound); bound 0 gives 0. Unbiased (rejection of the short tail).
    uint32_t Bounded(uint32_t bound);

private:
    uint64_t m_state = 0;
    uint64_t m_inc = 1;
};

// A seed from the system's entropy source, for generators made without a seed.
uint64_t EntropySeed();

class RandomSource {
public:
    // Seeded from the system's entropy source.
    RandomSource();
    explicit RandomSource(int seed) { InitState(seed); }
    virtual ~RandomSource() = default;

    // Restarts the sequence: the same seed gives the same draws.
    virtual void InitState(int seed);
    // Uniform in [0, 1], both ends included (2^24 + 1 evenly spaced values).
    virtual float Value();
    // Uniform between min and max, both included; min > max draws between max and min.
    virtual float Range(float min, float max);
    // Uniform in [min, maxExclusive). min == maxExclusive gives min; min > maxExclusive draws from
    // (maxExclusive, min], the mirrored range.
    virtual int Range(int min, int maxExclusive);

protected:
    Pcg32 m_engine;
};

class SeededRandom {
public:
    // Seeded from the system's entropy source.
    SeededRandom();
    explicit SeededRandom(int seed) { Reseed(seed); }
    virtual ~SeededRandom() = default;

    void Reseed(int seed);
    // [0, 2^31 - 1)
    virtual int Next();
    // [0, maxExclusive); 0 when maxExclusive is 0; std::out_of_range when it is negative.
    virtual int Next(int maxExclusive);
    // [min, maxExclusive); min when they are equal; std::out_of_range when min > maxExclusive.
    virtual int Next(int min, int maxExclusive);
    // [0, 1), 53 random bits
    virtual double NextDouble();
    virtual void NextBytes(std::span<uint8_t> buffer);

protected:
    Pcg32 m_engine;
};

// A test source that gives a scripted sequence, usable as either kind of generator. Each draw takes the
// next entry as its result: Value, NextDouble and the float Range return it (clamped into the asked
// range); the int draws return it truncated to an int and clamped into the asked range; NextBytes takes
// one entry per byte (its low 8 bits). When the script runs out it starts over if `loop` is set;
// otherwise Exhausted() turns true and every later draw gives the lowest value of its range.
class ScriptedRandom : public RandomSource, public SeededRandom {
public:
    explicit ScriptedRandom(std::vector<double> script = {}, bool loop = false);
    ScriptedRandom(std::initializer_list<double> script, bool loop = false)
        : ScriptedRandom(std::vector<double>(script), loop) {}

    void Push(double entry) { m_script.push_back(entry); }
    void Push(std::initializer_list<double> entries) { m_script.insert(m_script.end(), entries); }
    size_t Remaining() const { return m_script.size() - m_pos; }
    size_t Draws() const { return m_draws; }
    bool Exhausted() const { return m_exhausted; }

    void InitState(int seed) override;  // restarts the script
    float Value() override;
    float Range(float min, float max) override;
    int Range(int min, int maxExclusive) override;
    int Next() override;
    int Next(int maxExclusive) override;
    int Next(int min, int maxExclusive) override;
    double NextDouble() override;
    void NextBytes(std::span<uint8_t> buffer) override;

private:
    // the next entry, or none when the script is over
    bool Take(double& out);
    int TakeInt(int lo, int hi);  // clamped into [lo, hi]

    std::vector<double> m_script;
    size_t m_pos = 0;
    size_t m_draws = 0;
    bool m_loop;
    bool m_exhausted = false;
};

}  // namespace platform
