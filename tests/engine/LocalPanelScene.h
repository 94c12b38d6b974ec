/*
 * Builds a runnable scene around the two panels and gives tests plain fields to steer it. The
 * panels ask TestTable for limits, time-outs, game kind and player, and it answers from its public
 * members; what they send back is appended to its bets and plays. PanelScene creates services,
 * table and panels in that order and then links the local player. A test sets the fields, shows a
 * panel, advances the clock with Run and reads the recorded results.
 */
#pragma once
// The user's bet and card panels on a table whose limits, time-outs, game kind and local player a
// test sets, with the services their cues use (main-thread queue, settings, vibrator, sounds with a
// count-down clip). The table records every bet and play it is told of.

#include <memory>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "engine/GameServerBase.h"
#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/PokerCardManager.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/AppCardsHost.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_Player.h"
#include "scene/ScreenBuilders.h"
#include "tests/support/TestPlayer.h"

namespace engine_test {

// The getters read the fields at call time, so a test may change a limit or the kind after the
// scene is built.
class TestTable : public platform::Cloneable<TestTable, GameServerBase> {
public:
    std::string TypeName() const override { return "TestTable"; }
    int64_t GetMinBet() const override { return minBet; }
    int64_t GetMaxBet() const override { return maxBet; }
    int32_t GetTimeoutForBet() const override { return betTimeout; }
    int32_t GetTimeoutForPlayCard() const override { return playTimeout; }
    GameletType GetGameletType() const override { return kind; }
    std::shared_ptr<VORN_Player> GetLocalPlayer() const override { return local; }
    // Records without judging: no limit is checked and no chips are taken, so both can be
    // attributed to the panel.
    void PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) override {
        bets.push_back({seatNo, betAmount, unitAmount, betTarget});
    }
    // The full hand is dropped; only the two groups and the seat are kept.
    void PlayCards(int32_t seatNo, const CardList&, const CardList& selected,
                   const CardList& nonSelected) override {
        plays.push_back({seatNo, selected, nonSelected});
    }

    struct Bet {
        int32_t seatNo;
        int64_t amount, unit;
        int32_t target;
    };
    struct Play {
        int32_t seatNo;
        CardList selected, nonSelected;
    };
    int64_t minBet = 100;
    int64_t maxBet = 5000;
    int32_t betTimeout = 15;
    int32_t playTimeout = 15;
    GameletType kind = GameletType::NIU_NIU;
    std::shared_ptr<VORN_Player> local;
    std::vector<Bet> bets;
    std::vector<Play> plays;
};

// A power of two is exact in binary, so adding up frame times brings no rounding drift to the cue
// times.
inline constexpr float kPanelDt = 1.0f / 32;

// The raw pointers refer to components created inside tp's player, so they must not be used after
// the scene is gone.
struct PanelScene {
    testing_support::TestPlayer tp;
    TestTable* table = nullptr;
    LocalBetUI* bet = nullptr;
    LocalPlayerUI* cards = nullptr;
    VORN_ConfigController* config = nullptr;
    std::shared_ptr<VORN_Player> me = std::make_shared<VORN_Player>();

    // The argument chooses the card panel's kind and its slots, 7 for PAIGOW and 5 otherwise. It
    // doesn't change table->kind, which stays NIU_NIU until a test sets it.
    explicit PanelScene(GameletType cardKind = GameletType::NIU_NIU) {
        AppCardsHost::InstallForProcess();
        tp.Load([&](platform::Player& p) {
            p.Audio().RegisterClip("CountDowndSound", 1);
            platform::GameObject* services = p.CreateObject("Services");
            services->AddComponent<Loom>();
            config = services->AddComponent<VORN_ConfigController>();
            services->AddComponent<VORN_NativePlugController>();
            services->CreateChild("Sound")->AddComponent<VORN_SoundBase>();
            p.CreateObject("Cards")->AddComponent<PokerCardManager>();
            platform::GameObject* screen = p.CreateObject("Table");
            // The table comes first because both panel builders are handed its pointer.
            table = screen->AddComponent<TestTable>();
            bet = BuildLocalBetUI(screen, "BetPanel", table);
            cards = BuildLocalPlayerUI(screen, "CardPanel", cardKind, table,
                                       cardKind == GameletType::PAIGOW ? 7 : 5);
        });
        tp.Frames(1, kPanelDt);
        // Set after the first frame, so whatever the components stored while starting is replaced.
        config->VibrateMyTurn = false;  // each test turns on the cues it looks at
        config->VibrateLastSeconds = false;
        me->SeatNo = 1;
        // The link is needed both ways: the player refers to its table, and the table returns this
        // same player object, so later changes to me reach the panels.
        me->GameServer = table;
        table->local = me;
    }
    int Vibrations() { return tp->Device().VibrateCount(); }
    // Count-down clips started, with their delay.
    std::vector<double> CountDownDelays() {
        std::vector<double> delays;
        for (const platform::AudioEvent& e : tp->Audio().Played())
            if (e.clip == "CountDowndSound") delays.push_back(e.delay);
        return delays;
    }
    void Run(float seconds) { tp.Run(seconds, kPanelDt); }
};

}  // namespace engine_test
