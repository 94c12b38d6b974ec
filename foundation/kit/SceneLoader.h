#pragma once
// Loads another scene behind a progress window. The shown progress climbs by 0.01 per step while
// the scene loads in the background with its activation held back; activation is allowed once the
// load is ready and the bar is full. The loader keeps waiting for a slow load after the bar is
// full, and without any progress window it loads the scene all the same.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kit/SimpleSlider.h"
#include "platform/runtime/Component.h"

namespace Kesh {

// A background scene load: progress 0..0.9 while loading, held at 0.9 until activation is allowed.
struct SceneLoadOperation {
    std::string sceneName;
    float progress = 0;
    bool allowSceneActivation = false;
    bool isDone = false;
};

class SceneLoader : public platform::Cloneable<SceneLoader> {
public:
    platform::GameObject* LoadGroupPrefab = nullptr;  // template of the progress window
    platform::GameObject* LoadGroup = nullptr;        // the shown (or scene-placed) progress window
    SimpleSlider* simpleSlider = nullptr;
    float loadProgress = 0;  // shown, 0..1
    // Starts the background load of a scene; by default the scene is ready at once. Tests and
    // slow loaders put their own operation here and advance its progress.
    std::function<std::shared_ptr<SceneLoadOperation>(const std::string& sceneName)> loadOperationFactory;

    static SceneLoader* Instance();
    // The scenes by build index (scene data of the Player).
    static void SetBuildScenes(std::vector<std::string> sceneNames);
    static const std::vector<std::string>& BuildScenes();
    // The active scene's name.
    static std::string GetCurrentSceneName();

    // An index outside the build list is logged and ignored.
    void LoadScene(int buildIndex);
    void LoadScene(const std::string& sceneName);
    void ReLoadCurrentScene();

    // The running load, or null.
    const SceneLoadOperation* CurrentLoad() const { return m_op.get(); }

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::SceneLoader"; }

private:
    platform::Routine LoadRoutine(std::string sceneName);
    void Activate(SceneLoadOperation& op);
    void ShowProgress();
    std::shared_ptr<SceneLoadOperation> m_op;
};

}  // namespace Kesh
