/*
 * Runs the fade as a tween and the delayed hiding as a coroutine. Each ShowFading call stops both
 * before starting again, so an earlier hide cannot cut a new show short.
 */
#include "foundation/widgets/FadingText.h"

#include "foundation/widgets/TweenMoveController.h"
#include "platform/runtime/GameObject.h"
#include "platform/tween/Tweens.h"

void FadingText::Awake() {
    // Has to run before the first ShowFading, which begins by moving the object to this position.
    originalPosition = transform().position();
}

void FadingText::ShowFading(bool isShow) {
    transform().SetPosition(originalPosition);
    if (!TargetText) return;
    // A new show replaces the one still running.
    platform::Tweens::Kill(TargetText);
    StopCoroutine(m_hide);
    m_hide = {};
    TargetText->gameObject()->SetActive(isShow);
    if (!isShow) return;
    TargetText->color.a = 1;
    platform::Tweens::Fade(*TargetText, 0, Seconds);
    // Without a driver no hide is scheduled: the text stays active at alpha 0 and the object has
    // not moved.
    if (auto* mover = TargetText->GetComponent<TweenMoveController>()) {
        mover->DoMoveTween();
        if (isActiveAndEnabled()) m_hide = StartCoroutine(HideAfter(Seconds));
    }
}

platform::Routine FadingText::HideAfter(float seconds) {
    co_await platform::WaitForSeconds{seconds};
    if (TargetText) TargetText->gameObject()->SetActive(false);
    transform().SetPosition(originalPosition);
}

void FadingText::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(TargetText);
}
