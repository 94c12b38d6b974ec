// The cached ranking: reading a full rank answer (six lists of 100 rows) and the estimate that runs
// after every win.

#include <benchmark/benchmark.h>

#include <string>

#include "account/Ranking100.h"

namespace {

// Builds a synthetic rank answer and times parsing it, then estimating against the parsed result.
// Answer joins six lists from List, and both benchmarks call it before their timed loops, so
// building the text is not measured.
std::string List(int firstRank, long long topScore) {
    std::string s = "[";
    // Written worst first, so the reader has to sort.
    for (int i = 99; i >= 0; --i) {
        // Rank rises as score falls by 10: List(150, 20000) starts with user249 at 19010 and ends
        // with user150 at 20000.
        s += "{\"u\":\"user" + std::to_string(firstRank + i) + "\",\"n\":\"玩家" + std::to_string(i) +
             "\",\"s\":" + std::to_string(topScore - 10 * i) + ",\"r\":" + std::to_string(firstRank + i) +
             "}";
        if (i) s += ",";
    }
    return s + "]";
}

std::string Answer() {
    return "{\"rank_all\":250,\"rank_day\":120,\"rank_week\":180,\"rank_all_top\":" + List(1, 1000000) +
           ",\"rank_all_front\":" + List(150, 20000) + ",\"rank_day_top\":" + List(1, 50000) +
           ",\"rank_day_front\":" + List(20, 9000) + ",\"rank_week_top\":" + List(1, 200000) +
           ",\"rank_week_front\":" + List(80, 15000) + "}";
}

void BM_RankingFromJson(benchmark::State& state) {
    const std::string text = Answer();
    for (auto _ : state) benchmark::DoNotOptimize(Ranking100::FromJson(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RankingFromJson);

void BM_NeedUpdateRanking(benchmark::State& state) {
    Ranking100 r = Ranking100::FromJson(Answer());
    long long score = 19000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.NeedUpdateRanking(score, 8500, 14500));
        // Cycles through 801 scores, from 19000, just under the lowest rank_all_front row (19010),
        // to 19800, the score of rank 170, so the estimate does not see one constant input.
        score = score == 19800 ? 19000 : score + 1;
    }
}
BENCHMARK(BM_NeedUpdateRanking);

}  // namespace

BENCHMARK_MAIN();
