#pragma once
// The chip stack of a seat's bet or of a side-bet total: the amount with digit groups, its unit
// text, one chip image per non-zero digit of the amount (10,500 shows two), and an optional net-win
// text. A win shown with ShowWinning counts the amount text up from the bet to bet + win over
// RunningAmountSeconds; Amount itself keeps the bet.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"

namespace platform {
class Image;
class Text;
}  // namespace platform

class BetChipsUI : public platform::Cloneable<BetChipsUI> {
public:
    static constexpr float RunningAmountSeconds = 1.5f;
    // The stack's width, and the amount text's width it holds before it grows with the text.
    static constexpr float kBaseWidth = 350;
    static constexpr float kBaseTextWidth = 186;

    platform::Text* AmountText = nullptr;
    platform::Text* AmountUnitText = nullptr;
    std::vector<platform::Image*> ChipImages;
    int64_t amount = 0;
    std::string unit;
    bool AutoCheckWidth = true;
    platform::Text* NetWinText = nullptr;  // optional
    bool showRunningAmount = false;
    float elapsedRunningAmountTime = 0;
    int64_t runningStAmount = 0;
    int64_t runningEdAmount = 0;

    int64_t Amount() const { return amount; }
    void SetAmount(int64_t value);
    const std::string& Unit() const { return unit; }
    void SetUnit(std::string value);

    // Shows the stack with `amountValue` and the unit text of unitAmount.
    void ShowBet(int64_t amountValue, int64_t unitAmount);
    // Shows "+net" and counts the amount text up to amount + net when net > 0; hides the net-win
    // text otherwise. Nothing without a net-win text.
    void ShowWinning(int64_t netWinAmount);
    void ShowAmountText(int64_t value);
    // Net-win text hidden, amount set, redrawn.
    void Reset(int64_t newAmount);
    void Show(const std::string& debugTitle, bool isShow);

    // The amount text's width as laid out: a glyph is half the font size wide.
    static float PreferredTextWidth(const platform::Text& text);

    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "BetChipsUI"; }

private:
    void ShowContent();
};
