#pragma once
// The modal layer shared by every screen: the snack bar, the scene's back handler, the full-screen
// input mask, the parent of the sliding layers and the back-key stack. Every frame it looks for a
// release of the back key and hands it to the top of the stack, or, with an empty stack, to the
// back handler. It also slides layers in and out and opens web pages in the system browser.
//
// One manager per Player (its scene singleton). Main thread only, except ShowMask.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"
#include "platform/tween/Tween.h"

class MaskUI;
class VORN_BackHandler;
class VORN_MoveHorzLayer;
class VORN_PopupOpener;
class VORN_SnackBar;

class VORN_PopupManager : public platform::Cloneable<VORN_PopupManager> {
public:
    static constexpr float DefaultMoveTime = 0.35f;

    VORN_SnackBar* snackBar = nullptr;
    VORN_BackHandler* BackHandler = nullptr;  // asked when the back-key stack is empty
    ::MaskUI* MaskUI = nullptr;
    platform::GameObject* MoveInLayerParent = nullptr;  // its children are the sliding layers

    VORN_PopupManager() = default;
    VORN_PopupManager(const VORN_PopupManager& o);

    // The manager recorded when the scene loaded, else the first one in the scene.
    static VORN_PopupManager* Instance();

    // Shows or hides the mask; the flags tell it what to show while it is up. Any thread: the work
    // runs on the main thread (at once when called there, else in the next frame update), so the
    // calling thread must have this manager's Player current. Nothing without a mask.
    void ShowMask(bool isShow, bool showProgressBar, bool showSilderBar);

    // The back-key stack (the last element is the top). A target that is a scene object or
    // component leaves the stack by itself when it is destroyed.
    bool BACK_MONITORED() const;
    void PushBackTarget(IBackKeyTarget* target);  // null is ignored; duplicates are kept
    IBackKeyTarget* PopBackLastTarget(bool remove);
    void PopBackTarget(IBackKeyTarget* target);  // every occurrence
    std::vector<IBackKeyTarget*> Targets() const;

    // Opens `url` in the system browser in the next frame.
    void LaunchBrowser(const std::string& url);

    // Slides a layer out (hide) or in, over DefaultMoveTime or, with noAnimation, in the next tween
    // update. A new move of a layer replaces the one it is still making.
    void ShowLayer(platform::GameObject* layer, bool hide, bool noAnimation);
    void OnBackKeyForMoveHorzLayer(VORN_MoveHorzLayer* layer);
    // Deactivates every layer at once, without animation, hooks or sounds; they leave the back-key
    // stack and their moves stop.
    void HideAllMoveInLayers();
    // Layer moves started and not yet completed.
    int MovingCount() const { return movingCount; }

    VORN_PopupOpener* Opener() const { return m_opener; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_PopupManager"; }

private:
    struct Entry {
        IBackKeyTarget* target;
        std::shared_ptr<bool> alive;  // the target's life flag when it is an engine object
        bool Alive() const { return !alive || *alive; }
    };
    struct LayerMove {
        platform::Weak<platform::GameObject> layer;
        platform::Tween tween;
    };

    platform::GameObject* MoveInLayer(platform::GameObject* layer, float moveTime);
    void MoveOutLayer(platform::GameObject* layer, float moveTime);
    // Tweens the layer's edge offsets to `to` (linear), counted in movingCount; at the end the
    // move is finished and onComplete runs with the layer, when it still exists.
    void StartLayerMove(platform::GameObject* layer, platform::Vector2 to, float moveTime,
                        std::function<void(platform::GameObject*)> onComplete);
    void CheckTopLayer(platform::GameObject* parent);
    // Stops the move a layer is making (its completion does not run).
    void StopLayerMove(platform::GameObject* layer);
    void FinishLayerMove(platform::GameObject* layer);
    void Prune();
    platform::Routine LaunchBrowserRoutine(std::string url);

    std::vector<Entry> targets;
    VORN_PopupOpener* m_opener = nullptr;
    int movingCount = 0;
    std::vector<LayerMove> m_layerMoves;
    platform::Weak<VORN_PopupManager> m_self;  // made on the main thread, copied by ShowMask
};
