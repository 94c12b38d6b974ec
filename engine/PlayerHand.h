#pragma once
// The hand of one seat on a table screen: the dealt-card row and the arranged show row, the pattern
// texts under them, the blackjack markers, the seat's main bet record, and the scoring of the hand by
// its game kind. DecideResult gives the ratio and the two signs that every settlement multiplies with
// the stake. The table game drives every visible change; the hand keeps no timers and sends nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/BetChip.h"
#include "cards/Card.h"
#include "cards/NiuNiuScore.h"
#include "engine/PokerUtils.h"
#include "foundation/shell/GameletType.h"
#include "platform/runtime/Component.h"
#include "platform/tween/Tween.h"

namespace platform {
class Text;
}  // namespace platform

class CardReceiver;
class IBJ21Score;
class IPaigowScore;
class PokerCard;

class PlayerHand : public platform::Cloneable<PlayerHand> {
public:
    // Makes a tween sequence registered with the table, so that the table can kill it.
    using SequenceFactory = std::function<platform::Sequence()>;
    using SplitCardCompleteAction = std::function<void(PlayerHand& hand, PokerCard& dealt, PokerCard& shown)>;

    PlayerHand();
    PlayerHand(const PlayerHand& other);  // the screen's settings and references, no round state
    ~PlayerHand() override;
    std::string TypeName() const override { return "PlayerHand"; }
    void RemapReferences(const platform::CloneMap& map) override;
    // Saves the look of the card views it was built with.
    void Awake() override;

    // ---- set up with the table screen ----
    std::vector<PokerCard*> anchorCards;     // the dealt-card slots, in deal order
    std::vector<PokerCard*> showCards;       // the arranged slots shown after play
    platform::Text* PatternText = nullptr;   // the hand's pattern (pai gow: the back hand's)
    platform::Text* PatternText2 = nullptr;  // pai gow: the front hand's pattern
    // First show slot of the two-card group.
    int32_t TwoCardStartIndex = 3;
    // When set, its card slots replace the hand's own.
    CardReceiver* cardReceiver = nullptr;
    ::GameletType GameletType = ::GameletType::NIU_NIU;
    // Blackjack markers: doubled, surrendered, the hand being played; the win or loss amount.
    platform::GameObject* DoubleLayer = nullptr;
    platform::GameObject* SurrenderLayer = nullptr;
    platform::GameObject* PointerLayer = nullptr;
    platform::Text* WinLoseText = nullptr;
    platform::GameObject* InsuranceLayer = nullptr;
    platform::Text* InsuranceText = nullptr;
    platform::GameObject* NoInsuranceLayer = nullptr;
    platform::Text* InsuranceWinLoseText = nullptr;
    // Called as each split card lands.
    SplitCardCompleteAction OnSplitCardCompleteAction;

    // ---- properties ----
    // The receiver's slots when there is one, else the hand's own.
    const std::vector<PokerCard*>& AnchorCards() const;
    const std::vector<PokerCard*>& ShowCards() const;
    bool IsLocal() const { return isLocal; }
    void SetIsLocal(bool value);
    // The cards of the first CardCount dealt slots, in slot order (new cards each time).
    CardList Cards() const;
    // Puts the cards into the dealt slots; cards beyond the slots are ignored, and a card that does
    // not name a real card shows the back.
    void SetCards(const CardList& cards);
    int32_t CardCount() const { return m_CardCount; }
    const std::optional<NiuNiuScore>& Score() const { return m_Score; }
    void SetScore(std::optional<NiuNiuScore> score) { m_Score = std::move(score); }
    // The blackjack score, refreshed from the current cards on every use.
    IBJ21Score& Bj21Score();
    // The pai gow set, as last built from a shown five-and-two split (empty after a reset).
    IPaigowScore& PaigowScore();
    const BetChip& GetBetChip() const { return betChip; }
    BetChip& GetBetChip() { return betChip; }
    bool DoneSplitCard() const { return m_DoneSplitCard; }
    // The split last shown: the group the player selected and the rest.
    const CardList& SelectedCards() const { return selectedCards; }
    const CardList& NonSelectedCards() const { return nonSelectedCards; }
    // The pai gow set's for PAIGOW, the NiuNiu score's for NIU_NIU (1 without one), 1 otherwise.
    float PayoutRatio();
    // The pattern text of the hand's kind; empty for none.
    std::string PatternString();
    bool DoubleLayerVisible() const;
    void SetDoubleLayerVisible(bool visible);
    bool SurrenderLayerVisible() const;
    void SetSurrenderLayerVisible(bool visible);
    bool PointerLayerVisible() const;
    void SetPointerLayerVisible(bool visible);
    bool WinLoseTextVisible() const;
    void SetWinLoseTextVisible(bool visible);

    // ---- operations ----
    // Once, when the table screen is made: saves the look of every card view (not with a receiver).
    void SaveLook();
    // Start of a game: every slot back to its saved look, face down and hidden; no split, no bet and
    // no score left over from the last game.
    void Reset();
    // Hides both rows, both pattern texts and all blackjack markers.
    void HideCards();
    void PlaceBet(int64_t betAmount, int64_t unitAmount);
    // Builds the hand's score for its kind. In NiuNiu a hand without a shown split is scored on the
    // best split of its current cards.
    void CheckScore();
    // Scores the shown split (NiuNiu as shown, pai gow as the set); returns the NiuNiu score.
    const std::optional<NiuNiuScore>& DecideScore();
    // This hand against the dealer's hand: the result, the ratio and the signs to multiply the stake
    // with (player's and dealer's).
    NiuNiuGameResult DecideResult(PlayerHand& dealerHand, float& payoutRatio, int64_t& playerSign,
                                  int64_t& dealerSign);
    void ShowCurrentPattern(const std::string& debugTitle, bool isHide);
    // Empty text hides the pattern.
    void ShowPatternText(const std::string& text);
    void ShowPatternText2(const std::string& text);
    // Show slot of each dealt slot (index = dealt slot): the larger group from slot 0, the two-card
    // group from TwoCardStartIndex; -1 for a card of a split (from a peer) that does not fit the show
    // row. Keeps the lists as the split last shown, the hand's other cards after the non-selected.
    std::vector<int32_t> SplitShowCards(const std::string& debugTitle, const CardList& selected,
                                        const CardList* nonSelected);
    // Every dealt card flies to its show slot at once, in duration seconds.
    void PlaySplitCardAnimation(const SequenceFactory& createSequence, const CardList& selected,
                                const CardList* nonSelected, std::function<void()> onCompletion,
                                float duration);
    // Turns cards stIdx .. stIdx + count - 1 face up (those before at once); the seconds it takes.
    float FlipShowCards(const std::string& debugTitle, const SequenceFactory& createSequence,
                        bool showPattern, int32_t stIdx, int32_t count);
    // Hands over the views of one row face down (with the markers hidden); the seconds it takes.
    float RecycleCards(std::vector<PokerCard*>& recycledCards, bool recycleAnchorCards);
    // Redraws a finished split at once.
    void DisplayShowCards(int32_t cardCountPerHand, const CardList& selected, const CardList* nonSelected);
    void DisplaySplitCards();
    void ShowDealtBackCards(const std::string& debugTitle, int32_t count);
    void DisplayAnchorCards(int32_t stIdx, int32_t count);
    std::vector<int32_t> GetShowCardIndexes() const;
    void ShowWinLose(int64_t amount);
    void ShowInsurance(int64_t amount);
    void ShowInsuranceWinLose(int64_t amount);
    void HideInsuranceLayer();
    void DumpSplitCards(const CardList&, const CardList&, const CardList&, const std::vector<int32_t>&) {}

    // What the hand shows, as a person reads it: the cards of the row on view (the show row once a
    // split is shown) and the pattern texts and win or loss amount that are shown, e.g.
    // `J♦ Q♥ K♠ 2♣ 5♠ "Niu 7" +1,200`; "(no cards)" when no card is on view.
    std::string ScreenText() const;

    // "{0}{1:N0}": "+" before an amount of 1 or more, digits grouped.
    static std::string WinLoseString(int64_t amount);

private:
    void OnSplitCardComplete(const void* key);
    void BuildPaigowScore();
    static void ShowTextIn(platform::Text* widget, const std::string& text);
    static bool MarkerVisible(const platform::GameObject* marker);
    static void SetMarkerVisible(platform::GameObject* marker, bool visible);

    bool isLocal = false;
    int32_t m_CardCount = 0;
    PokerCardValues cardValues;
    bool isSaved = false;
    std::optional<NiuNiuScore> m_Score;
    bool m_DoneSplitCard = false;
    CardList selectedCards;
    CardList nonSelectedCards;
    // Running card sequences (by their shared state): the flying dealt card and its target show slot.
    std::map<const void*, PokerCard*> m_seqAnchorCards;
    std::map<const void*, PokerCard*> m_seqShowCards;
    BetChip betChip;
    std::unique_ptr<IBJ21Score> m_Bj21Score;
    std::unique_ptr<IPaigowScore> m_PaigowScore;
};
