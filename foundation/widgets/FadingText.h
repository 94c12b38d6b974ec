#pragma once
// A text that appears, fades out over Seconds and, when it carries a move-tween driver, floats
// away and comes back hidden (the spin wheel's win text).

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/Widgets.h"

class FadingText : public platform::Cloneable<FadingText> {
public:
    platform::Text* TargetText = nullptr;
    float Seconds = 1;
    platform::Vector3 originalPosition;  // world position when it loads

    // Puts the object back where it loaded and shows or hides the text; when showing: alpha 1 at
    // once, then a fade to 0 over Seconds, and with a driver on the text its move, after which
    // (Seconds later) the text is hidden and the object put back.
    void ShowFading(bool isShow);

    void Awake() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "FadingText"; }

private:
    platform::Routine HideAfter(float seconds);
    platform::RoutineHandle m_hide;
};
