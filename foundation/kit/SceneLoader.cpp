/*
 * Runs a scene change as a coroutine behind an optional progress window. The public load calls end
 * in LoadRoutine, which shows the window, starts the operation, fills the bar step by step and
 * calls Activate once the operation is ready. The bar's value is paced by time and only loosely
 * follows the operation's real progress. The build list and the recorded loader belong to the
 * current Player.
 */
#include "foundation/kit/SceneLoader.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/kit/GuiFader_v2.h"
#include "foundation/kit/KitSingleton.h"
#include "foundation/kit/SlotGuiController.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"

namespace Kesh {

namespace {

struct SceneLoaderStatics {
    std::vector<std::string> buildScenes;
};

constexpr float kStep = 0.01f;
constexpr float kFull = 0.99f;
constexpr float kReady = 0.9f;
constexpr int kSteps = 100;

}  // namespace

SceneLoader* SceneLoader::Instance() {
    return RecordedInstance<SceneLoader>();
}

void SceneLoader::SetBuildScenes(std::vector<std::string> sceneNames) {
    platform::CurrentStatics<SceneLoaderStatics>().buildScenes = std::move(sceneNames);
}

const std::vector<std::string>& SceneLoader::BuildScenes() {
    return platform::CurrentStatics<SceneLoaderStatics>().buildScenes;
}

std::string SceneLoader::GetCurrentSceneName() {
    platform::Player* p = platform::Player::Current();
    return p ? p->SceneName() : std::string();
}

void SceneLoader::Awake() {
    RecordFirstInstance(this);
}

void SceneLoader::OnDestroy() {
    player().Registry().ClearInstance<SceneLoader>(this);
}

void SceneLoader::LoadScene(int buildIndex) {
    const auto& scenes = BuildScenes();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size())) {
        player().Log().LogError("SceneLoader: no scene at build index " + std::to_string(buildIndex));
        return;
    }
    LoadScene(scenes[static_cast<size_t>(buildIndex)]);
}

void SceneLoader::LoadScene(const std::string& sceneName) {
    // A loader that is inactive or disabled ignores the request.
    if (!isActiveAndEnabled()) return;
    StartCoroutine(LoadRoutine(sceneName));
}

void SceneLoader::ReLoadCurrentScene() {
    LoadScene(player().SceneName());
}

void SceneLoader::ShowProgress() {
    if (simpleSlider) simpleSlider->SetValue(loadProgress);
}

void SceneLoader::Activate(SceneLoadOperation& op) {
    op.allowSceneActivation = true;
    // A failed load is logged and the operation is still marked done below, so LoadRoutine can end
    // and close the window.
    try {
        player().LoadScene(op.sceneName);
    } catch (const std::exception& e) {
        player().LogException(e, "SceneLoader.LoadScene");
    }
    op.progress = 1;
    op.isDone = true;
}

// The name is taken by value because the routine runs on after the caller's string may be gone.
platform::Routine SceneLoader::LoadRoutine(std::string sceneName) {
    loadProgress = 0;
    float estimate = 0.5f;

    // Without a template, a LoadGroup already placed in the scene is used. With a template but no
    // window controller, LoadGroup becomes null and the load goes on without a window.
    if (LoadGroupPrefab) {
        SlotGuiController* gui = SlotGuiController::Instance();
        PopUpsController* w = gui ? gui->ShowPopUp(LoadGroupPrefab) : nullptr;
        LoadGroup = w ? w->gameObject() : nullptr;
    }
    // The window can be destroyed during any wait below, so it is checked through this weak
    // reference.
    platform::Weak<platform::GameObject> group(LoadGroup);
    simpleSlider = LoadGroup ? LoadGroup->GetComponentInChildren<SimpleSlider>(true) : nullptr;
    ShowProgress();
    if (GuiFader_v2* fader = LoadGroup ? LoadGroup->GetComponent<GuiFader_v2>() : nullptr) {
        // The flag is shared with the callback, which may outlive this routine.
        auto faded = std::make_shared<bool>(false);
        fader->FadeIn(0, [faded]() { *faded = true; });
        // A window destroyed meanwhile cannot finish its fade.
        while (!*faded && group) co_await platform::NextFrame{};
    }

    m_op = loadOperationFactory ? loadOperationFactory(sceneName) : nullptr;
    if (!m_op) {
        m_op = std::make_shared<SceneLoadOperation>();
        m_op->progress = kReady;
    }
    m_op->sceneName = sceneName;
    // A later LoadScene call replaces m_op; the local copy keeps this routine on its own
    // operation.
    std::shared_ptr<SceneLoadOperation> op = m_op;

    float elapsed = 0;
    float last = player().Time();
    while (!op->isDone && loadProgress < kFull) {
        const float now = player().Time();
        elapsed += now - last;
        last = now;
        loadProgress = std::min(1.0f, loadProgress + kStep);
        // The slider is a child of the window and must not be used once the window is gone.
        if (!group) simpleSlider = nullptr;
        ShowProgress();
        // From half of the estimated time on, each step corrects the pace: below 0.5 progress the
        // waits grow by a tenth, above it they shrink, and at exactly 0.5 they stay. The starting
        // estimate of 0.5 s gives waits of 0.005 s, so the first correction comes after about 0.25
        // s.
        if (elapsed >= estimate / 2) {
            if (op->progress < 0.5f)
                estimate *= 1.1f;
            else if (op->progress > 0.5f)
                estimate /= 1.1f;
        }
        // Both conditions are needed: a ready load still waits for the bar, and if the bar fills
        // first the loop ends and the one below takes over.
        if (op->progress >= kReady && !op->allowSceneActivation && loadProgress >= kFull) Activate(*op);
        co_await platform::WaitForSeconds{estimate / kSteps};
    }
    // The bar is full but the load was not ready yet: wait for it rather than hang.
    while (!op->isDone) {
        if (op->progress >= kReady && !op->allowSceneActivation) {
            Activate(*op);
            break;
        }
        co_await platform::NextFrame{};
    }

    if (platform::GameObject* g = group.get()) {
        if (PopUpsController* w = g->GetComponent<PopUpsController>())
            w->CloseWindow();
        else
            g->SetActive(false);
    }
}

void SceneLoader::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(LoadGroup);
    map.RemapInPlace(simpleSlider);
}

}  // namespace Kesh
