// The bot pool's first load from the English file (33464 lines, 300 drawn), a bot pick from a loaded
// pool, and the table catalogue's four files: the work the first table entry of a run pays for.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "foundation/core/TextAsset.h"
#include "platform/core/Random.h"
#include "rooms/DefaultGameTables.h"
#include "rooms/NpcManager.h"

namespace {

const std::filesystem::path kAssets = std::filesystem::path(VORN_SOURCE_DIR) / "assets";

void BM_NpcPoolLoad_English(benchmark::State& state) {
    NpcManager bots;
    bots.EnglishCsv = TextAsset::Load(NpcManager::kEnglishFile, kAssets);
    platform::RandomSource random(1);
    for (auto _ : state) {
        bots.NpcPool.reset();
        bots.LoadCsv(LANGUAGE_TYPE::EN, random);
        benchmark::DoNotOptimize(bots.NpcPool->data());
    }
    state.SetItemsProcessed(state.iterations() * bots.EnglishSize);  // lines walked
}
BENCHMARK(BM_NpcPoolLoad_English)->Unit(benchmark::kMillisecond);

void BM_NpcPoolPick(benchmark::State& state) {
    NpcManager bots;
    bots.EnglishCsv = TextAsset::Load(NpcManager::kEnglishFile, kAssets);
    platform::RandomSource random(1);
    bots.LoadCsv(LANGUAGE_TYPE::EN, random);
    for (auto _ : state) benchmark::DoNotOptimize(bots.GetRandomData(random));
}
BENCHMARK(BM_NpcPoolPick);

void BM_CatalogueLoad(benchmark::State& state) {
    DefaultGameTables tables;
    tables.OneOnOneTableCsv = TextAsset::Load(DefaultGameTables::kOneOnOneFile, kAssets);
    tables.MultiplayerTableCsv = TextAsset::Load(DefaultGameTables::kMultiplayerFile, kAssets);
    tables.SideBetTableCsv = TextAsset::Load(DefaultGameTables::kSideBetFile, kAssets);
    tables.RoundsTableCsv = TextAsset::Load(DefaultGameTables::kRoundsFile, kAssets);
    for (auto _ : state) benchmark::DoNotOptimize(tables.LoadCsv().loaded);
}
BENCHMARK(BM_CatalogueLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
