/*
 * Takes one popup through opening, closing and destruction. Open sets up the back-key entry, the
 * two backgrounds and the sorting, then counts the popup. Close and CloseNow both go through
 * BeginClose and end in DestroyPopup, the first after a delay, the second at once. The flags
 * m_counted, m_closing and m_destroying make repeated or overlapping calls fall through, and
 * OnDestroy cleans up when the object goes without DestroyPopup.
 */
#include "foundation/ui/VORN_Popup.h"

#include <algorithm>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/ui/VORN_GUIEvents.h"
#include "foundation/ui/VORN_GUIUtils.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/widgets/UIRenderers.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"

using platform::GameObject;

// Copies the settings only: the copy has no backgrounds, is not counted as open and must go
// through its own Open.
VORN_Popup::VORN_Popup(const VORN_Popup& o)
    : platform::Cloneable<VORN_Popup>(o),
      backgroundColor(o.backgroundColor),
      destroyTime(o.destroyTime),
      IgnoreBackKey(o.IgnoreBackKey),
      OnClose(o.OnClose),
      ignoreOnClose(o.ignoreOnClose) {}

// ---- the count of open popups ----

bool VORN_Popup::hasPopup() {
    return PopupCounter() > 0;
}

void VORN_Popup::SetHasPopup(bool value) {
    int& counter = platform::CurrentStatics<Statics>().m_popup_counter;
    counter = std::max(0, counter + (value ? 1 : -1));
}

int VORN_Popup::PopupCounter() {
    platform::Player* p = platform::Player::Current();
    return p ? p->Statics<Statics>().m_popup_counter : 0;
}

void VORN_Popup::SetOpen(bool open) {
    // A popup counts once, from its opening to its first close, however often it is closed.
    if (open == m_counted) return;
    m_counted = open;
    SetHasPopup(open);
}

// ---- opening ----

void VORN_Popup::Open() {
    if (auto* manager = VORN_PopupManager::Instance()) manager->PushBackTarget(this);
    AddBackgrounds();
    // Comes after AddBackgrounds because it sorts m_background, and skips it while that is still
    // null.
    AdjustSorting();
    SetOpen(true);
}

GameObject* VORN_Popup::MakeBackground(const char* name, GameObject* parent) {
    GameObject* bg = parent ? parent->CreateChild(name) : player().CreateObject(name);
    // The 1x1 texture of backgroundColor, drawn over the whole canvas.
    auto* image = bg->AddComponent<platform::Image>(platform::Sprite("PopupBackground", 1, 1));
    image->color = backgroundColor;
    // The image's own render alpha (on top of its colour's): the dim fades through it.
    bg->AddComponent<platform::CanvasGroup>()->alpha = 0;
    bg->transform().localScale = platform::Vector3::one();
    bg->transform().sizeDelta = VORN_GUIUtils::GetMainCanvasSize();
    // Under a shared parent, each background takes the popup's place and moves it up by one: a
    // popup at 3 ends at 5, with PopupBackground_0 at 3 and PopupBackground at 4.
    bg->SetSiblingIndex(gameObject()->GetSiblingIndex());
    return bg;
}

void VORN_Popup::AddBackgrounds() {
    GameObject* parent = VORN_GUIUtils::GetMainCanvas();
    if (!parent) parent = gameObject()->parent();
    m_background_0 = MakeBackground("PopupBackground_0", parent);
    m_background = MakeBackground("PopupBackground", parent);
    // Only m_background fades in; m_background_0 keeps the alpha of 0 that MakeBackground gave it.
    FadeBackground(1, BACKGROUND_FADE_IN_TIME);
}

void VORN_Popup::FadeBackground(float to, float duration) {
    // Ends the running fade so that two tweens never write the same alpha. A close 0.2 s into the
    // 0.4 s fade in starts from about 0.5 and reaches 0 after another 0.2 s.
    m_fade.Kill();
    auto* group = m_background ? m_background->GetComponent<platform::CanvasGroup>() : nullptr;
    if (!group) return;
    m_fade = platform::Tweens::Fade(*group, to, duration).SetEase(platform::Ease::Linear);
}

void VORN_Popup::AdjustSorting() {
    auto sortOn = [](GameObject* obj, int order) {
        auto* canvas = obj->GetComponent<platform::Canvas>();
        if (!canvas) canvas = obj->AddComponent<platform::Canvas>();
        canvas->overrideSorting = true;
        canvas->sortingOrder = order;
        auto* layer = obj->GetComponent<CanvasSortingLayer>();
        if (!layer) layer = obj->AddComponent<CanvasSortingLayer>();
        layer->sortingLayerName = POPUP_SORTING_LAYER_NAME;
    };
    if (GameObject* bg = m_background.get()) sortOn(bg, POPUP_SORTING_ORDER - 1);
    sortOn(gameObject(), POPUP_SORTING_ORDER);
    if (!GetComponent<GraphicRaycaster>()) gameObject()->AddComponent<GraphicRaycaster>();
    for (ParticleRenderer* particles : gameObject()->GetComponentsInChildren<ParticleRenderer>(true)) {
        particles->sortingLayerName = POPUP_SORTING_LAYER_NAME;
        particles->sortingOrder = POPUP_SORTING_ORDER + 1;
    }
}

// ---- closing ----

void VORN_Popup::BeginClose() {
    m_closing = true;
    SetOpen(false);
}

void VORN_Popup::Close(bool closeImmediately) {
    if (m_closing || m_destroying) return;
    BeginClose();
    if (closeImmediately) {
        // Overwrites the field itself, and this branch skips the "Close" animation.
        destroyTime = IMMEDIATE_DESTORY_TIME;
    } else if (auto* animator = GetComponent<platform::Animator>(); animator && animator->IsInState("Open")) {
        animator->Play("Close");
    }
    FadeBackground(0, BACKGROUND_FADE_OUT_TIME);
    // Owned by the Player, not the popup, so that a popup deactivated while closing still goes.
    m_destroyRoutine = player().StartRoutine(DestroyAfter(destroyTime));
}

void VORN_Popup::CloseNow() {
    if (m_destroying) return;
    if (!m_closing) {
        BeginClose();
        FadeBackground(0, BACKGROUND_FADE_OUT_TIME);
    }
    DestroyPopup();
}

// Runs on the Player, so the popup may die during the wait; after it only the weak reference is
// used, not this.
platform::Routine VORN_Popup::DestroyAfter(float seconds) {
    platform::Weak<VORN_Popup> self = this;
    co_await platform::WaitForSeconds{seconds};
    if (VORN_Popup* popup = self.get()) popup->DestroyPopup();
}

void VORN_Popup::DestroyPopup() {
    if (m_destroying) return;
    // Set before OnClose is raised, so a listener that calls Close or CloseNow on this popup
    // returns at once.
    m_destroying = true;
    if (m_destroyRoutine) {
        player().Routines().Stop(m_destroyRoutine);
        m_destroyRoutine = {};
    }
    if (!ignoreOnClose) OnClose.Invoke();
    OnClose.RemoveAllListeners();
    platform::Player& p = player();
    p.Destroy(m_background_0.get());
    p.Destroy(m_background.get());
    p.Destroy(gameObject());
    // Until here a closing popup stays on the stack, so a back key goes to it, where Close ignores
    // it, and not to the screen beneath.
    RemoveFromBackKeyStack();
}

void VORN_Popup::RemoveFromBackKeyStack() {
    platform::Player* p = platform::Player::Current();
    if (!p) return;
    if (auto* manager = p->Registry().Recorded<VORN_PopupManager>()) manager->PopBackTarget(this);
}

void VORN_Popup::OnBackKey() {
    // The key is used up all the same: the manager offers it to the top target alone.
    if (IgnoreBackKey) return;
    if (auto* events = GetComponentInParent<VORN_GUIEvents>()) {
        if (events->ClosePopup2()) return;
        Close(false);
        return;
    }
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Back);
    Close(false);
}

// After DestroyPopup this finds its work already done: the routine handle is cleared, the count
// dropped and the stack entry gone. On the other paths OnClose is not raised.
void VORN_Popup::OnDestroy() {
    // Destroyed some other way (its parent or the scene went): it is no longer open, off the stack,
    // and its backgrounds go with it.
    m_fade.Kill();
    if (m_destroyRoutine) player().Routines().Stop(m_destroyRoutine);
    SetOpen(false);
    RemoveFromBackKeyStack();
    if (!m_destroying) {
        m_destroying = true;
        player().Destroy(m_background_0.get());
        player().Destroy(m_background.get());
    }
}

void VORN_Popup::RemapReferences(const platform::CloneMap& map) {
    OnClose.RemapReferences(map);
}
