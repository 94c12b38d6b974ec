#pragma once
// Small button targets of the kit: open the support or rating page, a test button, and a font swap
// while a button is held.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Input.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class SupportButton : public platform::Cloneable<SupportButton> {
public:
    std::string SUPPORT_URL;
    // Opens the support page when the address is set.
    void Click();
    std::string TypeName() const override { return "Kesh::SupportButton"; }
};

class RateUsButton : public platform::Cloneable<RateUsButton> {
public:
    std::string ANDROID_RATE_URL;
    std::string IOS_RATE_URL;
    // Opens the Android rating page when the address is set.
    void Click();
    std::string TypeName() const override { return "Kesh::RateUsButton"; }
};

class Inspector_Button : public platform::Cloneable<Inspector_Button> {
public:
    platform::Event<> clickFirstEvent;
    void FirstButton_Click() { clickFirstEvent.Invoke(); }
    void RemapReferences(const platform::CloneMap& map) override { clickFirstEvent.RemapReferences(map); }
    std::string TypeName() const override { return "Kesh::Inspector_Button"; }
};

// While an interactable button is pressed its text shows the pressed font. A button made
// non-interactable between press and release keeps the pressed font.
class MenuButtonTransition : public platform::Cloneable<MenuButtonTransition>,
                             public platform::IPointerDownHandler,
                             public platform::IPointerUpHandler {
public:
    std::string normalFont, pressedFont;
    std::string normalFontMat, pressedFontMat;
    platform::Text* buttonText = nullptr;
    std::string fontMat;  // the material the text shows now

    void OnPointerDown(platform::PointerEventData& e) override;
    void OnPointerUp(platform::PointerEventData& e) override;
    void RemapReferences(const platform::CloneMap& map) override { map.RemapInPlace(buttonText); }
    std::string TypeName() const override { return "Kesh::MenuButtonTransition"; }

private:
    bool Interactable() const;
};

}  // namespace Kesh
