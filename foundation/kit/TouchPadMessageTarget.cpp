/*
 * Turns a screen point into the record of a press and delivers messages about it to the targets on
 * an object. SetTouch asks RaycastUI for the UI element under the point, takes that element's
 * depth as a limit when only the top collider counts, and refills the record that SendToTargets
 * passes on. Colliders and targets are held by weak references, so one destroyed between steps or
 * inside a handler drops out instead of being called.
 */
#include "foundation/kit/TouchPadMessageTarget.h"

#include <cmath>

#include "foundation/kit/GuiFader_v2.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

using platform::GameObject;
using platform::Vector2;

namespace {

bool TakesRaycasts(const GameObject& g) {
    if (!g.activeInHierarchy()) return false;
    if (auto* img = g.GetComponent<platform::Image>(); img && img->enabled() && img->raycastTarget)
        return true;
    if (auto* txt = g.GetComponent<platform::Text>(); txt && txt->enabled() && txt->raycastTarget)
        return true;
    return false;
}

bool BlockedByGroup(const GameObject& g) {
    // The walk starts at the object itself. One group with blocksRaycasts off, there or on any
    // ancestor, rules the object out, even if a nearer group lets raycasts through.
    for (const GameObject* o = &g; o; o = o->parent())
        if (auto* cg = o->GetComponent<platform::CanvasGroup>(); cg && !cg->blocksRaycasts) return true;
    return false;
}

}  // namespace

GameObject* RaycastUI(platform::Player& player, Vector2 screen) {
    GameObject* top = nullptr;
    player.ForEachObject([&](GameObject& g) {
        if (!TakesRaycasts(g) || !g.GetComponentInParent<platform::Canvas>() || BlockedByGroup(g)) return;
        WorldRect r = WorldRect::Of(g);
        // All four edges count as inside, and y grows upwards, so bottom is the smaller bound.
        if (screen.x >= r.left && screen.x <= r.right && screen.y >= r.bottom && screen.y <= r.top)
            top = &g;  // later in scene order is drawn on top
    });
    return top;
}

void TouchPadEventArgs::SetTouch(Vector2 position, Vector2 movement, int phase, bool onlyTopCollider) {
    platform::Player* player = platform::Player::Current();
    Camera* cam = Camera::main();
    const float camZ = cam ? cam->transform().position().z : 0.0f;
    bool limited = false;
    float limit = 0;
    if (player) {
        if (GameObject* ui = RaycastUI(*player, position)) {
            limited = true;
            limit = ui->transform().position().z - camZ;
        }
    }
    touchPos = position;
    wPos = cam ? cam->ScreenToWorldPoint(position, 0) : platform::Vector3(position.x, position.y, 0);

    hits.clear();
    if (player) {
        std::vector<Collider2D*> all = Collider2D::OverlapPointAll(*player, wPos.xy());
        if (onlyTopCollider) {
            // Depths are z distances from the camera. With the camera at z -10 and the UI element
            // at z 0 the limit is 10: a collider at z 5 lies at 15 and is dropped, one at z 0 lies
            // at 10 and stays.
            std::erase_if(all, [&](Collider2D* c) { return limited && c->z() - camZ > limit; });
            if (!all.empty()) hits.emplace_back(all.front());
        } else {
            for (Collider2D* c : all) hits.emplace_back(c);
        }
    }
    touchDeltaPosRaw = movement;
    // Only a move updates these two, so a release still reports the direction of the last move.
    // The axis carries no sign, and a tie goes to the vertical: (3, -5) and (4, 4) both give (0,
    // 1).
    if (phase == 1) {
        priorityAxe = std::fabs(movement.x) > std::fabs(movement.y) ? Vector2(1, 0) : Vector2(0, 1);
        lastDragDir = movement;
    }
}

std::vector<Collider2D*> TouchPadEventArgs::Hits() const {
    std::vector<Collider2D*> out;
    for (auto& h : hits)
        if (Collider2D* c = h.get()) out.push_back(c);
    return out;
}

void TouchPadMessageTarget::RemapReferences(const platform::CloneMap& map) {
    PointerDownEvent.RemapReferences(map);
    DragBeginEvent.RemapReferences(map);
    DragEnterEvent.RemapReferences(map);
    DragExitEvent.RemapReferences(map);
    DragDropEvent.RemapReferences(map);
    PointerUpEvent.RemapReferences(map);
    DragEvent.RemapReferences(map);
}

void SendToTargets(Collider2D* collider, void (TouchPadMessageTarget::*message)(TouchPadEventArgs*),
                   TouchPadEventArgs* args) {
    if (!collider) return;
    GameObject* g = collider->gameObject();
    if (!g) return;
    // The list is complete before the first call, because a handler may destroy targets or the
    // object itself while the loop runs.
    std::vector<platform::Weak<TouchPadMessageTarget>> targets;
    for (TouchPadMessageTarget* t : g->GetComponents<TouchPadMessageTarget>()) targets.emplace_back(t);
    for (auto& t : targets)
        if (TouchPadMessageTarget* target = t.get()) (target->*message)(args);
}

}  // namespace Kesh
