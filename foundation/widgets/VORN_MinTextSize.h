#pragma once
// Gives a group of texts that fit themselves one common font size: the smallest size that best fit
// chose among the active texts of its object and its children. Placed on screen objects in the
// scene; acts at the end of the frame in which the object starts, once every text has been fitted.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

namespace platform {
class Text;
}

class VORN_MinTextSize : public platform::Cloneable<VORN_MinTextSize> {
public:
    void Start() override;
    platform::Routine SetSize();
    // The smallest chosen size among the active texts; each of them then has best fit off and that
    // size. No active text: nothing changes.
    void SetTextFontWithMinSize();

    // The size the layout chose for a text: with best fit the size it picked (the set font size while
    // the text has not been laid out yet), otherwise the set font size.
    static int ChosenFontSize(const platform::Text& text);

    std::string TypeName() const override { return "VORN_MinTextSize"; }
};
