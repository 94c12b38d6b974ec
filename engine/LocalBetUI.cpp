/*
 * Runs the local player's betting panel, from the start of a turn to the stake handed to the
 * player record. Show(true) starts a new turn and sends an event to a flow graph, which can call
 * back two steps: one takes a snapshot of chips and table limits, the other redraws the buttons,
 * slider and text field from it. Slider and text input land in currentBet and send the graph
 * another event. The bet actions all go through PlaceBet, which checks the amount against that
 * snapshot, closes the panel and books the bet. Update meanwhile drains the countdown arc.
 */
#include "engine/LocalBetUI.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>

#include "cards/NiuNiuScore.h"
#include "engine/GameServerBase.h"
#include "engine/RoundRules.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_Player.h"

namespace {

// Events of the panel's graph.
constexpr const char* kShow = "SHOW";
constexpr const char* kAmountChanged = "AMOUNT_CHANGED";
constexpr const char* kHide = "HIDE";

// Writes to the first direct child that has a Text and stops there; deeper children are not
// searched, and a button without such a child is left as it is.
void SetCaption(platform::Button* button, const std::string& text) {
    if (!button) return;
    for (const auto& c : button->gameObject()->children())
        if (auto* t = c->GetComponent<platform::Text>()) {
            t->text = text;
            return;
        }
}

void Enable(platform::Button* button, bool on) {
    if (button) button->interactable = on;
}

std::string WithAmount(const std::string& label, int64_t amount) {
    return label + " " + GameUtils::FormatGrouped(amount);
}

}  // namespace

LocalBetUI::LocalBetUI() = default;

// Copies the wired references and the bet target. The graph, the turn counter and the amounts of
// the running turn are left out, so a clone gets its own graph in Awake.
LocalBetUI::LocalBetUI(const LocalBetUI& o)
    : platform::Cloneable<LocalBetUI>(o),
      ArcMask(o.ArcMask),
      CountDown(o.CountDown),
      MinBetButton(o.MinBetButton),
      LastBetButton(o.LastBetButton),
      DoubleBetButton(o.DoubleBetButton),
      Bet25Button(o.Bet25Button),
      Bet50Button(o.Bet50Button),
      Bet100Button(o.Bet100Button),
      CurrentBetButton(o.CurrentBetButton),
      BetSlider(o.BetSlider),
      BetAmountInput(o.BetAmountInput),
      GameServer(o.GameServer),
      betTarget(o.betTarget) {}

LocalBetUI::~LocalBetUI() = default;

// Covers the same pointers the copy constructor takes over; betTarget is a plain value and needs
// no remapping. A reference added there belongs here as well.
void LocalBetUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(ArcMask);
    map.RemapInPlace(CountDown);
    map.RemapInPlace(MinBetButton);
    map.RemapInPlace(LastBetButton);
    map.RemapInPlace(DoubleBetButton);
    map.RemapInPlace(Bet25Button);
    map.RemapInPlace(Bet50Button);
    map.RemapInPlace(Bet100Button);
    map.RemapInPlace(CurrentBetButton);
    map.RemapInPlace(BetSlider);
    map.RemapInPlace(BetAmountInput);
    map.RemapInPlace(GameServer);
}

void LocalBetUI::Awake() {
    platform::flow::FlowSteps steps{
        {"RefreshPlayerAmount", [this] { RefreshPlayerAmount(); }},
        {"RefreshChoices", [this] { RefreshChoices(); }},
    };
    platform::Player& p = player();
    m_fsm = std::make_unique<platform::flow::FlowGraph>(
        platform::flow::FlowDefinition::FromAssets(p.AssetsFolder(), kFlowName), std::move(steps),
        [&p] { return p.UnscaledTimeExact(); });
    m_fsm->Start();
    if (BetSlider) BetSlider->onValueChanged.AddListener([this](float v) { SetCurrentBetBySlider(v); });
    if (BetAmountInput)
        BetAmountInput->onEndEdit.AddListener([this](const std::string& text) {
            if (!SetCurrentBetByText(text)) RefreshChoices();  // back to the amount chosen
        });
}

void LocalBetUI::OnDestroy() {
    if (m_fsm) m_fsm->Stop();
}

// Events sent before Awake has built the graph are dropped silently.
void LocalBetUI::SendFlowEvent(const char* name) {
    if (m_fsm) m_fsm->SendEvent(name);
}

// ---- showing ----

void LocalBetUI::Show(bool isShow) {
    if (!isShow) {
        gameObject()->SetActive(false);
        StopArc();
        SendFlowEvent(kHide);
        return;
    }
    gameObject()->SetActive(true);
    isBetted = false;
    // Each showing gets its own number, so a cue queued for an earlier one can tell it is stale.
    // If turn 3 was bet and turn 4 opens before its cue fires, isBetted is false again, but 3
    // differs from 4 and the cue returns.
    const uint32_t turn = ++m_turn;
    SendFlowEvent(kShow);
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (config && config->VibrateMyTurn) Vibrate();
    const int32_t t = GetTimeoutForBet();
    // A timeout shorter than the cue's lead queues no cue, since its delay would be negative. The
    // queued call holds a weak reference because the panel may be destroyed before it runs.
    if (t - kCueSeconds >= 0) {
        Loom::QueueOnMainThread(
            [self = platform::Weak<LocalBetUI>(this), turn] {
                LocalBetUI* ui = self.get();
                if (!ui || ui->m_turn != turn || ui->isBetted) return;
                VORN_ConfigController* c = VORN_ConfigController::Instance();
                if (c && c->VibrateLastSeconds) ui->Vibrate();
            },
            static_cast<float>(t - kCueSeconds));
    }
    PlaySound();
}

void LocalBetUI::Reset() {
    Show(false);
}

bool LocalBetUI::IsShown() const {
    return gameObject()->activeSelf();
}

void LocalBetUI::OnCancel() {
    try {
        // Show(false) does not touch the countdown sound, so it is stopped separately here, as in
        // PlaceBet.
        StopSound();
        Show(false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnCancel");
    }
}

void LocalBetUI::Vibrate() {
    if (VORN_NativePlugController* plug = VORN_NativePlugController::Instance())
        plug->Vibrate();
    else
        player().Device().Vibrate();
}

// ---- amounts ----

std::shared_ptr<VORN_Player> LocalBetUI::GetLocalPlayer() {
    return GameServer ? GameServer->GetLocalPlayer() : nullptr;
}

// Both limits are zeroed first, so without a server no bet passes. With a table of 100 to 5,000
// and 60 chips the result is a minimum of 100 and a maximum of 60, a range that holds no valid
// bet.
int64_t LocalBetUI::GetPlayerBetLimit(int64_t realAmount, int64_t& minBet, int64_t& maxBet) {
    minBet = 0;
    maxBet = 0;
    if (!GameServer) return 0;
    // The minimum stays the table's: chips below it allow no bet rather than a smaller one.
    minBet = GameServer->GetMinBet();
    maxBet = std::min(GameServer->GetMaxBet(), realAmount);
    return GameUtils::DecideUnitAmount(minBet);
}

int32_t LocalBetUI::GetTimeoutForBet() {
    return GameServer ? GameServer->GetTimeoutForBet() : kDefaultTimeoutForBet;
}

// Takes the snapshot that the amounts, checks and captions work from. Chips won or lost afterwards
// do not count until this step runs again.
void LocalBetUI::RefreshPlayerAmount() {
    try {
        localPlayer = GetLocalPlayer();
        playerRealAmount = localPlayer ? std::max<int64_t>(localPlayer->ChipAmount, 0) : 0;
        GetPlayerBetLimit(playerRealAmount, minBetAmount, maxBetAmount);
        // The chip unit returned above is not used: with a unit of 1 the amounts are plain chips,
        // and PlaceBet's product equals the number on the button.
        unitAmount = 1;
        playerMinBet = minBetAmount;
        playerMaxBet = maxBetAmount;
        playerChipsAmount = playerRealAmount;
        const int64_t last = localPlayer ? std::max<int64_t>(localPlayer->LastBet, 0) : 0;
        // A last bet of 500 with 300 chips left is offered as 300; whether that may be placed is
        // decided later by IsVaildBet.
        playerLastBet = std::min(last, playerChipsAmount) / unitAmount;
        if (ArcMask) {
            isUpdateArc = true;
            ArcMask->fillAmount = 1;
            ArcMask->gameObject()->SetActive(true);
        }
        timeoutForBet = static_cast<float>(GetTimeoutForBet());
        // Zero means nothing chosen yet; GetCurrentBet then proposes the last bet.
        currentBet = 0;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RefreshPlayerAmount");
    }
}

int64_t LocalBetUI::GetMinBet() const {
    return playerMinBet > 0 ? playerMinBet : minBetAmount;
}

int64_t LocalBetUI::GetMaxBet() const {
    return playerMaxBet;
}

// The largest multiple of the stake one lost hand can cost, which BetCap needs so that the player
// can pay the worst outcome.
float LocalBetUI::LargestLossRatio() const {
    switch (GameServer ? GameServer->GetGameletType() : GameletType::NONE) {
        case GameletType::BJ21:
        case GameletType::SP21:
        case GameletType::PT21:
        case GameletType::TEXAS_HOLDEM:
        case GameletType::BACCARAT:
        case GameletType::PAIGOW:
            // A lost hand costs its stake; doubling and splitting take their own stake first.
            return 1.0f;
        default: {
            // NiuNiu, and every table whose game is NiuNiu's: the dealer's hand sets the ratio.
            float most = 1.0f;
            // Any pattern may turn up in the dealer's hand, so the highest ratio of the whole
            // range counts. Starting from 1 keeps the result from dropping below the stake itself.
            for (int32_t p = NIU_PATTERN_NONE; p <= NIU_PATTERN_ULTIMATE_NIUNIU; ++p)
                most = std::max(most, NiuNiuScore::GetPayoutRatio(static_cast<NiuNiuPattern>(p)));
            return most;
        }
    }
}

int64_t LocalBetUI::CoveredStake(int64_t chips, float ratio) {
    return RoundRules::CoveredStakeCap(chips, ratio);
}

// The tightest of three bounds: the chips held, the table's maximum and the stake whose largest
// loss the chips still cover. The percentage bets are shares of this cap, not of the chips.
int64_t LocalBetUI::BetCap() const {
    const int64_t cap = std::min(playerChipsAmount, GetMaxBet());
    return std::min(cap, CoveredStake(playerChipsAmount, LargestLossRatio()));
}

// All-in is shown just when the cap reaches every chip held: 1,000 chips with a cap of 600 give
// the maximum-bet text instead.
std::string LocalBetUI::GetAllBetButtonText() const {
    return BetCap() < playerRealAmount ? ScriptLocalization::Bet_Max() : ScriptLocalization::ALL_IN();
}

std::string LocalBetUI::GetUnitString() const {
    return GameUtils::GetUnitString(unitAmount);
}

// The test against 1 matters when the minimum is 0, where a zero bet would otherwise pass. If the
// cap lies below the minimum, no amount is valid.
bool LocalBetUI::IsVaildBet(int64_t bet) const {
    return bet >= 1 && bet >= GetMinBet() && bet <= BetCap() && bet <= playerChipsAmount;
}

// Not a plain getter: the clipped amount is stored back. A choice of 900 under a cap of 600
// becomes 600 and stays so. Amounts below the minimum are not raised, so callers still have to
// check IsVaildBet.
int64_t LocalBetUI::GetCurrentBet() {
    int64_t bet = currentBet;
    if (bet <= 0) bet = GetLastBet();
    bet = std::min(bet, playerChipsAmount);
    bet = std::min(bet, BetCap());
    currentBet = bet;
    return bet;
}

bool LocalBetUI::IsCurrentBetAvail() {
    return IsVaildBet(GetCurrentBet());
}

// The largest int64_t rounds up to 2^63 as a float, so the upper comparison catches exactly the
// values whose conversion to int64_t would be undefined.
void LocalBetUI::SetCurrentBetBySlider(float value) {
    // A slider past the range of chips (or not a number) counts as its end.
    if (!(value > 0))
        currentBet = 0;
    else if (value >= static_cast<float>(std::numeric_limits<int64_t>::max()))
        currentBet = std::numeric_limits<int64_t>::max();
    else
        currentBet = static_cast<int64_t>(value);
    SendFlowEvent(kAmountChanged);
}

// No upper limit is applied here; GetCurrentBet clips the amount when it is next read. A negative
// value becomes 0 and so counts as no choice.
void LocalBetUI::SetCurrentBet(int64_t value) {
    currentBet = std::max<int64_t>(value, 0);
    SendFlowEvent(kAmountChanged);
}

// Commas and spaces are skipped, so "1,250" reads as 1250. A sign, a decimal point, an empty text
// or a number too large for int64_t returns false and leaves currentBet unchanged.
bool LocalBetUI::SetCurrentBetByText(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == ',' || c == ' ') continue;
        if (c < '0' || c > '9') return false;
        digits += c;
    }
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return false;
    SetCurrentBet(value);
    return true;
}

int64_t LocalBetUI::Get25Bet() const {
    return BetCap() / 4;
}

int64_t LocalBetUI::Get50Bet() const {
    return BetCap() / 2;
}

int64_t LocalBetUI::Get75Bet() const {
    // cap ≤ 10^18 or so in practice; divide first so that no chip count can overflow.
    const int64_t cap = BetCap();
    // The remainder is scaled separately so that little is lost to rounding: a cap of 1,003 gives
    // 250 * 3 = 750 plus 3 * 3 / 4 = 2, so 752.
    return cap / 4 * 3 + cap % 4 * 3 / 4;
}

int64_t LocalBetUI::Get100Bet() const {
    return BetCap();
}

int64_t LocalBetUI::GetLastBet() const {
    return playerLastBet > 0 ? playerLastBet : GetMinBet();
}

// Stops at the largest int64_t instead of overflowing. Without a last bet the result is 0, which
// PlaceBet refuses.
int64_t LocalBetUI::DoubleLastBet() const {
    return playerLastBet > std::numeric_limits<int64_t>::max() / 2 ? std::numeric_limits<int64_t>::max()
                                                                   : playerLastBet * 2;
}

int64_t LocalBetUI::GetMark25() const {
    const int64_t span = BetCap() + GetMinBet();
    return span / 4;
}

int64_t LocalBetUI::GetMark50() const {
    return (BetCap() + GetMinBet()) / 2;
}

int64_t LocalBetUI::GetMark75() const {
    const int64_t span = BetCap() + GetMinBet();
    return span / 4 * 3 + span % 4 * 3 / 4;
}

// ---- bet actions ----

void LocalBetUI::BetCurrent() {
    // Uses the stored amount as it stands, relying on RefreshChoices to have filled it through
    // GetCurrentBet.
    PlaceBet(currentBet, unitAmount);
}

void LocalBetUI::BetLast() {
    PlaceBet(GetLastBet(), unitAmount);
}

void LocalBetUI::BetLastDouble() {
    PlaceBet(DoubleLastBet(), unitAmount);
}

void LocalBetUI::BetMin() {
    PlaceBet(GetMinBet(), unitAmount);
}

void LocalBetUI::Bet25Percent() {
    PlaceBet(Get25Bet(), unitAmount);
}

void LocalBetUI::Bet50Percent() {
    PlaceBet(Get50Bet(), unitAmount);
}

void LocalBetUI::Bet100Percent() {
    PlaceBet(Get100Bet(), unitAmount);
}

bool LocalBetUI::PlaceBet(int64_t betAmount, int64_t unit) {
    try {
        // Dividing the limit by the unit tests for overflow before the product is formed in the
        // next check.
        if (betAmount < 1 || unit < 1 || betAmount > std::numeric_limits<int64_t>::max() / unit) return false;
        if (!IsVaildBet(betAmount * unit)) return false;
        // The local copy keeps the player record alive to the end of the call, even if a graph
        // step run while hiding replaces localPlayer.
        std::shared_ptr<VORN_Player> p = localPlayer;
        if (!p) return false;
        StopSound();
        // Set before the record answers, which also silences the pending last-seconds cue. If the
        // record then refuses the bet, the panel is already closed.
        isBetted = true;
        Show(false);
        return p->PlaceBet(betAmount, unit, betTarget, false, "LocalBetUI");
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlaceBet");
        return false;
    }
}

// ---- cues ----

void LocalBetUI::PlaySound() {
    VORN_SoundBase* sound = VORN_SoundBase::Instance();
    if (sound && CountDown)
        sound->PlayAudioSource(CountDown, static_cast<float>(GetTimeoutForBet() - kCueSeconds), false);
}

void LocalBetUI::StopSound() {
    VORN_SoundBase* sound = VORN_SoundBase::Instance();
    if (sound && CountDown) sound->StopAudioSource(CountDown);
}

float LocalBetUI::Arc() const {
    return ArcMask ? ArcMask->fillAmount : 0;
}

void LocalBetUI::StopArc() {
    isUpdateArc = false;
    if (ArcMask) ArcMask->gameObject()->SetActive(false);
}

void LocalBetUI::Update() {
    if (!isUpdateArc || !ArcMask) return;
    try {
        // The fill is the share of time left, so a frame of 0.05 s in a 20 s timeout takes off
        // 0.0025. A timeout of 0 empties the arc at once.
        const float left = timeoutForBet > 0 ? ArcMask->fillAmount - player().DeltaTime() / timeoutForBet : 0;
        ArcMask->fillAmount = std::max(left, 0.0f);
        // Running out of time just hides the arc; no bet is placed and the panel is not closed
        // here.
        if (!(ArcMask->fillAmount > 0)) StopArc();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LocalBetUI-Update");
    }
}

// ---- graph steps ----

void LocalBetUI::RefreshChoices() {
    SetCaption(MinBetButton, WithAmount(ScriptLocalization::UI_BET_MIN(), GetMinBet()));
    Enable(MinBetButton, IsMinBetAvail());
    SetCaption(LastBetButton, WithAmount(ScriptLocalization::UI_BET_LAST(), GetLastBet()));
    Enable(LastBetButton, IsVaildBet(GetLastBet()));
    SetCaption(DoubleBetButton, WithAmount(ScriptLocalization::UI_BET_DOUBLE(), DoubleLastBet()));
    Enable(DoubleBetButton, IsDoubleBetAvail());
    SetCaption(Bet25Button, WithAmount(ScriptLocalization::UI_BET_QUARTER(), Get25Bet()));
    Enable(Bet25Button, Is25BetAvail());
    SetCaption(Bet50Button, WithAmount(ScriptLocalization::UI_BET_HALF(), Get50Bet()));
    Enable(Bet50Button, Is50BetAvail());
    SetCaption(Bet100Button, WithAmount(GetAllBetButtonText(), Get100Bet()));
    Enable(Bet100Button, Is100BetAvail());
    // This call also settles currentBet to the clipped amount that BetCurrent will place.
    const int64_t current = GetCurrentBet();
    SetCaption(CurrentBetButton, WithAmount(ScriptLocalization::UI_BET(), current));
    Enable(CurrentBetButton, IsVaildBet(current));
    if (BetSlider) {
        BetSlider->wholeNumbers = true;
        BetSlider->minValue = static_cast<float>(GetMarkMin());
        // When the upper mark falls below the lower one, the range shrinks to a single point
        // instead of turning inside out.
        BetSlider->maxValue = static_cast<float>(std::max(GetMarkMax(), GetMarkMin()));
        // Notifying would send the value back through the slider listener and its float:
        // 16,777,217 chips would return as 16,777,216, and the graph would get another change
        // event.
        BetSlider->SetValueWithoutNotify(static_cast<float>(current));
    }
    if (BetAmountInput) BetAmountInput->SetTextWithoutNotify(std::to_string(current));
}

std::string LocalBetUI::ScreenText() const {
    std::string s = "chips " + GameUtils::FormatGrouped(playerChipsAmount);
    if (BetCap() >= GetMinBet() && BetCap() >= 1)
        s += ", bet " + GameUtils::FormatGrouped(GetMinBet()) + " to " + GameUtils::FormatGrouped(BetCap());
    else
        s += ", no bet possible";
    // Rounded up, so 5.2 seconds read as 6 and 0 is not shown while time remains.
    if (isUpdateArc && timeoutForBet > 0)
        s += ", " + std::to_string(static_cast<int64_t>(std::ceil(Arc() * timeoutForBet))) + " s to bet";
    return s;
}
