#pragma once
// One row of bet statistics: a hand pattern, the amount bet on it, and a bar of its share.

#include <string>

#include "platform/runtime/Component.h"

namespace platform {
class Slider;
class Text;
}  // namespace platform

class BetStatUI : public platform::Cloneable<BetStatUI> {
public:
    platform::Text* PatternText = nullptr;
    platform::Text* BetText = nullptr;
    platform::Slider* Slider = nullptr;

    // Pattern emptied, bet "$0", bar 0 of 0..1, the row hidden.
    void Clear();

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "BetStatUI"; }
};
