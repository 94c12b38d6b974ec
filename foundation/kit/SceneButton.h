#pragma once
// A sprite button driven by the kit's touch pads: a click needs the press and the release on the
// same button. A toggling button (canFixed) flips Pressed on every press.

#include <functional>
#include <string>

#include "foundation/kit/SpriteRenderer.h"
#include "foundation/kit/TouchPadMessageTarget.h"

namespace Kesh {

class SceneButton : public platform::Cloneable<SceneButton, TouchPadMessageTarget> {
public:
    platform::Sprite normalSprite;
    platform::Sprite pressedSprite;
    bool canFixed = false;
    bool interactable = true;
    platform::Event<> clickEvent;
    std::function<void(SceneButton*)> clickEventAction;
    SpriteRenderer* spriteRenderer = nullptr;

    bool Pressed() const { return m_pressed; }
    bool pDown() const { return m_pDown; }
    // Pressed = false, and the normal picture.
    void Release();

    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::SceneButton"; }

private:
    void PointerDownHandler(TouchPadEventArgs* a);
    void PointerUpHandler(TouchPadEventArgs* a);
    bool m_pDown = false;
    bool m_pressed = false;
};

}  // namespace Kesh
