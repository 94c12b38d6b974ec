#pragma once
// Gives the canvas of the scene's kit window controller its camera when the scene starts, so the
// kit's windows are drawn for that camera.

#include <string>

#include "platform/runtime/Component.h"

namespace Kesh {

class Camera;

class CanvasSetCam : public platform::Cloneable<CanvasSetCam> {
public:
    Camera* cam = nullptr;  // scene data
    bool result = false;    // set once the camera has been handed over

    // When both the camera and the controller's canvas exist: the camera becomes the canvas's world
    // camera, `result` is set and "Camera set complete" is logged.
    void Start() override;

    void RemapReferences(const platform::CloneMap& map) override { map.RemapInPlace(cam); }
    std::string TypeName() const override { return "Kesh::CanvasSetCam"; }
};

}  // namespace Kesh
