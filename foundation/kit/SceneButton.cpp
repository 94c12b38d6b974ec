/*
 * Turns touch pad press and release events into clicks, with the sprite following the state and
 * the click callbacks run last, after state and picture are updated.
 */
#include "foundation/kit/SceneButton.h"

#include "platform/runtime/GameObject.h"

namespace Kesh {

void SceneButton::Start() {
    spriteRenderer = GetComponent<SpriteRenderer>();
    // The listeners hold the button weakly, so an event that arrives after its destruction is
    // ignored.
    platform::Weak<SceneButton> self(this);
    PointerDownEvent.AddListener([self](TouchPadEventArgs* a) {
        if (SceneButton* b = self.get()) b->PointerDownHandler(a);
    });
    PointerUpEvent.AddListener([self](TouchPadEventArgs* a) {
        if (SceneButton* b = self.get()) b->PointerUpHandler(a);
    });
}

void SceneButton::Release() {
    m_pressed = false;
    if (spriteRenderer && normalSprite && pressedSprite) spriteRenderer->sprite = normalSprite;
}

void SceneButton::PointerDownHandler(TouchPadEventArgs*) {
    if (!interactable) return;
    m_pDown = true;
    // A toggling button flips here and keeps the result on release: the first press gives true and
    // the pressed sprite stays, the second gives false and the release restores the normal one.
    if (canFixed) m_pressed = !m_pressed;
    if (spriteRenderer && pressedSprite) spriteRenderer->sprite = pressedSprite;
}

void SceneButton::PointerUpHandler(TouchPadEventArgs*) {
    if (!interactable || !m_pDown) return;
    m_pDown = false;
    if (!canFixed) m_pressed = false;
    if (spriteRenderer && normalSprite && pressedSprite)
        spriteRenderer->sprite = m_pressed ? pressedSprite : normalSprite;
    clickEvent.Invoke();
    if (clickEventAction) clickEventAction(this);
}

void SceneButton::RemapReferences(const platform::CloneMap& map) {
    TouchPadMessageTarget::RemapReferences(map);
    clickEvent.RemapReferences(map);
    map.RemapInPlace(spriteRenderer);
}

}  // namespace Kesh
