#pragma once
// The user's own bet panel on a table screen, shown when it is his turn to bet. It works out his bet
// limits, offers fixed choices (the minimum, the last bet, double the last bet, a quarter, a half or
// all of what may be bet) and an amount on a slider, runs its turn arc and last-seconds cues, and
// places the chosen bet through the user's player record.
//
// Amounts are 64-bit chips throughout (the units reach 10^15). What may be bet is capped so that the
// table's largest loss ratio (NiuNiu: a losing hand pays up to five times its stake) is still covered
// by the chips: no seat can end a round below zero. PlaceBet refuses anything the choices would not
// offer.
//
// The panel's graph (assets/flows/LocalBetUI.flow.json) refreshes the amounts when the panel opens
// and re-enables the choices whenever the chosen amount changes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace platform::flow {
class FlowGraph;
}  // namespace platform::flow

class AudioSource;
class GameServerBase;
class VORN_Player;

class LocalBetUI : public platform::Cloneable<LocalBetUI> {
public:
    static constexpr const char* kFlowName = "LocalBetUI";
    // Seconds before the time-out at which the last-seconds cues start.
    static constexpr int32_t kCueSeconds = 3;
    // The bet time-out when the table cannot say.
    static constexpr int32_t kDefaultTimeoutForBet = 30;

    LocalBetUI();
    LocalBetUI(const LocalBetUI& other);  // the screen's settings and references, no turn state
    ~LocalBetUI() override;

    // ---- screen objects (scene data; each may be absent) ----
    platform::Image* ArcMask = nullptr;  // filled image: the part of the turn left
    AudioSource* CountDown = nullptr;    // the last-seconds count-down sound
    platform::Button* MinBetButton = nullptr;
    platform::Button* LastBetButton = nullptr;
    platform::Button* DoubleBetButton = nullptr;
    platform::Button* Bet25Button = nullptr;
    platform::Button* Bet50Button = nullptr;
    platform::Button* Bet100Button = nullptr;
    platform::Button* CurrentBetButton = nullptr;
    platform::Slider* BetSlider = nullptr;  // from GetMarkMin to GetMarkMax
    // The chosen amount as digits: a float slider cannot name every amount up to 10^15.
    platform::InputField* BetAmountInput = nullptr;

    // ---- state ----
    bool isUpdateArc = false;
    bool isBetted = false;
    int64_t playerRealAmount = 0;
    int64_t playerChipsAmount = 0;
    int64_t playerLastBet = 0;
    int64_t playerMinBet = 0;
    int64_t playerMaxBet = 0;
    float timeoutForBet = 0;
    int64_t minBetAmount = 0;
    int64_t maxBetAmount = 0;
    int64_t currentBet = 0;
    int64_t unitAmount = 1;
    GameServerBase* GameServer = nullptr;
    std::shared_ptr<VORN_Player> localPlayer;
    int32_t betTarget = 0;

    // ---- showing ----
    void Show(bool isShow);
    virtual void Reset();
    bool IsShown() const;
    void OnCancel();

    // ---- amounts ----
    // Reads the user's chips and limits; the graph calls it when the panel opens.
    virtual void RefreshPlayerAmount();
    virtual std::shared_ptr<VORN_Player> GetLocalPlayer();
    // The limits for that many chips: the table's minimum and its maximum lowered to the chips; the
    // result is the chip unit of the minimum. 0 with both limits 0 without a table.
    virtual int64_t GetPlayerBetLimit(int64_t realAmount, int64_t& minBet, int64_t& maxBet);
    virtual int32_t GetTimeoutForBet();
    float GetTimeoutSeconds() const { return timeoutForBet; }
    virtual int64_t GetMinBet() const;
    virtual int64_t GetMaxBet() const;
    // What a losing stake of 1 can cost at this table, at most.
    virtual float LargestLossRatio() const;
    // The most that may be bet: the chips, the maximum and what the chips cover at the largest loss
    // ratio, whichever is least.
    int64_t BetCap() const;
    int64_t GetLocalPlayerChipsAmount() const { return playerChipsAmount; }
    int64_t GetLocalPlayerLastBet() const { return playerLastBet; }
    // Bet_Max when the choices stop below the chips, else ALL_IN.
    std::string GetAllBetButtonText() const;
    std::string GetUnitString() const;
    int64_t UnitAmount() const { return unitAmount; }
    void UnitAmount(int64_t value) { unitAmount = value; }

    bool IsVaildBet(int64_t bet) const;
    int64_t GetCurrentBet();
    bool IsCurrentBetAvail();
    void SetCurrentBetBySlider(float value);
    // The amount typed or chosen directly (the slider holds a float, which cannot name every chip).
    void SetCurrentBet(int64_t value);
    // Digits (group commas allowed) as the chosen amount; false, with nothing changed, for other text.
    bool SetCurrentBetByText(const std::string& text);

    int64_t Get25Bet() const;
    int64_t Get50Bet() const;
    int64_t Get75Bet() const;
    int64_t Get100Bet() const;
    int64_t GetLastBet() const;  // the last bet, or the minimum when there is none
    bool Is25BetAvail() const { return IsVaildBet(Get25Bet()); }
    bool Is50BetAvail() const { return IsVaildBet(Get50Bet()); }
    bool Is75BetAvail() const { return IsVaildBet(Get75Bet()); }
    bool Is100BetAvail() const { return IsVaildBet(Get100Bet()); }
    bool IsMinBetAvail() const { return IsVaildBet(GetMinBet()); }
    bool IsLastBetAvail() const { return IsVaildBet(playerLastBet); }
    bool IsDoubleBetAvail() const { return IsVaildBet(DoubleLastBet()); }

    int64_t GetMarkMin() const { return GetMinBet(); }
    int64_t GetMark25() const;
    int64_t GetMark50() const;
    int64_t GetMark75() const;
    int64_t GetMarkMax() const { return BetCap(); }

    // ---- bet actions (buttons) ----
    void BetCurrent();
    void BetLast();
    void BetLastDouble();
    void BetMin();
    void Bet25Percent();
    void Bet50Percent();
    void Bet100Percent();
    // Places betAmount × unitAmount chips; false (nothing changes) for an amount the choices would
    // not offer or that the player record refuses.
    virtual bool PlaceBet(int64_t betAmount, int64_t unitAmount);

    // ---- cues ----
    void PlaySound();
    void StopSound();
    float Arc() const;

    // ---- steps of the panel's graph ----
    // Captions, enabled choices and the slider's range from the amounts.
    void RefreshChoices();

    // The panel as a person reads it: `chips 1,000, bet 100 to 1,000, 27 s to bet`.
    std::string ScreenText() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "LocalBetUI"; }

    // The largest stake whose loss at `ratio` the chips still cover.
    static int64_t CoveredStake(int64_t chips, float ratio);

private:
    int64_t DoubleLastBet() const;
    void SendFlowEvent(const char* name);
    void StopArc();
    void Vibrate();

    std::unique_ptr<platform::flow::FlowGraph> m_fsm;
    // Counts the turns shown, so that a late cue of an earlier turn does nothing.
    uint32_t m_turn = 0;
};
