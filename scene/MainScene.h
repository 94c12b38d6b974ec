#pragma once
// The authored main scene, built in code: what the engine's editor held as scene data. Its objects
// start in scene order: the work queue first, then the services (preferences, sounds, music, the
// native bridge with its message delivery), the canvas tagged "MainCanvas", and the shell last. The
// canvas carries the back handler; under it the screens as siblings under "Screens" (the landing
// login screen on top, the only one shown at start), and above them the modal layer (sliding layers,
// loading overlay, snack bar, mask, popup manager) and the kit's window controller. The picker and
// popup templates are made alongside; the game kinds come from config/gamelets.json.
//
//     MainScene::Register(player);   // "Main"
//     player.LoadScene(MainScene::kName);

#include <string>

namespace platform {
class GameObject;
class Player;
}  // namespace platform

class GameManager;

class MainScene {
public:
    MainScene() = delete;

    static constexpr const char* kName = "Main";
    static constexpr const char* kCanvas = "MainCanvas";  // name and tag
    static constexpr const char* kScreens = "Screens";
    static constexpr float kCanvasWidth = 1080;
    static constexpr float kCanvasHeight = 1920;

    static void Build(platform::Player& player);
    // Registers Build as the scene "Main".
    static void Register(platform::Player& player);

    // The parts of a loaded scene (null before it is loaded).
    static platform::GameObject* Canvas(platform::Player& player);
    static platform::GameObject* Screens(platform::Player& player);
};
