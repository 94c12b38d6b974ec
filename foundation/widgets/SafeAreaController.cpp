/*
 * Tells cameras or canvases to refresh themselves for the safe area at chosen points of the
 * object's life. Each lifecycle method tests its own timing bit and calls UpdateSafeArea, which
 * hands over no rectangle, only a sorting order for canvases. ReadSafeArea is static and needs no
 * controller, just a Player. Awake prepares what the later methods use: the recorded instance, the
 * main canvas and the time of the first orientation check.
 */
#include "foundation/widgets/SafeAreaController.h"

#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/widgets/CameraPropertyOverrider.h"
#include "foundation/widgets/CanvasPropertyOverrider.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"

using platform::DeviceOrientation;

SafeAreaController* SafeAreaController::Instance() {
    return platform::CurrentInstance<SafeAreaController>();
}

platform::PixelRect SafeAreaController::ReadSafeArea(platform::Player& player) {
    if (VORN_NativePlugController* bridge = player.Registry().Instance<VORN_NativePlugController>()) {
        try {
            // An exception here is logged and control falls through to the full-screen rectangle
            // below.
            return bridge->GetSafeArea();
        } catch (const std::exception& e) {
            // A plugin that cannot start (no Java class off a phone) is no bridge at all.
            VORN_FormatHelper::LogException(e, "SafeAreaController.ReadSafeArea");
        }
    }
    const platform::SystemInfo& system = player.System();
    return {0, 0, static_cast<float>(system.ScreenWidth()), static_cast<float>(system.ScreenHeight())};
}

void SafeAreaController::UpdateSafeArea() {
    if (ControlType == SafeAreaMethodType::CameraBased) {
        for (CameraPropertyOverrider* camera : player().FindObjectsOfType<CameraPropertyOverrider>())
            camera->UpdateCameraProperty();
        return;
    }
    const int rootOrder = _mainCanvas ? _mainCanvas->sortingOrder : 0;
    for (CanvasPropertyOverrider* canvas : gameObject()->GetComponentsInChildren<CanvasPropertyOverrider>())
        if (canvas->isActiveAndEnabled()) canvas->UpdateCanvasProperty(rootOrder);
}

void SafeAreaController::OnUpdateSafeAreaMessage() {
    if (HasTiming(AreaUpdateTiming::OnMessage)) UpdateSafeArea();
}

void SafeAreaController::Awake() {
    player().Registry().SetInstance<SafeAreaController>(this);
    nextOrientationCheckTime = player().RealtimeSinceStartup() + 1.0f;
    // This has to come before the Awake-timed update, which reads the canvas's sorting order.
    _mainCanvas = GetComponent<platform::Canvas>();
    if (HasTiming(AreaUpdateTiming::Awake)) UpdateSafeArea();
}

void SafeAreaController::OnEnable() {
    if (HasTiming(AreaUpdateTiming::OnEnable)) UpdateSafeArea();
}

void SafeAreaController::Start() {
    if (HasTiming(AreaUpdateTiming::Start)) UpdateSafeArea();
}

void SafeAreaController::Update() {
    if (HasTiming(AreaUpdateTiming::Update)) UpdateSafeArea();
    // The two bits are independent: with UpdateTiming 80 (16 + 64) the area is refreshed each
    // frame and once more when the orientation changes.
    if (!HasTiming(AreaUpdateTiming::OrientationChange)) return;
    const float now = player().RealtimeSinceStartup();
    if (now < nextOrientationCheckTime) return;
    const DeviceOrientation orientation = player().System().Orientation();
    // Other orientations, such as a device lying flat, leave prevOrientation alone, so going from
    // portrait to flat and back causes no update. As prevOrientation starts as Unknown, the first
    // of these four to be seen counts as a change.
    const bool upright =
        orientation == DeviceOrientation::Portrait || orientation == DeviceOrientation::PortraitUpsideDown ||
        orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight;
    if (upright && orientation != prevOrientation) {
        prevOrientation = orientation;
        UpdateSafeArea();
    }
    // Counting from now, not from the missed deadline, means a long frame is followed by one check
    // and not by several.
    nextOrientationCheckTime = now + ORIENTATION_CHECK_INTERVAL;
}
