/*
 * Draws a bet amount as text, unit and chip images, and animates a win on top of it. A change
 * through SetAmount or SetUnit runs ShowContent, which redraws everything and ends by cancelling a
 * shown win, so ShowWinning has to come after SetAmount, SetUnit or ShowBet. It records start and
 * end values, and Update then advances the text until the time is up.
 */
#include "engine/BetChipsUI.h"

#include <exception>

#include "engine/WIN_LOSE_LEVEL.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

namespace {

// Code points of UTF-8 text.
size_t Glyphs(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter
    // adds one.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

float BetChipsUI::PreferredTextWidth(const platform::Text& text) {
    // Six glyphs, as in 10,500, at font size 40 give 6 * 40 / 2 = 120.
    return static_cast<float>(Glyphs(text.text)) * static_cast<float>(text.fontSize) / 2;
}

void BetChipsUI::SetAmount(int64_t value) {
    amount = value;
    ShowContent();
}

void BetChipsUI::SetUnit(std::string value) {
    unit = std::move(value);
    ShowContent();
}

void BetChipsUI::ShowContent() {
    try {
        if (AmountUnitText) AmountUnitText->text = unit;
        ShowAmountText(amount);
        const int shown = VORN_FormatHelper::GetNonZeroCount(amount);
        // A count above the number of images simply shows them all.
        for (size_t i = 0; i < ChipImages.size(); ++i)
            if (ChipImages[i]) ChipImages[i]->gameObject()->SetActive(static_cast<int>(i) < shown);
        if (AutoCheckWidth && AmountText) {
            const float textWidth = PreferredTextWidth(*AmountText);
            float width = kBaseWidth;
            // Growth is one to one past the base: text 226 wide gives 226 - 186 + 350 = 390.
            if (textWidth > kBaseTextWidth) width = textWidth - kBaseTextWidth + kBaseWidth;
            gameObject()->transform().sizeDelta.x = width;
        }
        // Hides the net-win text and stops a running count, which would otherwise overwrite the
        // new amount in Update.
        ShowWinning(0);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowContent");
    }
}

void BetChipsUI::ShowWinning(int64_t netWinAmount) {
    if (!NetWinText) return;
    const bool win = netWinAmount > 0;
    NetWinText->gameObject()->SetActive(win);
    showRunningAmount = false;
    if (!win) return;
    NetWinText->text = "+" + GameUtils::FormatGrouped(netWinAmount);
    if (VORN_SoundBase* sound = VORN_SoundBase::Instance())
        sound->PlayWinnerSound(netWinAmount, WIN_LOSE_LEVEL::SMALL);
    runningStAmount = amount;
    runningEdAmount = amount + netWinAmount;
    elapsedRunningAmountTime = 0;
    showRunningAmount = true;
    ShowAmountText(amount);
}

void BetChipsUI::ShowAmountText(int64_t value) {
    if (AmountText) AmountText->text = GameUtils::FormatGrouped(value);
}

void BetChipsUI::Update() {
    if (!showRunningAmount) return;
    try {
        elapsedRunningAmountTime += player().DeltaTime();
        if (elapsedRunningAmountTime >= RunningAmountSeconds) {
            // The end value is set from the integer, because the float steps below hold about
            // seven digits and can miss large amounts slightly.
            ShowAmountText(runningEdAmount);
            showRunningAmount = false;
            return;
        }
        // Counting from 1,000 to 1,500, 0.75 s of the 1.5 s gives t = 0.5 and shows 1,250.
        const float t = elapsedRunningAmountTime / RunningAmountSeconds;
        const float shown =
            static_cast<float>(runningStAmount) + static_cast<float>(runningEdAmount - runningStAmount) * t;
        ShowAmountText(static_cast<int64_t>(shown));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "BetChipsUI-Update");
    }
}

void BetChipsUI::ShowBet(int64_t amountValue, int64_t unitAmount) {
    Show("ShowBet", true);
    SetAmount(amountValue);
    SetUnit(GameUtils::GetUnitString(unitAmount));
}

void BetChipsUI::Reset(int64_t newAmount) {
    if (NetWinText) NetWinText->gameObject()->SetActive(false);
    showRunningAmount = false;
    SetAmount(newAmount);
}

void BetChipsUI::Show(const std::string&, bool isShow) {
    try {
        gameObject()->SetActive(isShow);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "BetChipsUI-Show");
    }
}

void BetChipsUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(AmountText);
    map.RemapInPlace(AmountUnitText);
    for (platform::Image*& image : ChipImages) map.RemapInPlace(image);
    map.RemapInPlace(NetWinText);
}
