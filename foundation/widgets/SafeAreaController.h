#pragma once
// Applies the device's safe area, either to the canvas components below this object or to every
// camera component of the scene, at the moments its timing bits choose (by default once, when it
// loads). The safe area comes from the native bridge (the full screen without one).

#include <cstdint>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/SystemInfo.h"

namespace platform {
class Canvas;
class Player;
}  // namespace platform

enum class SafeAreaMethodType : int32_t { CanvasBased = 0, CameraBased = 1 };

// Bits of SafeAreaController::UpdateTiming.
enum class AreaUpdateTiming : int32_t {
    OnMessage = 1,  // nothing sends one
    Awake = 2,
    OnEnable = 4,
    Start = 8,
    Update = 16,
    FixedUpdate = 32,  // no effect
    OrientationChange = 64,
};

class SafeAreaController : public platform::Cloneable<SafeAreaController> {
public:
    static constexpr float ORIENTATION_CHECK_INTERVAL = 0.5f;

    SafeAreaMethodType ControlType = SafeAreaMethodType::CanvasBased;
    int32_t UpdateTiming = static_cast<int32_t>(AreaUpdateTiming::Awake);
    platform::Canvas* _mainCanvas = nullptr;
    float nextOrientationCheckTime = 0;  // real-time seconds
    platform::DeviceOrientation prevOrientation = platform::DeviceOrientation::Unknown;

    // The recorded controller, else the first found in the current Player's scene; null without one.
    static SafeAreaController* Instance();
    // The native bridge's safe area, or the full screen when there is no bridge or its plugin fails.
    static platform::PixelRect ReadSafeArea(platform::Player& player);

    bool HasTiming(AreaUpdateTiming bit) const { return (UpdateTiming & static_cast<int32_t>(bit)) != 0; }

    // Cameras: every camera component of the scene; canvases: every active canvas component below
    // this object, with the main canvas's sorting order (0 without one).
    void UpdateSafeArea();
    // The message form of the update (bit 1).
    void OnUpdateSafeAreaMessage();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override { map.RemapInPlace(_mainCanvas); }
    std::string TypeName() const override { return "SafeAreaController"; }
};
