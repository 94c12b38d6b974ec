// Loading a flow graph with many events must stay linear in the event count.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/flow/FlowDefinition.h"

namespace {

// n events, each leading from the one state back to it.
std::string WideFlow(int64_t events) {
    std::string names, transitions;
    for (int64_t i = 0; i < events; ++i) {
        const std::string e = "\"E" + std::to_string(i) + "\"";
        names += (i ? "," : "") + e;
        transitions += std::string(i ? "," : "") + "{\"event\":" + e + ",\"to\":\"A\"}";
    }
    return "{\"graph\":\"wide\",\"start\":\"A\",\"events\":[" + names +
           "],\"states\":[{\"name\":\"A\",\"transitions\":[" + transitions + "]}]}";
}

void BM_LoadWideFlow(benchmark::State& state) {
    const std::string text = WideFlow(state.range(0));
    for (auto _ : state) {
        auto def = platform::flow::FlowDefinition::Parse(text, "wide.flow.json");
        benchmark::DoNotOptimize(def);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_LoadWideFlow)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
