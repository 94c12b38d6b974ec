#pragma once
// Touchable world objects: a pad sends pointer and drag messages to every TouchPadMessageTarget on
// the object of each collider it hits, with the record of the current press.

#include <string>
#include <vector>

#include "foundation/kit/Collider2D.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class TouchPadMessageTarget;

// One record per press, filled anew on each step.
class TouchPadEventArgs {
public:
    platform::Weak<TouchPadMessageTarget> firstSelected;
    std::vector<platform::Weak<Collider2D>> hits;  // colliders under the pointer at the latest step
    platform::Vector2 touchDeltaPosRaw;
    platform::Vector2 priorityAxe;
    platform::Vector2 lastDragDir;
    platform::Vector3 wPos;
    platform::Vector2 touchPos;

    // phase: 0 began, 1 moved, 3 ended. Colliders behind a UI element nearer to the camera are
    // ignored; with onlyTopCollider only the first collider at the point counts.
    void SetTouch(platform::Vector2 position, platform::Vector2 movement, int phase, bool onlyTopCollider);

    platform::Vector2 DragDirection() const { return touchDeltaPosRaw; }
    platform::Vector2 PriorAxe() const { return priorityAxe; }
    platform::Vector2 LastDragDirection() const { return lastDragDir; }
    platform::Vector3 WorldPos() const { return wPos; }
    std::vector<Collider2D*> Hits() const;
};

// The topmost UI element under a screen point: an active, enabled image or text that takes
// raycasts, below a canvas, whose rectangle (in screen pixels) holds the point; null when none.
platform::GameObject* RaycastUI(platform::Player& player, platform::Vector2 screen);

class TouchPadMessageTarget : public platform::Cloneable<TouchPadMessageTarget> {
public:
    using Args = TouchPadEventArgs*;
    platform::Event<Args> PointerDownEvent;
    platform::Event<Args> DragBeginEvent;
    platform::Event<Args> DragEnterEvent;
    platform::Event<Args> DragExitEvent;
    platform::Event<Args> DragDropEvent;
    platform::Event<Args> PointerUpEvent;
    platform::Event<Args> DragEvent;

    void PointerDown(Args a) { PointerDownEvent.Invoke(a); }
    void DragBegin(Args a) { DragBeginEvent.Invoke(a); }
    void DragEnter(Args a) { DragEnterEvent.Invoke(a); }
    void DragExit(Args a) { DragExitEvent.Invoke(a); }
    void DragDrop(Args a) { DragDropEvent.Invoke(a); }
    void PointerUp(Args a) { PointerUpEvent.Invoke(a); }
    void Drag(Args a) { DragEvent.Invoke(a); }

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::TouchPadMessageTarget"; }
};

// Delivers a message to every target on the collider's object; a collider that no longer exists is
// skipped.
void SendToTargets(Collider2D* collider, void (TouchPadMessageTarget::*message)(TouchPadEventArgs*),
                   TouchPadEventArgs* args);

}  // namespace Kesh
