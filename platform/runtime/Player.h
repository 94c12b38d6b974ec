#pragma once
// The Player: one running app (one phone). It owns the scene tree, the frame clocks, the routines,
// input, the singleton registry and the per-Player "static" state, and the device services
// (preferences, secure storage, system info, audio, device, engine log, Java bridge, random).
// Several Players may live in one process; the one current on a thread is Player::Current() (set
// with PlayerScope, and by the Player itself while it runs a frame or a hook).
//
// One frame (Step(dt)), always in this order:
//   1. clocks advance (Time, DeltaTime, FrameCount ...; they stand still for the rest of the frame)
//   2. input (injected events are applied)
//   3. dispatchers (realtime service callbacks)
//   4. Start of components that are active and enabled and have not started
//   5. Update, scene order (depth first, components in the order added)
//   6. routines waiting for the next frame, a time or a condition
//   7. LateUpdate, scene order
//   8. end-of-frame routines
//   9. deferred destroys that are due (OnDisable, then OnDestroy), then a scene load asked for
//      during the frame
//  10. dirty preferences are saved
// Nothing in an idle frame allocates.
//
// Threads: the thread that makes a Player is its main thread; only it steps the Player and touches
// its scene, routines and input (test builds assert it, see ThreadCheck.h). The registry's records
// and the statics may be read from any thread.
//
// The device services are declared here only: include the service's own header to use one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/ThreadCheck.h"

namespace platform {

class AudioSystem;
class DeviceRecorder;
class EngineLog;
class Input;
class JavaBridge;
class Player;
class Preferences;
class RandomSource;
class SecureStorage;
class SystemInfo;

struct PlayerOptions {
    std::filesystem::path root;   // data = root/data, cache = root/cache, preference files under root
    std::string name = "player";  // for logs
    // The realtime clock: false reads the virtual clock (advanced by Step's dt, for tests), true reads
    // the wall clock since the Player was made (the terminal player).
    bool wallClock = false;
    int targetFrameRate = -1;
    uint64_t randomSeed = 0;  // 0: seeded from the clock
    // Read-only text assets (catalogues, terms, flow graphs, configs); empty: the source tree's.
    std::filesystem::path assets;
};

// Realtime service callbacks run in the dispatch step of each frame.
class IFrameDispatcher {
public:
    virtual ~IFrameDispatcher() = default;
    virtual void Dispatch() = 0;
};

// Scene singletons: the recorded instance of a type, else the first object of that type found in
// the scene (inactive ones included), which is then recorded. Destroying a component clears its
// record.
//
// The records are locked: completions on worker threads (a sound, the busy mask, a notice) look up
// the instance they hand their work to. Recording and clearing happen on the main thread, in the
// components' load and destroy hooks; a worker never searches the scene, so off the main thread
// Instance() gives the recorded instance only.
class Registry {
public:
    explicit Registry(Player& player) : m_player(player) {}

    template <class T>
    T* Instance();
    // The recorded instance only (no search). Any thread.
    template <class T>
    T* Recorded() const {
        return static_cast<T*>(Find(std::type_index(typeid(T))));
    }
    template <class T>
    void SetInstance(T* instance) {
        Record(std::type_index(typeid(T)), instance);
    }
    // Clears the record only when it is `instance`.
    template <class T>
    void ClearInstance(T* instance) {
        Clear(std::type_index(typeid(T)), static_cast<Component*>(instance));
    }
    // Drops every record of this component (called when it is destroyed).
    void Forget(const Component* c);

private:
    Component* Find(std::type_index type) const;
    void Record(std::type_index type, Component* instance);  // null erases
    void Clear(std::type_index type, const Component* instance);

    Player& m_player;
    mutable std::mutex m_mutex;
    std::unordered_map<std::type_index, Component*> m_map;
};

class Player {
public:
    explicit Player(PlayerOptions options);
    // Destroys the scene (OnDisable, OnDestroy of every live component, with this Player current),
    // then the routines, then the per-Player statics.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The Player current on this thread, or null.
    static Player* Current();
    // Current() or throws std::logic_error (for code that cannot work without a Player).
    static Player& Require();

    const PlayerOptions& options() const { return m_options; }
    const std::filesystem::path& RootFolder() const { return m_options.root; }
    std::filesystem::path DataFolder() const { return m_options.root / "data"; }    // made on start
    std::filesystem::path CacheFolder() const { return m_options.root / "cache"; }  // made on start
    std::filesystem::path AssetsFolder() const;

    // ---- frames ----
    void Step(float dt);
    // Steps frames of `dt` until `seconds` of unscaled time have passed (at least one frame).
    void RunFor(float seconds, float dt = 1.0f / 30);
    // Steps until pred() is true (checked before each frame); false if maxFrames ran out first.
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 10000, float dt = 1.0f / 30);
    bool InFrame() const { return m_inFrame; }

    // ---- clocks ----
    float Time() const { return static_cast<float>(m_time); }  // scaled seconds since start
    double TimeExact() const { return m_time; }
    float UnscaledTime() const { return static_cast<float>(m_unscaledTime); }
    double UnscaledTimeExact() const { return m_unscaledTime; }
    // Wall clock (wallClock option) or the virtual unscaled clock.
    float RealtimeSinceStartup() const { return static_cast<float>(RealtimeExact()); }
    double RealtimeExact() const;
    float DeltaTime() const { return m_deltaTime; }
    float UnscaledDeltaTime() const { return m_unscaledDeltaTime; }
    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float s) {
        VORN_MAIN_THREAD_ONLY(*this, "Player::SetTimeScale");
        m_timeScale = s < 0 ? 0 : s;
    }
    int64_t FrameCount() const { return m_frameCount; }
    int TargetFrameRate() const { return m_targetFrameRate; }
    void SetTargetFrameRate(int fps) { m_targetFrameRate = fps; }
    std::thread::id MainThread() const { return m_mainThread; }
    bool IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }

    // ---- application state ----
    // Sends OnApplicationPause(paused) to every active and enabled component (only on a change).
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    // Sends OnApplicationQuit and marks the quit request (the terminal player then stops).
    void Quit();
    bool QuitRequested() const { return m_quitRequested; }

    // ---- scene ----
    using SceneBuilder = std::function<void(Player&)>;
    // Destroys every root object not marked DontDestroyOnLoad (OnDisable, OnDestroy), runs the
    // builder (objects it creates get no hooks yet), then Awake of every new component and OnEnable
    // of the active ones, in tree order. Asked for inside a frame, the load happens at the end of
    // that frame.
    void LoadScene(const std::string& name, SceneBuilder builder);
    void RegisterScene(const std::string& name, SceneBuilder builder);
    // A registered scene; throws std::invalid_argument for an unknown name.
    void LoadScene(const std::string& name);
    const std::string& SceneName() const { return m_sceneName; }
    // How many scene loads have been applied (objects that survive loads can notice a new scene).
    int64_t SceneLoads() const { return m_sceneLoads; }
    bool BuildingScene() const { return m_building > 0; }

    // The root objects in scene order.
    const std::vector<std::unique_ptr<GameObject>>& Scene() const { return m_roots; }
    // A new root object (at the end); live at once unless a scene is being built.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // A template root: never live, not in the scene, kept until the Player ends (or destroyed).
    GameObject* CreateTemplate(std::string name);

    // Deep copy of `original`'s subtree under `parent` (null: scene root), at the last place. Every
    // component is cloned with Clone(), then RemapReferences runs on every clone, then the clones
    // get Awake/OnEnable as a loaded scene does (unless a scene is being built: then with it).
    // The clone's root keeps the original's active flag and is named as the original.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    template <class T>
    T* Instantiate(const T& originalComponent, GameObject* parent = nullptr);

    // Deferred to the end of the frame (or after `delay` seconds of scaled time): OnDisable, then
    // OnDestroy of the components, then removal. Outside a frame it waits for the next one.
    void Destroy(GameObject* obj, float delay = 0);
    void Destroy(Component* c, float delay = 0);
    void DestroyImmediate(GameObject* obj);
    void DestroyImmediate(Component* c);

    // ---- finds (live scene objects, scene order; templates are never found) ----
    // An active object by name, or by path "a/b" from a root (GameObject.Find); null when none.
    GameObject* FindByName(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // Components on objects active in the hierarchy (any object with includeInactive).
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    template <class F>
    void ForEachObject(F&& f) const {
        VORN_MAIN_THREAD_ONLY(*this, "Player::ForEachObject");
        for (size_t i = 0; i < m_roots.size(); ++i) m_roots[i]->ForEachInTree(f);
    }

    // ---- singletons and statics ----
    platform::Registry& Registry() { return m_registry; }
    // Per-Player "static" state of an app class, default-constructed on first use and destroyed
    // with the Player (after the scene).
    template <class T>
    T& Statics();

    // ---- routines, input, dispatchers ----
    RoutineScheduler& Routines() { return *m_routines; }
    // A routine owned by no component (stops only when stopped or the Player ends).
    RoutineHandle StartRoutine(Routine r);
    platform::Input& Input();
    void AddDispatcher(IFrameDispatcher* d);
    void RemoveDispatcher(IFrameDispatcher* d);  // safe inside Dispatch

    // ---- services ----
    Preferences& Prefs();     // root/prefs.json
    SecureStorage& Secure();  // root/secure.dat
    SystemInfo& System();
    AudioSystem& Audio();  // told the unscaled clock every frame
    DeviceRecorder& Device();
    EngineLog& Log();  // any thread
    JavaBridge& Java();
    // The engine's uniform source (seeded from options.randomSeed, or the system when 0).
    RandomSource& Random();
    // Replaces the uniform source (tests fix every draw); null restores a fresh seeded one.
    void SetRandom(std::unique_ptr<RandomSource> source);

    // Errors and exceptions of hooks and routines go to the engine log, with where they happened.
    void LogError(const std::string& message);
    void LogException(const std::exception& e, const std::string& where);

    // ---- used by GameObject/Component ----
    void SceneChanged() { m_updateListDirty = true; }

private:
    friend class GameObject;
    friend class Component;
    friend class PlayerScope;

    struct StaticsBase {
        virtual ~StaticsBase() = default;
    };
    template <class T>
    struct StaticsHolder : StaticsBase {
        T value{};
    };

    void ApplySceneLoad(const std::string& name, SceneBuilder builder);
    void Awaken(Component& c);           // Awake (once), then OnEnable when active and enabled
    void EnableHook(Component& c);       // OnEnable unless it ran already
    void DisableHook(Component& c);      // routines stopped, OnDisable if OnEnable ran
    void SyncEnabled(Component& c);      // one of the two, from isActiveAndEnabled
    void SyncSubtree(GameObject& root);  // SyncEnabled of every component of the subtree
    template <class F>
    void SafeCall(Component& c, const char* hook, F&& f);
    void DestroyDue(bool all);
    void DestroyTree(GameObject* obj);  // hooks of a subtree, then unlink and delete
    void RunDestroyHooks(GameObject& obj);
    void RunDestroyHooks(Component& c);
    std::unique_ptr<GameObject> Unlink(GameObject* obj);
    void MakeLive(const std::vector<GameObject*>& roots);  // Awake, then OnEnable, of new subtrees
    void RebuildUpdateList();
    // One Update or LateUpdate pass over the tick list (none: the flag of components without the
    // hook); true when a component turned out to have neither.
    bool TickPass(bool Component::*none, void (Component::*hook)(), const char* name);
    void ForgetComponent(Component* c);
    std::unique_ptr<GameObject> CloneTree(const GameObject& src, bool tmpl, CloneMap& map,
                                          std::vector<Component*>& comps);

    PlayerOptions m_options;
    std::thread::id m_mainThread;
    // clocks
    double m_time = 0, m_unscaledTime = 0;
    float m_deltaTime = 0, m_unscaledDeltaTime = 0, m_timeScale = 1;
    int64_t m_frameCount = 0;
    int m_targetFrameRate = -1;
    int64_t m_startNanos = 0;
    bool m_inFrame = false;
    bool m_paused = false, m_quitRequested = false;
    // scene
    std::string m_sceneName;
    int64_t m_sceneLoads = 0;
    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<std::unique_ptr<GameObject>> m_templates;
    std::unordered_map<std::string, SceneBuilder> m_sceneBuilders;
    std::string m_pendingSceneName;
    SceneBuilder m_pendingScene;
    int m_building = 0;
    // Frame lists of the active and enabled components, in scene order, rebuilt when the scene or
    // what is active changes: those yet to start, and those that may have an Update or LateUpdate
    // (one found to have neither leaves at the frame's end). A scene holds thousands of components,
    // most of them inactive or with neither.
    std::vector<Component*> m_startList;
    std::vector<Component*> m_tickList;
    bool m_updateListDirty = true;
    std::vector<IFrameDispatcher*> m_dispatchers;
    bool m_dispatching = false;
    // destroys
    std::vector<Weak<GameObject>> m_destroyObjects;
    std::vector<Weak<Component>> m_destroyComponents;
    // services
    platform::Registry m_registry;
    std::unordered_map<std::type_index, std::unique_ptr<StaticsBase>> m_statics;
    // Worker threads reach statics too (Loom's queues); a slot never moves once made.
    mutable std::mutex m_staticsMutex;
    std::unique_ptr<RoutineScheduler> m_routines;
    std::unique_ptr<platform::Input> m_input;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SecureStorage> m_secure;
    std::unique_ptr<SystemInfo> m_system;
    std::unique_ptr<AudioSystem> m_audio;
    std::unique_ptr<DeviceRecorder> m_device;
    std::unique_ptr<EngineLog> m_log;
    std::unique_ptr<JavaBridge> m_java;
    std::unique_ptr<RandomSource> m_random;
};

// Sets the current Player of this thread for its lifetime; restores the previous one after.
class PlayerScope {
public:
    explicit PlayerScope(Player& p);
    explicit PlayerScope(Player* p);
    ~PlayerScope();
    PlayerScope(const PlayerScope&) = delete;
    PlayerScope& operator=(const PlayerScope&) = delete;

private:
    Player* m_previous;
};

// Helpers for app classes: the singleton / the statics of T in the current Player. Without a
// current Player, CurrentInstance and CurrentRecorded report the lookup (ReportLookupWithoutPlayer)
// and give null; CurrentStatics throws std::logic_error.
template <class T>
T* CurrentInstance();
// The recorded instance only, never a scene search (any thread).
template <class T>
T* CurrentRecorded();
template <class T>
T& CurrentStatics() {
    return Player::Require().Statics<T>();
}

// A lookup of `type` with no current Player on the calling thread: almost always a call from a
// thread the app never made current (a worker that forgot its PlayerScope). Written to stderr and
// counted process-wide, and reported to the fault observer (platform/core/Diagnostics.h).
void ReportLookupWithoutPlayer(const std::type_info& type);
uint64_t LookupsWithoutPlayer();

// ---- template definitions ----

template <class T>
T* CurrentInstance() {
    Player* p = Player::Current();
    if (!p) {
        ReportLookupWithoutPlayer(typeid(T));
        return nullptr;
    }
    return p->Registry().Instance<T>();
}

template <class T>
T* CurrentRecorded() {
    Player* p = Player::Current();
    if (!p) {
        ReportLookupWithoutPlayer(typeid(T));
        return nullptr;
    }
    return p->Registry().Recorded<T>();
}

template <class T>
T* Registry::Instance() {
    if (T* t = Recorded<T>()) return t;
    if (!m_player.IsMainThread()) return nullptr;  // the scene is not searched from a worker
    T* found = m_player.FindObjectOfType<T>(true);
    if (found) SetInstance<T>(found);
    return found;
}

template <class T>
T* Player::FindObjectOfType(bool includeInactive) const {
    VORN_MAIN_THREAD_ONLY(*this, "Player::FindObjectOfType");
    for (auto& r : m_roots) {
        if (!r->m_live) continue;
        if (T* t = r->FirstInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Player::FindObjectsOfType(bool includeInactive) const {
    VORN_MAIN_THREAD_ONLY(*this, "Player::FindObjectsOfType");
    std::vector<T*> out;
    for (auto& r : m_roots) {
        if (!r->m_live) continue;
        r->CollectInChildren<T>(out, includeInactive);
    }
    return out;
}

template <class T>
T& Player::Statics() {
    const std::type_index key(typeid(T));
    {
        std::lock_guard<std::mutex> lock(m_staticsMutex);
        auto it = m_statics.find(key);
        if (it != m_statics.end()) return static_cast<StaticsHolder<T>*>(it->second.get())->value;
    }
    // Built outside the lock: a constructor may reach other statics.
    auto made = std::make_unique<StaticsHolder<T>>();
    std::lock_guard<std::mutex> lock(m_staticsMutex);
    auto& slot = m_statics[key];
    if (!slot) slot = std::move(made);
    return static_cast<StaticsHolder<T>*>(slot.get())->value;
}

template <class T>
T* Player::Instantiate(const T& originalComponent, GameObject* parent) {
    const Component& c = originalComponent;
    GameObject* clone = Instantiate(*c.gameObject(), parent);
    // The component at the same place in the clone.
    const auto& src = c.gameObject()->components();
    for (size_t i = 0; i < src.size(); ++i)
        if (src[i].get() == &c) return dynamic_cast<T*>(clone->components()[i].get());
    return nullptr;
}

}  // namespace platform
