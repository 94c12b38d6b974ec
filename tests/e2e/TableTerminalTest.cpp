// A table screen as the terminal player prints it: one line per seat with the dealer mark, the
// avatar's name and chips, what the player is doing and the seat's cards; the close-cards count-down
// and its button.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ScreenPrinter.h"
#include "cards/Card.h"
#include "engine/CountDownTimerUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PokerCardManager.h"
#include "foundation/core/AppCardsHost.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "rooms/GameTableConfig.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "scene/MainScene.h"
#include "scene/ScreenBuilders.h"
#include "tests/support/TestPlayer.h"

namespace {

// Seats players at a real four-seat table by hand and checks the text printed for the table screen
// at successive stages of a round. The fixture builds the scene, ties the game to its round data
// and player manager, and runs one frame. A test then changes the round's flags and the players'
// fields, calls ShowSnapshotByStages with the stage numbers to draw, and reads the screen as one
// string. The players are shared with the manager, so an edit made through a test's own pointer
// shows in the next snapshot.
CardList Cards(std::initializer_list<std::pair<CardSuit, CardRank>> cards) {
    CardList out;
    for (auto [s, r] : cards) out.push_back(Card::Make(s, r));
    return out;
}

struct TerminalTableScreen {
    testing_support::TestPlayer tp;
    NiuNiuBattleGame* game = nullptr;
    VORN_PlayerManager* players = nullptr;
    VORN_GameDataManager* round = nullptr;

    TerminalTableScreen() {
        // The cards host is installed before any object exists, so the components created in Load
        // find it in place.
        AppCardsHost::InstallForProcess();
        tp.Load([&](platform::Player& p) {
            platform::GameObject* services = p.CreateObject("Services");
            services->AddComponent<Loom>();
            services->AddComponent<VORN_ConfigController>();
            p.CreateObject("Cards")->AddComponent<PokerCardManager>();
            platform::GameObject* canvas = p.CreateObject(MainScene::kCanvas);
            canvas->SetTag(MainScene::kCanvas);
            platform::GameObject* screen =
                canvas->CreateChild(MainScene::kScreens)->CreateChild("TableScreen");
            game = BuildTableLayout(screen, GameletType::NIU_NIU, 4);
            players = p.CreateObject("PlayerManager")->AddComponent<VORN_PlayerManager>();
        });
        // Nothing in Load adds this component by name, so it has to come with the table layout;
        // the tests use the pointer without checking it.
        round = game->gameObject()->GetComponent<VORN_GameDataManager>();
        game->gameDataManager = round;
        game->playerManager = players;
        GameTableConfig table;
        table.GameletType = GameletType::NIU_NIU;
        table.TableType = GAME_TABLE_TYPE::MULTIPLAYERS;
        table.TimeoutForBet = 15;
        game->CurrentGameTable = table;
        // The first frame comes after the wiring, so whatever runs in it already sees both
        // managers and the table's settings.
        tp.Frames(1);
    }
    // Puts a playing player straight into the manager's list, with no join step. The returned
    // pointer is the same object the manager holds. The hand has five different cards, so the
    // order in which they are printed can be told apart.
    std::shared_ptr<VORN_Player> Seat(int32_t seatNo, const std::string& name) {
        auto p = std::make_shared<VORN_Player>();
        p->Id = name;
        p->Nickname = name;
        p->SeatNo = seatNo;
        p->IsPlaying = true;
        p->ChipAmount = 5000;
        p->FirstHandCards = Cards({{CS_SPADE, CR_ACE},
                                   {CS_HEART, CR_TEN},
                                   {CS_CLUB, CR_KING},
                                   {CS_DIAMOND, CR_THREE},
                                   {CS_SPADE, CR_SEVEN}});
        players->InGamePlayers.push_back(p);
        return p;
    }
    std::string Screen() { return ScreenPrinter::Describe(*tp); }
};

bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST(TableTerminal, EachSeatIsOneLineWithWhatItsPlayerDoesAndItsCards) {
    TerminalTableScreen t;
    auto ann = t.Seat(1, "Ann");
    auto bob = t.Seat(3, "Bob");
    // Seat 1 is Ann's, so her line alone carries the dealer mark, and in the betting stage it ends
    // after her chips with no count-down.
    t.round->SetDealerSeatNo(1);
    t.round->SetIsBetting(true);
    t.tp.Frames(1);
    const int32_t betting[] = {0, 1, 10};
    t.game->ShowSnapshotByStages(betting);
    std::string s = t.Screen();
    EXPECT_TRUE(Has(s, "Seat1 (dealer): Ann, 5,000 chips\n")) << s;
    // The 15 seconds are the fixture's TimeoutForBet.
    EXPECT_TRUE(Has(s, "Seat3: Bob, 5,000 chips, 15 s to act, betting\n")) << s;
    EXPECT_TRUE(Has(s, "Seat2: empty [SitDown")) << s;

    bob->DoneBet = true;
    // The printed bet is the product of the two fields: 2 times 100 gives "bet 200".
    bob->LastBetAmount = 2;
    bob->LastBetUnitAmount = 100;
    t.round->SetIsBetting(false);
    const int32_t dealt[] = {11, 20, 21};
    t.game->ShowSnapshotByStages(dealt);
    s = t.Screen();
    // One "back" for each of Bob's five cards: the faces stay hidden until he has shown them.
    EXPECT_TRUE(Has(s, "Seat3: Bob, 5,000 chips, bet 200; back back back back back\n")) << s;
    EXPECT_FALSE(Has(s, "Card0: back")) << "the shoe and the flying cards print nothing\n" << s;

    for (const auto& p : {ann, bob}) {
        p->DonePlay = p->DoneSplitCard = p->DoneShowCard = true;
        // Takes 10♥ and K♣ out of the hand; the other three go to NonSelectedCards, so the five
        // cards are split with none repeated.
        p->SelectedCards = {p->FirstHandCards[1], p->FirstHandCards[2]};
        p->NonSelectedCards = {p->FirstHandCards[0], p->FirstHandCards[3], p->FirstHandCards[4]};
    }
    bob->NetWinAmount = 200;
    t.round->SetIsPlayingResult(true);
    const int32_t results[] = {30, 31, 40};
    t.game->ShowSnapshotByStages(results);
    t.game->ShowRecycleCardLayer(true);
    t.game->RecycleCardLayer->SetActive(true);
    // The time-out is set before the count-down starts. With 2 seconds already gone, 8 leaves the
    // 6 expected below, and no frame runs in between to shorten it.
    t.game->RecycleTimer->TimeoutSeconds = 8;
    t.game->RecycleTimer->StartCountDownWith(2, false, false);
    s = t.Screen();
    EXPECT_TRUE(Has(s, "Seat3: ")) << s;
    // The three cards not selected come first and the selected pair last, which differs from the
    // dealt order A♠ 10♥ K♣ 3♦ 7♠.
    EXPECT_TRUE(Has(s, "result +200; A♠ 3♦ 7♠ 10♥ K♣")) << s;
    EXPECT_TRUE(Has(s, "CloseTimer: 6 s\n")) << s;
    EXPECT_TRUE(Has(s, "[CloseCards")) << s;
}

}  // namespace
