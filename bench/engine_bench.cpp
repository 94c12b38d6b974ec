// Hand scorers and the shoe. The allocation-free paths (NiuNiuScore::BestSplit, CardPattern::Evaluate)
// report their heap allocations per hand ("allocs/hand"; the goal is 0); the list forms are measured
// alongside for comparison. Global operator new is replaced here to count allocations.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "cards/CardDeck.h"
#include "cards/CardPattern.h"
#include "cards/NiuNiuScore.h"

#include "bench/AllocCounter.h"

namespace {

constexpr size_t kHands = 1 << 14;  // a table of random hands, walked in a loop

using Hand = std::array<int32_t, 5>;

// Random five-card hands from a seeded shoe; withJoker: every hand holds the joker.
std::vector<Hand> MakeHands(bool withJoker) {
    std::vector<Hand> hands;
    hands.reserve(kHands);
    CardDeck deck;
    deck.SetRandomSource(std::make_shared<platform::RandomSource>(2024));
    while (hands.size() < kHands) {
        deck.Shuffle(1, false);
        for (int h = 0; h < 10 && hands.size() < kHands; ++h) {
            Hand hand;
            for (auto& v : hand) v = deck.DealCard()->ServerValue();
            if (withJoker) hand[static_cast<size_t>(h % 5)] = Card::JOKER_VALUE;
            hands.push_back(hand);
        }
    }
    return hands;
}

CardList ToCards(const Hand& h) {
    return Card::FromValues(std::vector<int32_t>(h.begin(), h.end()));
}

void CountAllocations(benchmark::State& state, long allocations) {
    state.counters["allocs/hand"] =
        state.iterations() ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : 0;
    state.SetItemsProcessed(state.iterations());
}

void BM_NiuNiuBestSplit(benchmark::State& state) {
    auto hands = MakeHands(false);
    size_t i = 0;
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) {
        NiuNiuSplit s = NiuNiuScore::BestSplit(hands[i++ & (kHands - 1)]);
        benchmark::DoNotOptimize(s);
    }
    g_counting = false;
    CountAllocations(state, g_allocations.exchange(0));
}

void BM_NiuNiuScoreList(benchmark::State& state) {
    auto hands = MakeHands(false);
    std::vector<CardList> cards;
    for (const auto& h : hands) cards.push_back(ToCards(h));
    size_t i = 0;
    for (auto _ : state) {
        NiuNiuScore s(cards[i++ & (kHands - 1)]);
        benchmark::DoNotOptimize(s.Pattern());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CardPatternEvaluate(benchmark::State& state) {
    auto hands = MakeHands(state.range(0) != 0);
    size_t i = 0;
    CardPatternEval e;
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) {
        CardPattern::Evaluate(hands[i++ & (kHands - 1)], e);
        benchmark::DoNotOptimize(e);
    }
    g_counting = false;
    CountAllocations(state, g_allocations.exchange(0));
}

void BM_CardPatternList(benchmark::State& state) {
    auto hands = MakeHands(state.range(0) != 0);
    std::vector<CardList> cards;
    for (const auto& h : hands) cards.push_back(ToCards(h));
    size_t i = 0;
    for (auto _ : state) {
        CardPattern p(cards[i++ & (kHands - 1)], false);
        benchmark::DoNotOptimize(p.Pattern());
    }
    state.SetItemsProcessed(state.iterations());
}

// A full shoe rebuilt, shuffled (30 passes) and dealt to the last card.
void BM_ShuffleAndDeal(benchmark::State& state) {
    int decks = static_cast<int>(state.range(0));
    CardDeck deck;
    deck.SetRandomSource(std::make_shared<platform::RandomSource>(7));
    for (auto _ : state) {
        deck.Shuffle(decks, false);
        for (int i = 0; i < decks * 52; ++i) benchmark::DoNotOptimize(deck.DealCard());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_NiuNiuBestSplit);
BENCHMARK(BM_NiuNiuScoreList);
BENCHMARK(BM_CardPatternEvaluate)->ArgName("joker")->Arg(0)->Arg(1);
BENCHMARK(BM_CardPatternList)->ArgName("joker")->Arg(0)->Arg(1);
BENCHMARK(BM_ShuffleAndDeal)->ArgName("decks")->Arg(1)->Arg(6)->Arg(8);
BENCHMARK_MAIN();
