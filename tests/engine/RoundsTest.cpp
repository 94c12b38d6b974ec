/*
 * Checks the rules, bookkeeping and screens of a rounds tournament on one client, with no other
 * player connected. The pure rules of RoundsHelper are fed tables of numbers, while its stateful
 * side runs on RoundsScene, which wires a game, its data manager and a helper together by hand.
 * Fees and prizes are booked per game id, and that id sits in the data manager, so a test that
 * books sets the id before it ends or stops the tournament. The screen tests build a popup, a tile
 * or a list from bare widgets and read the shown texts back; one of them instead loads the whole
 * app and inspects its lobbies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/VORN_MemberManager.h"
#include "engine/NiuNiuRoundGame.h"
#include "engine/NiuNiuRoundsHelper.h"
#include "engine/RoundsHelper.h"
#include "engine/RoundsWinnerComparer.h"
#include "engine/VORN_GameResultRow.h"
#include "engine/VORN_RoundsGameResultPopup.h"
#include "engine/WaitingPlayer.h"
#include "foundation/core/GameUtils.h"
#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "foundation/shell/GameManager.h"
#include "foundation/shell/GameletLobby.h"
#include "lobby/RoundsTableComponent.h"
#include "lobby/RoundsTableListUI.h"
#include "lobby/RoundsTableListView.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "tests/support/AppFixture.h"
#include "tests/support/TestPlayer.h"

namespace {

using PlayerPtr = std::shared_ptr<VORN_Player>;

// Seat 0 stands for a player without a seat. The nickname is derived from the id, so an order by
// nickname is the order of the ids.
PlayerPtr Contestant(const std::string& id, int64_t chips, bool npc = false, int32_t seatNo = 0) {
    auto p = std::make_shared<VORN_Player>();
    p->Id = id;
    p->Nickname = "Nick " + id;
    p->ChipAmount = chips;
    p->IsNpc = npc;
    p->SeatNo = seatNo;
    return p;
}

// The pool is fee times contestants times ratio / 100 in whole chips, and those tied for the most
// chips share it evenly. Bookings come back in the order of the chips passed in, not in rank
// order.
TEST(RoundsRules, PrizesFollowTheTopChipsAndThePool) {
    struct Case {
        const char* name;
        std::vector<int64_t> chips;
        int64_t fee;
        int32_t ratio;
        bool stopped;
        std::vector<int64_t> prizes;
    };
    // Four fees of 1000 at 90 percent make a pool of 3600: one winner takes it, two get 1800 each,
    // and four tied at zero get 900 each. Truncation happens twice: 999 * 95 / 100 gives 949, and
    // 3800 split by three gives 1266 each, with 2 chips paid to nobody.
    const Case cases[] = {
        {"single winner", {5000, 3000, 1000, 0}, 1000, 90, false, {3600, 0, 0, 0}},
        {"two share the top", {5000, 5000, 1000, 0}, 1000, 90, false, {1800, 1800, 0, 0}},
        {"pool truncated", {10, 20, 30}, 333, 95, false, {0, 0, 949}},
        {"all at zero", {0, 0, 0, 0}, 1000, 90, false, {900, 900, 900, 900}},
        {"stopped early", {5000, 3000}, 1000, 90, true, {0, 0}},
        {"three share, split truncated", {7, 7, 7, 1}, 1000, 95, false, {1266, 1266, 1266, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bookings = RoundsHelper::SettlePrizes(c.chips, c.fee, c.ratio, c.stopped);
        ASSERT_EQ(bookings.size(), c.chips.size());
        for (size_t i = 0; i < bookings.size(); ++i) {
            // The fee is the same for winners, losers and a stopped tournament; only the prize
            // depends on the result.
            EXPECT_EQ(bookings[i].fee, c.fee) << i;
            EXPECT_EQ(bookings[i].prize, c.prizes[i]) << i;
        }
    }
}

// The pairs sit on both sides of each threshold: draws below 300 give no bot, 300 to 699 one bot,
// and from 700 on two.
TEST(RoundsRules, BotDrawsAndMatchTimes) {
    for (const auto& [draw, bots] :
         std::vector<std::pair<int, int>>{{0, 0}, {299, 0}, {300, 1}, {699, 1}, {700, 2}, {999, 2}})
        EXPECT_EQ(RoundsHelper::InitialNpcCount(draw), bots) << draw;
    struct Hit {
        int draw;
        float p;
        bool hits;
    };
    // A draw hits when it is below p * 10000, so 4999 hits at 0.5 and 5000 does not. A chance of
    // 1.1 puts the limit at 11000, above the highest draw tested, which makes the hit certain; a
    // chance of 0 misses even on draw 0.
    for (const Hit h : {Hit{4999, 0.5f, true}, Hit{5000, 0.5f, false}, Hit{2499, 0.25f, true},
                        Hit{2500, 0.25f, false}, Hit{9999, 1.1f, true}, Hit{0, 0.0f, false}})
        EXPECT_EQ(RoundsHelper::NpcDrawHits(h.draw, h.p), h.hits) << h.draw << " at " << h.p;
    EXPECT_EQ(RoundsHelper::MatchTimeoutSeconds(true), 10.0f);
    EXPECT_EQ(RoundsHelper::MatchTimeoutSeconds(false), 20.0f);
}

// The answer is a chance meant for a bot draw, or nullopt when no draw is to be made. That differs
// from a chance of 0, which would still be a draw.
TEST(RoundsRules, MatchingPhasesDecideTheBotCheck) {
    struct Case {
        const char* name;
        int32_t contestants, npcs;
        float elapsed;
        bool due;
        std::optional<float> chance;
    };
    const float early = 2;  // a fast table's early phase
    // The early phase ends at exactly 2 seconds: a lone contestant gets nothing at 1.9 and a
    // certain bot (1.1) at 2, even though no check is due. With company, a draw needs a due check.
    // Two bots block it in the early phase but not in the late one, where the chance is 0.25
    // whatever their number.
    const Case cases[] = {
        {"early, not due", 2, 0, 1, false, std::nullopt},
        {"early, due, one bot", 2, 1, 1, true, 0.5f},
        {"early, due, two bots", 3, 2, 1, true, std::nullopt},
        {"early, alone: waits for the interval", 1, 0, 1.9f, false, std::nullopt},
        {"late, alone: a bot joins at once", 1, 0, early, false, 1.1f},
        {"late, due", 2, 1, 5, true, 0.25f},
        {"late, due, two bots already", 3, 2, 5, true, 0.25f},
        {"late, not due", 3, 2, 5, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundsHelper::MatchingNpcChance(c.contestants, c.npcs, c.elapsed, early, c.due), c.chance);
    }
}

// More chips rank first, and equal chips fall back to the nickname in ascending order. Without
// that second key, the order of tied players could differ between clients.
TEST(RoundsRules, RankingIsByChipsThenNickname) {
    std::vector<PlayerPtr> list{Contestant("b", 100), Contestant("c", 300), Contestant("a", 100),
                                Contestant("d", 0)};
    std::sort(list.begin(), list.end(),
              [](const PlayerPtr& x, const PlayerPtr& y) { return RoundsWinnerComparer::Compare(x, y) < 0; });
    std::vector<std::string> ids;
    for (const auto& p : list) ids.push_back(p->Id);
    // The two at 100 chips went in as b, a and must come out as a, b.
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b", "d"}));
}

// A rounds table game with its helper and four waiting tiles, no room.
struct RoundsScene {
    testing_support::TestPlayer tp;
    VORN_GameDataManager* data = nullptr;
    NiuNiuRoundGame* game = nullptr;
    NiuNiuRoundsHelper* helper = nullptr;

    RoundsScene() {
        // The game and the helper need each other, so both directions are set here: GameServer on
        // the helper and roundsHelper on the game.
        tp.Load([&](platform::Player& p) {
            platform::GameObject* o = p.CreateObject("Game");
            data = o->AddComponent<VORN_GameDataManager>();
            game = o->AddComponent<NiuNiuRoundGame>();
            game->gameDataManager = data;
            helper = o->AddComponent<NiuNiuRoundsHelper>();
            helper->GameServer = game;
            game->roundsHelper = helper;
            for (int n = 1; n <= 4; ++n) {
                platform::GameObject* t = p.CreateObject("Waiting" + std::to_string(n));
                WaitingPlayer* w = t->AddComponent<WaitingPlayer>();
                w->Picture = t->CreateChild("Picture")->AddComponent<platform::Image>();
                w->NameText = t->CreateChild("Name")->AddComponent<platform::Text>();
                helper->WaitingPlayersUI.push_back(w);
            }
        });
        // Tests rely on these numbers: four contestants at 1000 and 90 percent make a pool of
        // 3600, and the fifth round is the last.
        GameTableConfig table;
        table.TableType = GAME_TABLE_TYPE::ROUNDS;
        table.EntryFee = 1000;
        table.PrizeRatio = 90;
        table.Rounds = 5;
        table.MaxGamePlayerCount = 4;
        table.IsFastSpeed = true;
        game->CurrentGameTable = table;
    }
};

TEST(RoundsHelper, ContestantsWithoutAFreeSeatAreNotAdmitted) {
    RoundsScene s;
    RoundsHelper& h = *s.helper;
    EXPECT_EQ(s.game->GetRoundsHelper(), &h);
    EXPECT_EQ(h.SeatCount(), 4);
    EXPECT_TRUE(h.AddContestant(Contestant("u1", 0, false, 2)));
    // A taken seat, a seat outside the table and no seat each get a free seat.
    for (const auto& [id, seat] :
         std::vector<std::pair<std::string, int32_t>>{{"u2", 2}, {"u3", 9}, {"b1", 0}}) {
        // Ids starting with b are bots, here and in the booking test. The record is shared with
        // the helper, so the seat it assigns can be read from p afterwards.
        PlayerPtr p = Contestant(id, 0, id[0] == 'b', seat);
        EXPECT_TRUE(h.AddContestant(p)) << id;
        EXPECT_GE(p->SeatNo, 1) << id;
        EXPECT_LE(p->SeatNo, 4) << id;
    }
    // Five entries let the seat numbers 1 to 4 be used directly as indexes; entry 0 stays unused.
    std::vector<bool> held(5, false);
    for (const auto& p : h.ContestPlayers()) {
        EXPECT_FALSE(held[static_cast<size_t>(p->SeatNo)]) << "seat " << p->SeatNo << " twice";
        held[static_cast<size_t>(p->SeatNo)] = true;
    }
    // The table is full: the next one is turned away rather than seated on 0.
    PlayerPtr late = Contestant("u5", 0);
    EXPECT_FALSE(h.AddContestant(late));
    EXPECT_EQ(h.ContestPlayers().size(), 4u);
    EXPECT_FALSE(h.IsContestPlayer("u5"));
    // The same id twice is one contestant.
    EXPECT_FALSE(h.AddContestant(Contestant("u1", 0, false, 1)));
    // Only b1 is a bot, and the refused contestants have not changed the count.
    EXPECT_EQ(h.NpcCount(), 1);
}

// The end can be reached by more than one path, so booking has to be idempotent for a game id
// while a new id opens a new booking.
TEST(RoundsHelper, FeesAndPrizesAreBookedOnceWhenTheEndIsReachedTwice) {
    RoundsScene s;
    RoundsHelper& h = *s.helper;
    s.data->SetGameId("R20261227233500000");
    // Round 5 is the last one of this table, so the tournament ends in the regular way and pays
    // prizes.
    s.data->SetGameRound(5);
    for (const auto& [id, chips, seat] : std::vector<std::tuple<const char*, int64_t, int32_t>>{
             {"u1", 5000, 1}, {"u2", 3000, 2}, {"b1", 1000, 3}, {"b2", 0, 4}})
        ASSERT_TRUE(h.AddContestant(Contestant(id, chips, id[0] == 'b', seat)));
    s.game->IsRoundPlaying(true);

    h.OnEndRoundsGame();
    EXPECT_FALSE(h.IsPlaying());
    EXPECT_EQ(h.BookedGameId(), "R20261227233500000");
    // This is the helper's live list in the order of joining, so c[0] stays u1 and the later
    // checks read current values.
    const auto& c = h.ContestPlayers();
    // 1000 * 4 * 90 / 100 = 3600, all of it to u1, who holds the most chips.
    EXPECT_EQ(c[0]->RoundsPrizeAmount, 3600);
    EXPECT_EQ(c[0]->RoundsWinAmount, 3600);
    for (const auto& p : c) EXPECT_EQ(p->RoundsFeeAmount, 1000);
    ASSERT_EQ(h.LastRanking().size(), 4u);
    EXPECT_EQ(h.LastRanking()[0]->Id, "u1");

    // The end reached again (the next-round check and the graph's end state): nothing is booked
    // twice, even when the chips have moved meanwhile.
    c[1]->ChipAmount = 9000;
    // With 9000 chips u2 would now be on top, so a second settlement would move the 3600 from u1
    // to him.
    h.OnEndRoundsGame();
    // A refused commit returns false, whether it is asked for a regular end or, with true, for a
    // stopped tournament.
    EXPECT_FALSE(h.CommitGameLog(false));
    EXPECT_FALSE(h.CommitGameLog(true));
    EXPECT_EQ(c[0]->RoundsPrizeAmount, 3600);
    EXPECT_EQ(c[1]->RoundsPrizeAmount, 0);

    // The next tournament at this table is booked on its own.
    s.data->SetGameId("R20261227234000000");
    // The new id is accepted, and because true books a stopped tournament, u1's old prize of 3600
    // is overwritten with 0.
    EXPECT_TRUE(h.CommitGameLog(true));
    for (const auto& p : c) EXPECT_EQ(p->RoundsPrizeAmount, 0);
}

TEST(RoundsHelper, RoundsAreCountedAndWatchingFollowsThePhase) {
    RoundsScene s;
    RoundsHelper& h = *s.helper;
    h.BeforeEnterGameRoom();
    EXPECT_EQ(h.finalCountDownTime, 2.0f);
    EXPECT_FALSE(s.game->CurrentGameTable->IsNpc);
    // The phase is set on the game and read through the helper. Watching is closed while
    // contestants are still being matched and opens with play.
    s.game->IsMatching(true);
    EXPECT_TRUE(h.IsMatching());
    EXPECT_FALSE(h.AllowWatch());
    s.game->IsMatching(false);
    h.IsPlaying(true);
    EXPECT_TRUE(h.AllowWatch());
    int played = 0;
    // Each pass is one round in the order the helper expects: start, finish, then the question for
    // another. After the fifth finish AllowNextGame refuses, as Rounds is 5.
    while (true) {
        h.OnNewRound();
        ++played;
        h.FinishOneRound();
        if (!h.AllowNextGame()) break;
        // Stops the test if the helper never refuses; otherwise the loop would not end.
        ASSERT_LT(played, 10);
    }
    EXPECT_EQ(played, 5);
    EXPECT_EQ(h.RoundNo(), 5);
    EXPECT_EQ(h.FinishedRound(), 5);
}

// A regular end would give u1 the pool of 1000 * 2 * 90 / 100 = 1800, so the zero prizes here come
// from the stop alone.
TEST(RoundsHelper, AStoppedTournamentChargesTheFeeAndPaysNoPrize) {
    RoundsScene s;
    RoundsHelper& h = *s.helper;
    s.data->SetGameId("R20261227233500000");
    ASSERT_TRUE(h.AddContestant(Contestant("u1", 9000, false, 1)));
    ASSERT_TRUE(h.AddContestant(Contestant("b1", 100, true, 2)));
    // Stopping books by itself under the current game id, which is why the end that follows finds
    // the tournament already booked.
    h.StopGame();
    EXPECT_EQ(h.BookedGameId(), "R20261227233500000");
    for (const auto& p : h.ContestPlayers()) {
        EXPECT_EQ(p->RoundsFeeAmount, 1000) << p->Id;
        EXPECT_EQ(p->RoundsPrizeAmount, 0) << p->Id;
        EXPECT_EQ(p->RoundsWinAmount, 0) << p->Id;
    }
    // The end that follows a stop books no prize on top.
    h.OnEndRoundsGame();
    EXPECT_EQ(h.ContestPlayers()[0]->RoundsPrizeAmount, 0);
}

TEST(RoundsHelper, AUserWhoIsNoContestantWatchesFromTheFirstFrameOfPlay) {
    RoundsScene s;
    RoundsHelper& h = *s.helper;
    platform::GameObject* layer = nullptr;
    {
        // This object is created after Load has returned, so the player is made the current one
        // for the call.
        platform::PlayerScope scope(*s.tp);
        layer = s.tp->CreateObject("Watching");
    }
    // Hidden at first, so that finding it active later proves the helper showed it.
    layer->SetActive(false);
    h.WatchingModeLayer = layer;
    ASSERT_TRUE(h.AddContestant(Contestant("u1", 0, false, 1)));
    // The signed-out user is no contestant here either, but that alone must not start watching
    // before play.
    h.Advance(0.1f);
    EXPECT_FALSE(h.IsWatching) << "nothing is watched before play";
    h.IsPlaying(true);
    // One step is enough: watching starts in the first Advance that sees play, without waiting for
    // a round.
    h.Advance(0.1f);
    // Nobody signed in here is a contestant.
    EXPECT_TRUE(h.IsWatching);
    EXPECT_TRUE(layer->activeSelf());
}

TEST(RoundsScreens, EveryRoundsTableScreenHoldsTheRoundsGameWithItsHelper) {
    testing_support::App app;
    platform::PlayerScope scope(app.player());
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(app.shell->GameletLobbyList.empty());
    for (const GameletLobby& lobby : app.shell->GameletLobbyList) {
        ASSERT_NE(lobby.RoundsGameUI, nullptr);
        auto* game = lobby.RoundsGameUI->GetComponentInChildren<NiuNiuRoundGame>(true);
        ASSERT_NE(game, nullptr);
        RoundsHelper* helper = game->GetRoundsHelper();
        ASSERT_NE(helper, nullptr);
        // The helper must point back at the game of its own lobby, or it would drive another
        // lobby's table.
        EXPECT_EQ(helper->GameServer, game);
        EXPECT_EQ(helper->SeatCount(), 4);
        EXPECT_NE(helper->ResultPopupTemplate, nullptr);
        ASSERT_NE(helper->Fsm(), nullptr);
        // The state graph rests in its start state as long as no table has been entered.
        EXPECT_EQ(helper->Fsm()->ActiveStateName(), RoundsHelper::STATE_START);
        // The other table screens keep the plain table game.
        ASSERT_NE(lobby.MultiplayerGameUI, nullptr);
        EXPECT_EQ(lobby.MultiplayerGameUI->GetComponentInChildren<NiuNiuRoundGame>(true), nullptr);
    }
}

// Five rows meet four players, so the surplus row has to be hidden. The prizes are put on the
// records beforehand, since the popup displays booked values and settles nothing.
TEST(RoundsScreens, ResultRowsShowTheRankedPlayers) {
    testing_support::TestPlayer tp;
    VORN_RoundsGameResultPopup* popup = nullptr;
    tp.Load([&](platform::Player& p) {
        platform::GameObject* t = p.CreateTemplate("Result");
        popup = t->AddComponent<VORN_RoundsGameResultPopup>();
        for (int i = 0; i < 5; ++i) {
            platform::GameObject* r = t->CreateChild("Row" + std::to_string(i));
            VORN_GameResultRow* row = r->AddComponent<VORN_GameResultRow>();
            row->NameText = r->CreateChild("Name")->AddComponent<platform::Text>();
            row->GameResultText = r->CreateChild("Chips")->AddComponent<platform::Text>();
            row->WonChipsText = r->CreateChild("Won")->AddComponent<platform::Text>();
            row->WonScoreText = r->CreateChild("Score")->AddComponent<platform::Text>();
            popup->Rows.push_back(row);
        }
    });
    VORN_RoundsGameResult value;
    for (const auto& [id, chips, prize] : std::vector<std::tuple<const char*, int64_t, int64_t>>{
             {"a", 12000, 1800}, {"b", 12000, 1800}, {"c", 500, 0}, {"d", 0, 0}}) {
        PlayerPtr p = Contestant(id, chips);
        p->RoundsPrizeAmount = prize;
        value.RankPlayers.push_back(p);
    }
    bool selected = false;
    // Open returns the popup made from the template; the first callback gets the confirmed result.
    auto* open = static_cast<VORN_RoundsGameResultPopup*>(VORN_RoundsGameResultPopup::Open(
        *popup, value, [&](const VORN_RoundsGameResult&) { selected = true; }, [] {}));
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->Rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The opened popup draws its own rows, not the template's.
        EXPECT_EQ(open->Rows[i]->gameObject()->parent(), open->gameObject()) << i;
        // The text fields inside a row must point into the copy as well, or names and amounts
        // would be written into the template.
        EXPECT_EQ(open->Rows[i]->NameText->gameObject()->parent(), open->Rows[i]->gameObject()) << i;
        // The template's rows all stay active, even the fifth, which the opened popup hides on its
        // own copy.
        EXPECT_TRUE(popup->Rows[i]->gameObject()->activeSelf()) << i;
    }
    for (size_t i = 0; i < 4; ++i) {
        const VORN_GameResultRow& row = *open->Rows[i];
        EXPECT_TRUE(row.gameObject()->activeSelf()) << i;
        EXPECT_EQ(row.NameText->text, value.RankPlayers[i]->Nickname);
    }
    EXPECT_EQ(open->Rows[0]->GameResultText->text, "12,000");
    // Both at the top show the shared prize as won chips and as won score.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(open->Rows[i]->WonChipsText->text, "1,800");
        EXPECT_EQ(open->Rows[i]->WonScoreText->text, "1,800");
    }
    EXPECT_FALSE(open->Rows[4]->gameObject()->activeSelf());
    open->OnSave();
    // A frame passes before the check, so the callback need not come from within OnSave itself.
    tp.Frames(1);
    EXPECT_TRUE(selected);
}

// A waiting tile whose picture the storage refuses.
TEST(RoundsScreens, AFailedWaitingPictureBacksOffAsTheSeatAvatarsDo) {
    // The wait after a failed load doubles from one second up to a cap, so a missing picture does
    // not cause a request on every frame.
    testing_support::TestPlayer tp;
    WaitingPlayer* w = nullptr;
    // Atomic because the fetcher may be called from a thread other than the test's.
    std::atomic<int> fetches{0};
    tp.Load([&](platform::Player& p) {
        VORN_MemberManager* members = p.CreateObject("Members")->AddComponent<VORN_MemberManager>();
        for (int i = 0; i < 8; ++i) members->BuiltInPictures.emplace_back("avatar_0" + std::to_string(i));
        platform::GameObject* t = p.CreateObject("Waiting1");
        w = t->AddComponent<WaitingPlayer>();
        w->Picture = t->CreateChild("Picture")->AddComponent<platform::Image>();
        w->NameText = t->CreateChild("Name")->AddComponent<platform::Text>();
    });
    // Counts each request and returns no path, which the loader takes as a failed load.
    platform::ImageLoader::SetStorageFetcher(*tp, [&](std::string_view) {
        ++fetches;
        return std::optional<std::filesystem::path>();
    });
    // A power of two is exact in binary, so thousands of frames add up without rounding drift.
    constexpr float kDt = 1.0f / 32;
    int frames = 0;
    // The load finishes in real time, not in frame time. Steps of 0 let its result arrive without
    // moving the retry clock, and the limit of 10 real seconds keeps a stuck load from hanging the
    // test.
    auto finishLoad = [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (w->isLoadingPhoto && std::chrono::steady_clock::now() < limit) {
            tp->Step(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_FALSE(w->isLoadingPhoto);
    };
    auto runTo = [&](float time) {
        // The half frame stops the loop at the frame nearest to the asked time: 0.9 s ends after
        // 29 frames, at 0.906 s. Waiting for the load after each frame keeps a slow fetch from
        // shifting the next retry.
        while (static_cast<float>(frames) * kDt + kDt / 2 <= time) {
            tp->Step(kDt);
            ++frames;
            finishLoad();
        }
    };
    VORN_Player record = *Contestant("p1", 0);
    record.PictureUrl = "file://storage/p1.png";
    w->ShowPlayer("test", &record, true);
    finishLoad();
    // The first request goes out at time 0, and every later one is a retry.
    ASSERT_EQ(fetches, 1);
    EXPECT_EQ(w->PhotoFailures(), 1);
    // The name appears even though the picture failed.
    EXPECT_EQ(w->NameText->text, "Nick p1");
    struct Step {
        float until;
        int fetches;
    };
    // Waits of 1, 2, 4, 8, 16 and 32 s put the requests at 0, 1, 3, 7, 15, 31 and 63 s, seven in
    // all. The next wait would be 64 s but is capped at 60, so the eighth request comes at 123 s.
    // Most steps sit just before or just after a request.
    for (const Step step : {Step{0.9f, 1}, Step{1.1f, 2}, Step{2.9f, 2}, Step{3.1f, 3}, Step{7.1f, 4},
                            Step{63.1f, 7}, Step{122.9f, 7}, Step{123.1f, 8}}) {
        runTo(step.until);
        EXPECT_EQ(fetches, step.fetches) << "at " << step.until << " s";
    }
    EXPECT_LE(w->PhotoRetryWait(), WaitingPlayer::kMaxRetrySeconds);
    // A reset tile asks for nothing.
    w->ShowPlayer("test", nullptr, true);
    // A retry still pending would have fired by about 183 s, so running on to 400 s would reveal
    // it.
    runTo(400);
    EXPECT_EQ(fetches, 8);
    EXPECT_TRUE(w->PlayerId.empty());
}

TEST(RoundsScreens, TheTableListShowsTheChosenSpeedWithFeesRulesAndTheVipButton) {
    testing_support::TestPlayer tp;
    RoundsTableListUI* ui = nullptr;
    RoundsTableListView* view = nullptr;
    tp.Load([&](platform::Player& p) {
        platform::GameObject* screen = p.CreateObject("RoundsTableListUI");
        ui = screen->AddComponent<RoundsTableListUI>();
        ui->SpeedSlow = screen->CreateChild("Slow")->AddComponent<platform::Toggle>();
        ui->SpeedFast = screen->CreateChild("Fast")->AddComponent<platform::Toggle>();
        platform::GameObject* list = screen->CreateChild("List");
        // The scroll view needs its content object before the list view can place rows in it.
        list->AddComponent<platform::ScrollRect>()->content = list->CreateChild("Content");
        view = list->AddComponent<RoundsTableListView>();
        platform::GameObject* t = p.CreateTemplate("Row");
        RoundsTableComponent* row = t->AddComponent<RoundsTableComponent>();
        row->RoomNameText = t->CreateChild("Name")->AddComponent<platform::Text>();
        row->EntranceFeeText = t->CreateChild("Fee")->AddComponent<platform::Text>();
        row->RulesText = t->CreateChild("Rules")->AddComponent<platform::Text>();
        row->PlayButton = t->CreateChild("Play")->AddComponent<platform::Button>();
        row->JoinVipButton = t->CreateChild("JoinVip")->AddComponent<platform::Button>();
        row->VipTag = t->CreateChild("VipTag");
        view->DefaultItem = t;
        ui->RoundsListView = view;
    });
    auto table = [](const char* name, bool fast, bool vip) {
        GameTableConfig t;
        t.RoomName = name;
        t.IsFastSpeed = fast;
        t.IsVipOnly = vip;
        t.EntryFee = 1000;
        t.PrizeRatio = 90;
        t.RoundChips = 5000;
        t.MinBet = 100;
        t.MaxBet = 500;
        t.Rounds = 5;
        return t;
    };
    // Slow and fast tables alternate, so the list has to filter them and keep their given order.
    ui->GameTableConfigItems = {table("Slow1", false, false), table("Fast1", true, false),
                                table("Slow2", false, true), table("Fast2", true, true)};
    struct Case {
        bool fast;
        std::vector<std::string> names;
    };
    // Going back to slow at the end shows that no row of the fast list stays behind.
    for (const Case& c :
         {Case{false, {"Slow1", "Slow2"}}, Case{true, {"Fast1", "Fast2"}}, Case{false, {"Slow1", "Slow2"}}}) {
        // Both toggles are set without notifying, so the rebuild comes from the RefreshData call
        // and not from a toggle's callback.
        ui->SpeedFast->SetIsOnWithoutNotify(c.fast);
        ui->SpeedSlow->SetIsOnWithoutNotify(!c.fast);
        ui->RefreshData();
        const auto rows = view->gameObject()->GetComponentsInChildren<RoundsTableComponent>(false);
        std::vector<std::string> names;
        for (const RoundsTableComponent* r : rows) {
            names.push_back(r->RoomNameText->text);
            EXPECT_EQ(r->EntranceFeeText->text, GameUtils::GetAmountWithUnit(1000));
            // The rules text is a template filled from the table row: the prize ratio appears as
            // 90%, and a remaining brace would mean a placeholder was not replaced.
            EXPECT_NE(r->RulesText->text.find("90%"), std::string::npos) << r->RulesText->text;
            EXPECT_EQ(r->RulesText->text.find('{'), std::string::npos) << r->RulesText->text;
            // Nobody is signed in, so nobody has VIP time: a VIP-only table offers the VIP shop.
            EXPECT_EQ(r->PlayButton->gameObject()->activeSelf(), !r->thisItem.IsVipOnly);
            EXPECT_EQ(r->JoinVipButton->gameObject()->activeSelf(), r->thisItem.IsVipOnly);
            EXPECT_EQ(r->VipTag->activeSelf(), r->thisItem.IsVipOnly);
        }
        EXPECT_EQ(names, c.names) << (c.fast ? "fast" : "slow");
    }
}

}  // namespace
