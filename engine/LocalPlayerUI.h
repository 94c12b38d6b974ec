#pragma once
// The user's own card panel on a table screen, shown when he must arrange his cards (NiuNiu: pick the
// two-card or three-card group; pai gow: set the front hand). It shows his cards, lets him select them
// (a selected card is raised), shows the pattern of the selection, offers a hint (the best split) and
// sends the play through his player record.
//
// Pai gow goes through the hand view's pai gow score (HandScoreFactory), so the panel knows no pai
// gow rule of its own. The panel's graph (assets/flows/LocalPlayerUI.flow.json) redraws the pattern
// and the play button whenever the selection changes while the user arranges his cards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "foundation/shell/GameletType.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace platform::flow {
class FlowGraph;
}  // namespace platform::flow

class AudioSource;
class GameServerBase;
class PokerCard;
class VORN_Player;

class LocalPlayerUI : public platform::Cloneable<LocalPlayerUI> {
public:
    static constexpr const char* kFlowName = "LocalPlayerUI";
    static constexpr int32_t kCueSeconds = 3;

    LocalPlayerUI();
    LocalPlayerUI(const LocalPlayerUI& other);  // the screen's settings and references, no cards
    ~LocalPlayerUI() override;

    // ---- screen objects (scene data) ----
    std::vector<platform::Image*> HintImages;  // one marker per card slot (each may be absent)
    std::vector<PokerCard*> PokerCards;        // the card slots
    platform::Button* HintButton = nullptr;
    platform::Button* PlayButton = nullptr;
    platform::Text* PatternText = nullptr;         // the selection's pattern (pai gow: the back hand)
    platform::Text* TwoCardPatternText = nullptr;  // pai gow: the front hand's pattern
    AudioSource* CountDown = nullptr;
    GameServerBase* GameServer = nullptr;
    ::GameletType GameletType = ::GameletType::NIU_NIU;

    // ---- state ----
    std::vector<bool> IsHintCard;
    std::vector<bool> CardSelected;
    bool isHintShown = false;
    bool isCardsPlayed = false;

    const CardList& CurrentCards() const { return m_CurrentCards; }
    void CurrentCards(const CardList& cards);  // copies the cards

    // ---- operations ----
    // Start of a game: the panel, its buttons, hints and patterns hidden; every card slot cleared.
    void Reset();
    // The cards with the hint of the game kind.
    void ShowCards(const CardList& cards);
    void ShowCards(const CardList& cards, const std::vector<int32_t>& hintIndexes);
    // The cards without hints, with the same buttons and cues.
    void ShowBJ21PlayUI(const CardList& cards);
    void DispatchCard(int32_t index, const CardPtr& card);
    void ToggleCards(int32_t cardIndex);
    // Takes the selection from the raised cards.
    void CheckSelectedPokerCards();
    void ToggleHint();
    void HideHints();
    void ShowCurrentPattern();
    void CheckPlayButton();
    void GetSelectedCards(CardList& selected, CardList& nonSelected) const;
    int32_t GetSelectedCardCount() const;
    void PlayCard();
    void ShowPatternText(const std::string& text);
    void ShowPatternText2(const std::string& text);
    void StopSound();
    bool IsShown() const;

    // The local player record the play goes to.
    virtual std::shared_ptr<VORN_Player> GetLocalPlayer();
    // The table's play-card time-out in whole seconds.
    int32_t GetTimeoutForPlayCard() const;

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "LocalPlayerUI"; }

private:
    // Kinds whose cards are shown without groups, hints or patterns.
    bool IsWithoutGroups() const;
    void SendFlowEvent(const char* name);
    void TurnCues(int32_t timeout);
    void Vibrate();
    static void Show(platform::Component* widget, bool on);

    CardList m_CurrentCards;
    std::unique_ptr<platform::flow::FlowGraph> m_fsm;
    uint32_t m_turn = 0;
};
