/*
 * Tests points against axis-aligned boxes and converts between screen pixels and world units for
 * an orthographic view. Both conversions share one scale, taken from the screen height alone, so
 * each undoes the other as long as that scale is not zero.
 */
#include "foundation/kit/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"

namespace Kesh {

using platform::Vector2;
using platform::Vector3;

// Points on the edge count as inside. fabs keeps the half extents positive for a mirrored object:
// size 2 at scale -3 gives a half width of 3.
bool Collider2D::OverlapPoint(Vector2 world) const {
    const platform::RectTransform& t = transform();
    Vector3 p = t.position();
    Vector3 s = t.lossyScale();
    float cx = p.x + offset.x * s.x, cy = p.y + offset.y * s.y;
    float hw = std::fabs(size.x * s.x) / 2, hh = std::fabs(size.y * s.y) / 2;
    return world.x >= cx - hw && world.x <= cx + hw && world.y >= cy - hh && world.y <= cy + hh;
}

float Collider2D::z() const {
    return transform().position().z;
}

std::vector<Collider2D*> Collider2D::OverlapPointAll(platform::Player& player, Vector2 world) {
    std::vector<Collider2D*> out;
    for (Collider2D* c : player.FindObjectsOfType<Collider2D>())
        if (c->isActiveAndEnabled() && c->OverlapPoint(world)) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) { return a->z() < b->z(); });
    return out;
}

Camera* Camera::main() {
    platform::Player* p = platform::Player::Current();
    if (!p) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : p->FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        // A tagged camera wins even after an untagged one was seen, so the loop must not stop at
        // the first active camera.
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

namespace {
float UnitsPerPixel(const Camera& c, platform::Player& p) {
    int h = p.System().ScreenHeight();
    // The view is twice orthographicSize high: size 5 on a screen of 1000 pixels gives 0.01 units
    // per pixel.
    return h > 0 ? 2 * c.orthographicSize / static_cast<float>(h) : 0.0f;
}
}  // namespace

Vector3 Camera::ScreenToWorldPoint(Vector2 screen, float worldZ) const {
    platform::Player& p = player();
    float upp = UnitsPerPixel(*this, p);
    Vector3 cam = transform().position();
    float w = static_cast<float>(p.System().ScreenWidth()), h = static_cast<float>(p.System().ScreenHeight());
    // Offsets count from the screen's centre: at 0.01 units per pixel and a width of 800, x = 600
    // lies 2 units right of the camera.
    return {cam.x + (screen.x - w / 2) * upp, cam.y + (screen.y - h / 2) * upp, worldZ};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
    platform::Player& p = player();
    float upp = UnitsPerPixel(*this, p);
    // A zero scale would make the divisions below infinite or NaN.
    if (upp == 0) return {};
    Vector3 cam = transform().position();
    float w = static_cast<float>(p.System().ScreenWidth()), h = static_cast<float>(p.System().ScreenHeight());
    return {(world.x - cam.x) / upp + w / 2, (world.y - cam.y) / upp + h / 2};
}

}  // namespace Kesh
