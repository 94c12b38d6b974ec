#pragma once
// World-space touch stand-ins the kit needs beside the UI widgets: an axis-aligned 2-D box collider
// and an orthographic camera that maps screen pixels to the world.

#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace platform {
class Player;
}

namespace Kesh {

// A box around its object's world position, scaled with the object (rotation is ignored).
class Collider2D : public platform::Cloneable<Collider2D> {
public:
    platform::Vector2 size = {1, 1};
    platform::Vector2 offset;

    bool OverlapPoint(platform::Vector2 world) const;
    float z() const;

    // Active, enabled colliders containing the point, nearest first (ascending z), scene order on ties.
    static std::vector<Collider2D*> OverlapPointAll(platform::Player& player, platform::Vector2 world);

    std::string TypeName() const override { return "Kesh::Collider2D"; }
};

// An orthographic camera looking down +z. Screen (0, 0) is the bottom left; the screen's centre
// shows the camera's x, y.
class Camera : public platform::Cloneable<Camera> {
public:
    float orthographicSize = 5;  // half the view height in world units

    // The camera tagged "MainCamera", else the first active camera; null when none.
    static Camera* main();

    platform::Vector3 ScreenToWorldPoint(platform::Vector2 screen, float worldZ = 0) const;
    platform::Vector2 WorldToScreenPoint(platform::Vector3 world) const;

    std::string TypeName() const override { return "Kesh::Camera"; }
};

}  // namespace Kesh
