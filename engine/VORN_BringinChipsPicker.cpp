/*
 * Runs a modal dialog whose values are held twice: in pickerValue with 64-bit amounts, and in the
 * flow graph with floats. Awake builds and starts the graph, BeforeOpen limits the caller's value
 * and copies it in, and the buttons change the amount through SetAmount. OnSave lets the graph
 * react, reads its variables back and confirms. Update lowers m_remaining, the running count-down,
 * and cancels at zero. After Awake each use of the graph is guarded, so the dialog also works
 * without one.
 */
#include "engine/VORN_BringinChipsPicker.h"

#include <algorithm>
#include <cmath>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

VORN_BringinChipsPicker::VORN_BringinChipsPicker() = default;
VORN_BringinChipsPicker::~VORN_BringinChipsPicker() = default;

// Each dialog opened from the template loads a graph of its own on Awake.
VORN_BringinChipsPicker::VORN_BringinChipsPicker(const VORN_BringinChipsPicker& o)
    : Cloneable(o),
      IBackKeyTarget(o),
      AmountText(o.AmountText),
      RangeText(o.RangeText),
      CountDownText(o.CountDownText),
      RefillEachRoundToggle(o.RefillEachRoundToggle),
      RefillOnZeroToggle(o.RefillOnZeroToggle),
      pickerValue(o.pickerValue),
      m_remaining(o.m_remaining) {}

void VORN_BringinChipsPicker::Awake() {
    platform::Player& p = player();
    // The graph runs these steps by name. Both capture this object, so the graph must not outlive
    // it while running; OnDestroy stops it.
    platform::flow::FlowSteps steps{
        {"ShowValues", [this] { ShowValues(); }},
        {"TimeOut", [this] { Cancel(); }},
    };
    // The graph's clock is unscaled time, the same base as the count-down in Update.
    fsm = std::make_shared<platform::flow::FlowGraph>(
        platform::flow::FlowDefinition::FromAssets(p.AssetsFolder(), kFlowName), std::move(steps),
        [&p] { return p.UnscaledTimeExact(); });
    fsm->Start();
}

void VORN_BringinChipsPicker::OnDestroy() {
    if (fsm) fsm->Stop();
}

// The range checks come before the cast, because converting a float that int64_t cannot hold is
// undefined. With limits 100 and 1000, 250.9 gives 250 and 5000 gives 1000. The final clamp is
// needed because the limits round as floats: with lo 16777217, the value 16777216 passes the first
// check and is then raised to lo.
int64_t VORN_BringinChipsPicker::AmountFromFloat(float value, int64_t lo, int64_t hi) {
    if (hi < lo) hi = lo;
    if (!(value >= static_cast<float>(lo))) return lo;  // also NaN
    if (value >= static_cast<float>(hi)) return hi;
    // Strictly between two 64-bit amounts, so the truncation is defined.
    return std::clamp(static_cast<int64_t>(value), lo, hi);
}

void VORN_BringinChipsPicker::BeforeOpen(const VORN_BringInChips& value) {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PushBackTarget(this);
    pickerValue = value;
    m_remaining = std::max(0.0f, value.CountDownSeconds);
    // std::clamp needs its lower limit not above the upper one. If the minimum is 500 and the
    // maximum 200, both limits become 200 and so does the amount.
    const int64_t lo = std::min(pickerValue.MinAmount, pickerValue.MaxAmount);
    pickerValue.CurrentAmount = std::clamp(pickerValue.CurrentAmount, lo, pickerValue.MaxAmount);
    if (RefillEachRoundToggle) RefillEachRoundToggle->SetIsOnWithoutNotify(pickerValue.AutoRefillEachRound);
    if (RefillOnZeroToggle) RefillOnZeroToggle->SetIsOnWithoutNotify(pickerValue.AutoRefillOnZero);
    // The variables go in before the event, so the graph reacts to this opening's values and not
    // to earlier ones.
    WriteVariables();
    if (fsm) fsm->SendEvent(EVENT_GET_INIT_VALUES);
    // Called directly as well, so the texts are filled even without a graph.
    ShowValues();
}

void VORN_BringinChipsPicker::BeforeClose() {
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->PopBackTarget(this);
}

void VORN_BringinChipsPicker::WriteVariables() {
    if (!fsm) return;
    fsm->SetFloat(VAR_COUNT_DOWN_SECONDS, pickerValue.CountDownSeconds);
    fsm->SetFloat(VAR_MIN_AMOUNT, static_cast<float>(pickerValue.MinAmount));
    fsm->SetFloat(VAR_MAX_AMOUNT, static_cast<float>(pickerValue.MaxAmount));
    fsm->SetFloat(VAR_CURRENT_AMOUNT, static_cast<float>(pickerValue.CurrentAmount));
    fsm->SetFloat(VAR_OWN_AMOUNT, static_cast<float>(pickerValue.OwnAmount));
    fsm->SetBool(VAR_AUTOREFILL_EACHROUND, pickerValue.AutoRefillEachRound);
    fsm->SetBool(VAR_AUTOREFILL_ONZERO, pickerValue.AutoRefillOnZero);
}

// The amount is compared with the same float cast that wrote it, to tell a real change from
// rounding. 16777217 is held as 16777216, which matches its own cast, so the exact amount stays. A
// variable the graph does not return leaves its field as it was.
void VORN_BringinChipsPicker::ReadVariables() {
    if (!fsm) return;
    // The limits and the balance are the caller's, not the dialog's answer: only the amount, the
    // flags and the seconds come back.
    // A NaN is no amount at all: the one chosen here stays.
    if (auto v = fsm->GetFloat(VAR_CURRENT_AMOUNT);
        v && !std::isnan(*v) && *v != static_cast<float>(pickerValue.CurrentAmount)) {
        const int64_t lo = std::min(pickerValue.MinAmount, pickerValue.MaxAmount);
        pickerValue.CurrentAmount = AmountFromFloat(*v, lo, pickerValue.MaxAmount);
    }
    // Update writes the seconds left into this variable, so the confirmed value carries the
    // remaining time unless the graph changed it.
    if (auto v = fsm->GetFloat(VAR_COUNT_DOWN_SECONDS); v && std::isfinite(*v))
        pickerValue.CountDownSeconds = *v;
    if (auto v = fsm->GetBool(VAR_AUTOREFILL_EACHROUND)) pickerValue.AutoRefillEachRound = *v;
    if (auto v = fsm->GetBool(VAR_AUTOREFILL_ONZERO)) pickerValue.AutoRefillOnZero = *v;
}

// A range of 100 to 1000 gives a step of 90. For 10 to 15 the division gives 0, which is raised to
// 1 so that the buttons still move the amount.
int64_t VORN_BringinChipsPicker::Step() const {
    return std::max<int64_t>(1, (pickerValue.MaxAmount - pickerValue.MinAmount) / 10);
}

// The buttons' one way to change the amount: it limits the value, copies it to the graph and
// redraws, so OnLess may pass an amount below the minimum.
void VORN_BringinChipsPicker::SetAmount(int64_t amount) {
    // Whatever the buttons ask, the amount stays within the limits the dialog was opened with.
    const int64_t lo = std::min(pickerValue.MinAmount, pickerValue.MaxAmount);
    pickerValue.CurrentAmount = std::clamp(amount, lo, pickerValue.MaxAmount);
    if (fsm) fsm->SetFloat(VAR_CURRENT_AMOUNT, static_cast<float>(pickerValue.CurrentAmount));
    ShowValues();
}

void VORN_BringinChipsPicker::ShowValues() {
    if (AmountText) AmountText->text = GameUtils::FormatGrouped(pickerValue.CurrentAmount);
    if (RangeText)
        RangeText->text = GameUtils::FormatGrouped(pickerValue.MinAmount) + " ~ " +
                          GameUtils::FormatGrouped(pickerValue.MaxAmount);
    // Rounded up, so 0.2 seconds left still shows as 1.
    if (CountDownText) CountDownText->text = std::to_string(static_cast<int>(std::ceil(m_remaining)));
}

void VORN_BringinChipsPicker::OnLess() {
    SetAmount(pickerValue.CurrentAmount - Step());
}

void VORN_BringinChipsPicker::OnMore() {
    // Saturating: a range near the 64-bit limit must not wrap.
    const int64_t step = Step();
    // With limits 100 and 1000 the step is 90, so an amount of 950 is above 910 and goes straight
    // to 1000.
    SetAmount(pickerValue.CurrentAmount > pickerValue.MaxAmount - step ? pickerValue.MaxAmount
                                                                       : pickerValue.CurrentAmount + step);
}

void VORN_BringinChipsPicker::OnMin() {
    SetAmount(pickerValue.MinAmount);
}

void VORN_BringinChipsPicker::OnMax() {
    SetAmount(pickerValue.MaxAmount);
}

void VORN_BringinChipsPicker::OnSave() {
    if (!IsOpen()) return;
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (fsm) {
        // The toggles must reach the graph before the event and the read-back, or ReadVariables
        // would return the flags written at opening.
        fsm->SetBool(VAR_AUTOREFILL_EACHROUND,
                     RefillEachRoundToggle ? RefillEachRoundToggle->isOn() : pickerValue.AutoRefillEachRound);
        fsm->SetBool(VAR_AUTOREFILL_ONZERO,
                     RefillOnZeroToggle ? RefillOnZeroToggle->isOn() : pickerValue.AutoRefillOnZero);
        fsm->SendEvent(EVENT_SAVE_VALUE);
        ReadVariables();
    } else {
        if (RefillEachRoundToggle) pickerValue.AutoRefillEachRound = RefillEachRoundToggle->isOn();
        if (RefillOnZeroToggle) pickerValue.AutoRefillOnZero = RefillOnZeroToggle->isOn();
    }
    Confirm(pickerValue);
}

void VORN_BringinChipsPicker::OnClose() {
    if (!IsOpen()) return;
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    Cancel();
}

void VORN_BringinChipsPicker::Update() {
    if (!IsOpen()) return;
    m_remaining -= player().UnscaledDeltaTime();
    if (m_remaining <= 0) {
        m_remaining = 0;
        // The graph's TimeOut step may already cancel the dialog. The check that follows cancels
        // only if it is still open, which also covers a missing graph or event.
        if (fsm && fsm->Definition().HasEvent(EVENT_TIME_OUT)) fsm->SendEvent(EVENT_TIME_OUT);
        if (IsOpen()) Cancel();
        return;
    }
    if (fsm) fsm->SetFloat(VAR_COUNT_DOWN_SECONDS, m_remaining);
    ShowValues();
}

void VORN_BringinChipsPicker::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(AmountText);
    map.RemapInPlace(RangeText);
    map.RemapInPlace(CountDownText);
    map.RemapInPlace(RefillEachRoundToggle);
    map.RemapInPlace(RefillOnZeroToggle);
}
