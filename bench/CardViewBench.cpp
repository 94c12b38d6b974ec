// A table's worth of card views turning over: 52 views, each flipping back and forth without pause,
// one frame per iteration. Reports heap allocations per frame (the goal is none: a flip is state on
// the view, with no tween made per flip).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

#include "bench/AllocCounter.h"

namespace {

void BM_FlippingCards52(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() / "vorn-bench-cardview";
    std::filesystem::remove_all(root);
    {
        platform::Player player(platform::PlayerOptions{root});
        std::vector<PokerCard*> cards;
        player.LoadScene("table", [&](platform::Player& p) {
            p.CreateObject("Cards")->AddComponent<PokerCardManager>();
            platform::GameObject* table = p.CreateObject("Table");
            for (int i = 0; i < 52; ++i) {
                platform::GameObject* o = table->CreateChild("Card" + std::to_string(i));
                o->AddComponent<platform::Image>();
                PokerCard* c = o->AddComponent<PokerCard>();
                c->cardSuit = static_cast<CardSuit>(CS_SPADE + i / 13);
                c->cardRank = static_cast<CardRank>(CR_TWO + i % 13);
                cards.push_back(c);
            }
        });
        platform::PlayerScope scope(player);
        auto keepFlipping = [&] {
            for (PokerCard* c : cards)
                if (!c->IsFlipping()) c->FlipRight("bench");
        };
        for (int i = 0; i < 20; ++i) {  // warm up: starts, list capacity
            keepFlipping();
            player.Step(1.0f / 30);
        }
        const long long before = g_allocations.load();
        long long frames = 0;
        g_counting = true;
        for (auto _ : state) {
            keepFlipping();
            player.Step(1.0f / 30);
            ++frames;
        }
        g_counting = false;
        state.counters["allocs_per_frame"] =
            frames ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames) : 0.0;
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FlippingCards52);

}  // namespace

BENCHMARK_MAIN();
