// One frame of a four-seat table's widgets: four hands with their card views and the four seats'
// avatars, at rest and while 20 cards are dealt (the local seat's turn arc running). One frame per
// iteration; reports heap allocations per frame (the goal is none in steady state).

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "account/VORN_MemberManager.h"
#include "cards/Card.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "foundation/core/AppCardsHost.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"
#include "rooms/VORN_Player.h"
#include "scene/ScreenBuilders.h"

#include "bench/AllocCounter.h"

namespace {

constexpr int kSeats = 4;
constexpr int kCardsPerHand = 5;
constexpr float kDt = 1.0f / 30;
constexpr int kFramesPerCard = 3;  // a card lands every tenth of a second

struct Table {
    std::filesystem::path root;
    platform::Player player;
    platform::PlayerScope scope;
    std::array<PlayerHand*, kSeats> hands{};
    std::array<PlayerProfile*, kSeats> profiles{};
    std::array<VORN_Player, kSeats> records;
    // The cards of each seat so far: prefix[seat][n] holds the first n cards of the seat's hand.
    std::array<std::array<CardList, kCardsPerHand + 1>, kSeats> prefix;

    explicit Table(const std::filesystem::path& r)
        : root(r), player(platform::PlayerOptions{r}), scope(player) {
        AppCardsHost::InstallForProcess();
        player.LoadScene("table", [this](platform::Player& p) {
            platform::Tweens::Init();
            p.CreateObject("Cards")->AddComponent<PokerCardManager>();
            VORN_MemberManager* members = p.CreateObject("Members")->AddComponent<VORN_MemberManager>();
            for (int i = 0; i < 8; ++i) members->BuiltInPictures.emplace_back("avatar_0" + std::to_string(i));
            platform::GameObject* table = p.CreateObject("Table");
            for (int s = 0; s < kSeats; ++s) {
                hands[s] = BuildPlayerHand(table, "Hand" + std::to_string(s + 1), GameletType::NIU_NIU);
                profiles[s] = BuildPlayerProfile(table, "Seat" + std::to_string(s + 1));
            }
        });
        for (int s = 0; s < kSeats; ++s) {
            VORN_Player& r = records[s];
            r.Id = "p" + std::to_string(s + 1);
            r.Nickname = "Player " + std::to_string(s + 1);
            r.ChipAmount = 100000 * (s + 1);
            r.IsPlaying = true;
            r.UseBuiltInPicture = true;
            r.PictureIndex = s;
            profiles[s]->ShowPlayer("bench", &r, true);
        }
        for (int s = 0; s < kSeats; ++s) {
            CardList all;
            for (int i = 0; i < kCardsPerHand; ++i)
                all.push_back(Card::Make(static_cast<CardSuit>(CS_SPADE + s),
                                         static_cast<CardRank>(CR_TWO + 2 * i + s % 2)));
            for (int n = 0; n <= kCardsPerHand; ++n) prefix[s][n] = CardList(all.begin(), all.begin() + n);
        }
        hands[0]->SetIsLocal(true);
    }

    void NewRound() {
        for (PlayerHand* h : hands) h->Reset();
        profiles[0]->TimeoutSeconds = 15;
        profiles[0]->ShowArc();
    }
    // Deal card k of 20: round-robin over the seats; the local seat's cards turn face up as they land.
    void Deal(int k) {
        const int seat = k % kSeats;
        const int count = k / kSeats + 1;
        PlayerHand* h = hands[seat];
        h->SetCards(prefix[seat][count]);
        h->ShowDealtBackCards("deal", count);
        if (seat == 0) h->AnchorCards()[count - 1]->Flip("deal");
    }
    // Every hand dealt, split and turned face up with its pattern.
    void ShowAll() {
        for (int s = 0; s < kSeats; ++s) {
            hands[s]->SetCards(prefix[s][kCardsPerHand]);
            hands[s]->DisplayShowCards(
                kCardsPerHand, CardList(prefix[s][kCardsPerHand].begin() + 3, prefix[s][kCardsPerHand].end()),
                nullptr);
        }
    }
    void Step() { player.Step(kDt); }
};

std::filesystem::path BenchRoot(const char* name) {
    const auto root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    return root;
}

void Report(benchmark::State& state, long long allocations, long long frames) {
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}

// The table between rounds: every hand shows its split and pattern; nothing moves.
void BM_FourSeatsAtRest(benchmark::State& state) {
    const auto root = BenchRoot("vorn-bench-table-rest");
    {
        Table t(root);
        t.NewRound();
        t.profiles[0]->StopShowArc();
        t.ShowAll();
        for (int i = 0; i < 30; ++i) t.Step();  // warm up: starts, list capacity
        const long long before = g_allocations.load();
        long long frames = 0;
        g_counting = true;
        for (auto _ : state) {
            t.Step();
            ++frames;
        }
        g_counting = false;
        Report(state, g_allocations.load() - before, frames);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FourSeatsAtRest);

// Dealing: 20 cards, one every kFramesPerCard frames, the local seat's turning over as they land;
// then the next round starts (the reset between rounds is not timed).
void BM_FourSeatsDealing20Cards(benchmark::State& state) {
    const auto root = BenchRoot("vorn-bench-table-deal");
    {
        Table t(root);
        constexpr int kRoundFrames = kSeats * kCardsPerHand * kFramesPerCard + 10;  // and the last flip
        auto frameOfRound = [&t](int f) {
            if (f % kFramesPerCard == 0 && f / kFramesPerCard < kSeats * kCardsPerHand)
                t.Deal(f / kFramesPerCard);
            t.Step();
        };
        t.NewRound();
        for (int f = 0; f < kRoundFrames; ++f) frameOfRound(f);  // warm up: one whole round
        t.NewRound();
        long long allocations = 0;
        long long frames = 0;
        int f = 0;
        for (auto _ : state) {
            const long long before = g_allocations.load();
            g_counting = true;
            frameOfRound(f);
            g_counting = false;
            allocations += g_allocations.load() - before;
            ++frames;
            if (++f == kRoundFrames) {
                state.PauseTiming();
                t.NewRound();
                f = 0;
                state.ResumeTiming();
            }
        }
        Report(state, allocations, frames);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FourSeatsDealing20Cards);

}  // namespace

BENCHMARK_MAIN();
