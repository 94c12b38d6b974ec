/*
 * Keeps the back-key stack and moves the sliding layers for one scene. Update offers each back-key
 * release to the top target without removing it; popups and layers are taken off when they are
 * done. ShowLayer stops a layer's running move, starts a tween and leaves the rest to its
 * completion, which updates the stack, calls the layer's hooks and lets CheckTopLayer find the new
 * top. The shared state is targets and m_layerMoves, and movingCount must change together with
 * m_layerMoves.
 */
#include "foundation/ui/VORN_PopupManager.h"

#include <algorithm>
#include <exception>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_BackHandler.h"
#include "foundation/ui/VORN_GUIUtils.h"
#include "foundation/ui/VORN_MoveHorzLayer.h"
#include "foundation/ui/VORN_PopupOpener.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"

using platform::GameObject;
using platform::Vector2;

VORN_PopupManager::VORN_PopupManager(const VORN_PopupManager& o)
    : platform::Cloneable<VORN_PopupManager>(o),
      snackBar(o.snackBar),
      BackHandler(o.BackHandler),
      MaskUI(o.MaskUI),
      MoveInLayerParent(o.MoveInLayerParent) {}

VORN_PopupManager* VORN_PopupManager::Instance() {
    return platform::CurrentInstance<VORN_PopupManager>();
}

void VORN_PopupManager::Awake() {
    player().Registry().SetInstance(this);
    m_self = this;
    m_opener = GetComponent<VORN_PopupOpener>();
    if (!m_opener) m_opener = gameObject()->AddComponent<VORN_PopupOpener>();
}

void VORN_PopupManager::Start() {
    try {
        platform::Tweens::Init();
        if (snackBar) {
            snackBar->gameObject()->SetActive(true);
            snackBar->HideMessage();
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_PopupManager.Start");
    }
}

void VORN_PopupManager::Update() {
    try {
        if (!player().Input().GetKeyUp(platform::KeyCode::Back)) return;
        // Looks without removing, so a target that ignores the key still keeps it from the targets
        // below and from BackHandler.
        if (IBackKeyTarget* top = PopBackLastTarget(false))
            top->OnBackKey();
        else if (BackHandler)
            BackHandler->OnBackKey();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_PopupManager.Update");
    }
}

void VORN_PopupManager::OnDestroy() {
    // The tweens' completions hold a plain this, so none may outlive the manager.
    for (LayerMove& move : m_layerMoves) move.tween.Kill();
    m_layerMoves.clear();
}

void VORN_PopupManager::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(snackBar);
    map.RemapInPlace(BackHandler);
    map.RemapInPlace(MaskUI);
    map.RemapInPlace(MoveInLayerParent);
}

// ---- modal mask ----

void VORN_PopupManager::ShowMask(bool isShow, bool showProgressBar, bool showSilderBar) {
    platform::Weak<VORN_PopupManager> self = m_self;
    Loom::QueueOnMainThread([self, isShow, showProgressBar, showSilderBar] {
        VORN_PopupManager* manager = self.get();
        if (!manager || !manager->MaskUI) return;
        ::MaskUI* mask = manager->MaskUI;
        mask->ShowProgressBar = showProgressBar;
        mask->ShowSliderBar = showSilderBar;
        mask->gameObject()->SetActive(isShow);
        if (isShow) mask->gameObject()->SetAsLastSibling();
    });
}

// ---- back-key stack ----

void VORN_PopupManager::Prune() {
    // Must run before a stored target pointer is used: a false life flag means the object behind
    // it is gone.
    std::erase_if(targets, [](const Entry& e) { return !e.Alive(); });
}

bool VORN_PopupManager::BACK_MONITORED() const {
    return std::any_of(targets.begin(), targets.end(), [](const Entry& e) { return e.Alive(); });
}

void VORN_PopupManager::PushBackTarget(IBackKeyTarget* target) {
    if (!target) return;
    Prune();
    Entry entry{target, nullptr};
    // A target that is not a platform object gets no life flag and counts as alive until it is
    // popped, so it must be taken off with PopBackTarget before it dies.
    if (auto* object = dynamic_cast<platform::Object*>(target)) entry.alive = object->LifeFlag();
    targets.push_back(std::move(entry));
}

IBackKeyTarget* VORN_PopupManager::PopBackLastTarget(bool remove) {
    Prune();
    if (targets.empty()) return nullptr;
    IBackKeyTarget* top = targets.back().target;
    if (remove) targets.pop_back();
    return top;
}

void VORN_PopupManager::PopBackTarget(IBackKeyTarget* target) {
    // Compares addresses and never calls the target, so this also works while it is being
    // destroyed. Popping A from A, B, A leaves B.
    std::erase_if(targets, [target](const Entry& e) { return e.target == target || !e.Alive(); });
}

std::vector<IBackKeyTarget*> VORN_PopupManager::Targets() const {
    std::vector<IBackKeyTarget*> out;
    for (const Entry& e : targets)
        if (e.Alive()) out.push_back(e.target);
    return out;
}

// ---- browser ----

platform::Routine VORN_PopupManager::LaunchBrowserRoutine(std::string url) {
    // url is taken by value because the routine goes on after the caller's string may be gone.
    co_await platform::WaitForSeconds{0};
    player().Device().OpenURL(url);
}

void VORN_PopupManager::LaunchBrowser(const std::string& url) {
    StartCoroutine(LaunchBrowserRoutine(url));
}

// ---- sliding layers ----

void VORN_PopupManager::ShowLayer(GameObject* layer, bool hide, bool noAnimation) {
    if (!layer) return;
    // A time of 0 still makes a tween, so the stack, the hooks and CheckTopLayer are served as
    // after a full slide.
    const float moveTime = noAnimation ? 0.0f : DefaultMoveTime;
    if (hide)
        MoveOutLayer(layer, moveTime);
    else
        MoveInLayer(layer, moveTime);
}

void VORN_PopupManager::OnBackKeyForMoveHorzLayer(VORN_MoveHorzLayer* layer) {
    if (layer) layer->HideByBack(true);
}

void VORN_PopupManager::HideAllMoveInLayers() {
    if (!MoveInLayerParent) return;
    for (int i = 0; i < MoveInLayerParent->ChildCount(); ++i) {
        GameObject* child = MoveInLayerParent->GetChild(i);
        // Stopped first, or the completion of a slide in would push the hidden layer back on the
        // stack.
        StopLayerMove(child);
        child->SetActive(false);
        if (auto* layer = child->GetComponent<VORN_MoveHorzLayer>()) PopBackTarget(layer);
    }
}

void VORN_PopupManager::StopLayerMove(GameObject* layer) {
    for (auto it = m_layerMoves.begin(); it != m_layerMoves.end(); ++it) {
        if (it->layer.get() != layer) continue;
        it->tween.Kill();
        // The killed tween never reaches FinishLayerMove, so its entry and its count go here.
        m_layerMoves.erase(it);
        --movingCount;
        return;
    }
}

void VORN_PopupManager::FinishLayerMove(GameObject* layer) {
    for (auto it = m_layerMoves.begin(); it != m_layerMoves.end(); ++it) {
        if (it->layer.get() != layer) continue;
        m_layerMoves.erase(it);
        --movingCount;
        return;
    }
}

namespace {

// A sliding layer is stretched over its parent; both edge offsets move together.
void PlaceLayer(platform::RectTransform& rt, Vector2 offset) {
    // Equal offsets on both edges shift the layer without resizing it: (0, 0) fills the parent,
    // (width, 0) puts it that far to the right.
    VORN_GUIUtils::SetOffsetMin(rt, offset);
    VORN_GUIUtils::SetOffsetMax(rt, offset);
}

}  // namespace

void VORN_PopupManager::StartLayerMove(GameObject* layer, Vector2 to, float moveTime,
                                       std::function<void(GameObject*)> onComplete) {
    platform::RectTransform& rt = layer->transform();
    ++movingCount;
    platform::Weak<GameObject> weakLayer = layer;
    platform::Tween tween = platform::Tweens::To([&rt] { return VORN_GUIUtils::GetOffsetMin(rt); },
                                                 [&rt](Vector2 v) { PlaceLayer(rt, v); }, to, moveTime)
                                .SetEase(platform::Ease::Linear)
                                .SetTarget(layer);
    tween.OnComplete([this, weakLayer, onComplete = std::move(onComplete)] {
        GameObject* obj = weakLayer.get();
        if (!obj) return;
        // Finished before onComplete, so a hook that starts a new move of this layer does not have
        // the new entry erased.
        FinishLayerMove(obj);
        onComplete(obj);
    });
    m_layerMoves.push_back({weakLayer, tween});
}

GameObject* VORN_PopupManager::MoveInLayer(GameObject* layer, float moveTime) {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::OpenPop);
    StopLayerMove(layer);
    const float width = VORN_GUIUtils::GetMainCanvasSize().x;
    platform::RectTransform& rt = layer->transform();
    // The tween starts from this offset, so a slide in begins a full canvas width to the right
    // even if an earlier move stopped halfway.
    VORN_GUIUtils::SetOffsetMin(rt, {width, 0});
    layer->SetActive(true);
    StartLayerMove(layer, Vector2::zero(), moveTime, [this](GameObject* obj) {
        if (auto* horz = obj->GetComponent<VORN_MoveHorzLayer>()) {
            PushBackTarget(horz);
            horz->OnCompleteShow();
        }
        CheckTopLayer(obj->parent());
    });
    return layer;
}

void VORN_PopupManager::MoveOutLayer(GameObject* layer, float moveTime) {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Back);
    StopLayerMove(layer);
    const float width = VORN_GUIUtils::GetMainCanvasSize().x;
    // Starts wherever the layer now is: one stopped halfway in covers the remaining half in the
    // whole moveTime.
    StartLayerMove(layer, Vector2(width, 0), moveTime, [this](GameObject* obj) {
        if (auto* horz = obj->GetComponent<VORN_MoveHorzLayer>()) {
            horz->OnCompleteHide();
            PopBackTarget(horz);
        }
        // Deactivated before the check, or CheckTopLayer would find this layer still active and
        // could take it for the top.
        obj->SetActive(false);
        CheckTopLayer(obj->parent());
    });
}

// Searches from the last child, the one drawn on top. With children A and B active and C inactive,
// in that order, B gets OnTop, then C and A get OnNonTop; with none active, all get OnNonTop. It
// runs after a completed slide, so a hook can be called again without a change.
void VORN_PopupManager::CheckTopLayer(GameObject* parent) {
    if (!parent || parent->ChildCount() == 0) return;
    VORN_MoveHorzLayer* top = nullptr;
    for (int i = parent->ChildCount() - 1; i >= 0; --i) {
        GameObject* child = parent->GetChild(i);
        auto* layer = child->GetComponent<VORN_MoveHorzLayer>();
        if (layer && child->activeSelf()) {
            top = layer;
            break;
        }
    }
    if (top) top->OnTop();
    for (int i = parent->ChildCount() - 1; i >= 0; --i) {
        auto* layer = parent->GetChild(i)->GetComponent<VORN_MoveHorzLayer>();
        if (layer && layer != top) layer->OnNonTop();
    }
}
