// Wide JSON tables: parsing and setting many keys must stay linear in the key count.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/Value.h"

namespace {

// Keys are distinct, so the table really grows to the requested width: 3 gives
// {"key0":0,"key1":1,"key2":2}, and 0 gives {}.
std::string WideObject(int64_t keys) {
    std::string text = "{";
    for (int64_t i = 0; i < keys; ++i) {
        if (i) text += ',';
        text += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}

void BM_ParseWideTable(benchmark::State& state) {
    const std::string text = WideObject(state.range(0));
    for (auto _ : state) {
        auto t = platform::ParseJsonTable(text);
        benchmark::DoNotOptimize(t);
    }
    // Hands the key count to Complexity(), which fits the growth curve across the three sizes.
    state.SetComplexityN(state.range(0));
}

void BM_SetWideTable(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh table per iteration, since a reused one would measure overwriting existing keys.
        // Building the key strings is part of the time.
        platform::Table t;
        for (int64_t i = 0; i < state.range(0); ++i) t.Set("key" + std::to_string(i), platform::Value(i));
        benchmark::DoNotOptimize(t);
    }
    state.SetComplexityN(state.range(0));
}

void BM_WriteWideTable(benchmark::State& state) {
    // Parsed outside the loop so that only writing is timed.
    const auto t = platform::ParseJsonTable(WideObject(state.range(0)));
    for (auto _ : state) {
        auto text = platform::ToJsonText(*t);
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

// From 1000 to 50000 keys, linear work grows about 50 times and quadratic work 2500 times.
BENCHMARK(BM_ParseWideTable)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SetWideTable)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WriteWideTable)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_MAIN();
