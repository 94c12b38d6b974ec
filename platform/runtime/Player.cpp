/*
 * Runs one app instance: its frame loop, component lifecycle hooks, scene loading, cloning,
 * destruction, and the table of singleton instances. Step drives the rest: it advances the clocks,
 * then works through dispatchers, Start, updates, routines and due destroys, using component lists
 * that scene changes mark dirty. Hooks are app code and may destroy or activate objects while a
 * loop is running, so loops hold weak handles or revisit slots that can be set to null. Work asked
 * for inside a frame, such as a scene load, is parked and applied near the frame's end.
 */
#include "platform/runtime/Player.h"

#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <system_error>

#include "platform/core/Diagnostics.h"
#include "platform/core/Random.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Input.h"
#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Preferences.h"
#include "platform/runtime/SecureStorage.h"
#include "platform/runtime/SystemInfo.h"

namespace platform {

namespace {
// Starts as null on each thread, so a worker needs its own PlayerScope before it can use the
// Current helpers.
thread_local Player* t_current = nullptr;
std::atomic<uint64_t> g_lookupsWithoutPlayer{0};

int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// ---- PlayerScope ----

PlayerScope::PlayerScope(Player& p) : m_previous(t_current) {
    // The initializer saved the old value first, so scopes nest: with A current, a scope for B
    // gives B, then A again. They must end in reverse order on the thread that made them.
    t_current = &p;
}
PlayerScope::PlayerScope(Player* p) : m_previous(t_current) {
    // Null is accepted here and leaves the thread without a current Player until the scope ends.
    t_current = p;
}
PlayerScope::~PlayerScope() {
    t_current = m_previous;
}

// ---- Registry ----

Component* Registry::Find(std::type_index type) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_map.find(type);
    return it == m_map.end() ? nullptr : it->second;
}

void Registry::Record(std::type_index type, Component* instance) {
    VORN_MAIN_THREAD_ONLY(m_player, "Registry::SetInstance");
    std::lock_guard<std::mutex> lock(m_mutex);
    // A later instance of the same type replaces the earlier record; null removes it.
    if (instance)
        m_map[type] = instance;
    else
        m_map.erase(type);
}

void Registry::Clear(std::type_index type, const Component* instance) {
    VORN_MAIN_THREAD_ONLY(m_player, "Registry::ClearInstance");
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_map.find(type);
    // The comparison matters when two instances overlap: if B was recorded after A, A's late clear
    // finds B and leaves it in place.
    if (it != m_map.end() && it->second == instance) m_map.erase(it);
}

void Registry::Forget(const Component* c) {
    VORN_MAIN_THREAD_ONLY(m_player, "Registry::Forget");
    std::lock_guard<std::mutex> lock(m_mutex);
    // Scans by value because one component may be recorded under several types, for example its
    // own and a base class.
    std::erase_if(m_map, [c](const auto& kv) { return kv.second == c; });
}

// ---- lookups without a Player ----

void ReportLookupWithoutPlayer(const std::type_info& type) {
    // Relaxed order is enough, since the counter guards no other data.
    g_lookupsWithoutPlayer.fetch_add(1, std::memory_order_relaxed);
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const std::string text = std::string("the instance of ") +
                             (status == 0 && demangled ? demangled : type.name()) +
                             " was looked up with no current Player on this thread";
    // The demangler allocates its result with malloc, so it is freed here, after the text has
    // copied it. On failure the pointer is null, which free accepts.
    std::free(demangled);
    std::fprintf(stderr, "vorn: error: %s\n", text.c_str());
    Diagnostics::Report(Diagnostics::Kind::ErrorLine, "registry", text);
}

uint64_t LookupsWithoutPlayer() {
    return g_lookupsWithoutPlayer.load(std::memory_order_relaxed);
}

// ---- Player ----

Player* Player::Current() {
    return t_current;
}

Player& Player::Require() {
    if (!t_current) throw std::logic_error("no Player is current on this thread");
    return *t_current;
}

std::filesystem::path Player::AssetsFolder() const {
    // The first source that is set wins: the option, then a non-empty VORN_ASSETS, then the source
    // tree.
    if (!m_options.assets.empty()) return m_options.assets;
    if (const char* env = std::getenv("VORN_ASSETS"); env && *env) return env;
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets";
}

Player::Player(PlayerOptions options)
    : m_options(std::move(options)), m_mainThread(std::this_thread::get_id()), m_registry(*this) {
    if (m_options.root.empty()) throw std::invalid_argument("Player needs a root folder");
    std::error_code ec;
    // Makes missing parents too, so the root itself need not exist. A folder that is already there
    // is not an error.
    std::filesystem::create_directories(DataFolder(), ec);
    if (ec) throw std::runtime_error("cannot make " + DataFolder().string() + ": " + ec.message());
    std::filesystem::create_directories(CacheFolder(), ec);
    if (ec) throw std::runtime_error("cannot make " + CacheFolder().string() + ": " + ec.message());
    m_targetFrameRate = m_options.targetFrameRate;
    m_startNanos = NowNanos();
    m_log = std::make_unique<EngineLog>(1000, false, m_options.name);
    m_routines = std::make_unique<RoutineScheduler>(*this);
    m_input = std::make_unique<platform::Input>(*this);
    m_prefs = std::make_unique<Preferences>(m_options.root / "prefs.json");
    m_secure = std::make_unique<SecureStorage>(m_options.root / "secure.dat");
    m_system = std::make_unique<SystemInfo>();
    m_audio = std::make_unique<AudioSystem>();
    m_device = std::make_unique<DeviceRecorder>();
    m_java = std::make_unique<JavaBridge>();
    // Comes down to the seed in the options, which the initializer list has already stored.
    SetRandom(nullptr);
}

Player::~Player() {
    // Hooks and destructors below may look up the current Player, so this one is made current for
    // the whole teardown.
    PlayerScope scope(*this);
    try {
        // The whole scene goes, as on quit: OnDisable and OnDestroy of every live component.
        while (!m_roots.empty()) DestroyTree(m_roots.back().get());
        while (!m_templates.empty()) DestroyTree(m_templates.back().get());
    } catch (const std::exception& e) {
        LogException(e, "Player shutdown");
    }
    // Goes after the scene, because disabling and forgetting components still calls into the
    // scheduler.
    m_routines.reset();
    // Worker threads may still reach the statics while they end (a completion on its way into
    // Loom's queue while the cloud client that runs it shuts down): the slots leave the map under
    // its lock and are destroyed outside it, so a late reach finds a fresh slot, never a dying one.
    for (;;) {
        decltype(m_statics) dying;
        {
            std::lock_guard<std::mutex> lock(m_staticsMutex);
            dying.swap(m_statics);
        }
        // A destructor run by clear() may call Statics and make a slot again, so the loop swaps
        // until it gets an empty map.
        if (dying.empty()) break;
        dying.clear();
    }
    try {
        // Saved after the hooks and the statics' destructors have run, so that preferences they
        // change are written as well.
        m_prefs->SaveIfDirty();
    } catch (const std::exception& e) {
        // Preferences the app changed last are lost: say so.
        LogException(e, "Player shutdown: preferences");
    }
}

platform::Input& Player::Input() {
    return *m_input;
}
Preferences& Player::Prefs() {
    return *m_prefs;
}
SecureStorage& Player::Secure() {
    return *m_secure;
}
SystemInfo& Player::System() {
    return *m_system;
}
AudioSystem& Player::Audio() {
    return *m_audio;
}
DeviceRecorder& Player::Device() {
    return *m_device;
}
EngineLog& Player::Log() {
    return *m_log;
}
JavaBridge& Player::Java() {
    return *m_java;
}
RandomSource& Player::Random() {
    return *m_random;
}

void Player::SetRandom(std::unique_ptr<RandomSource> source) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::SetRandom");
    if (source) {
        // Order of choice: the given source, then a repeatable one from a non-zero seed, then the
        // default one. The seed is narrowed to int, so its low 32 bits decide.
        m_random = std::move(source);
    } else if (m_options.randomSeed != 0) {
        m_random = std::make_unique<RandomSource>(static_cast<int>(m_options.randomSeed));
    } else {
        m_random = std::make_unique<RandomSource>();
    }
}

void Player::LogError(const std::string& message) {
    m_log->LogError(message);
}

void Player::LogException(const std::exception& e, const std::string& where) {
    m_log->LogException(where + ": " + e.what());
}

double Player::RealtimeExact() const {
    // The wall clock keeps moving within a frame: 2,500,000,000 ns since the start gives 2.5. The
    // virtual clock stands still between steps.
    if (m_options.wallClock) return static_cast<double>(NowNanos() - m_startNanos) / 1e9;
    return m_unscaledTime;
}

template <class F>
void Player::SafeCall(Component& c, const char* hook, F&& f) {
    // A failing hook is logged and swallowed here, so the caller's loop goes on with the next
    // component. The log line reads like "Type.Start on 'name': message".
    try {
        f();
    } catch (const std::exception& e) {
        LogException(e, c.TypeName() + "." + hook + " on '" + c.name() + "'");
    } catch (...) {
        LogError(c.TypeName() + "." + hook + " on '" + c.name() + "': unknown exception");
    }
}

// ---- hooks ----

void Player::Awaken(Component& c) {
    PlayerScope scope(*this);
    // Awake may destroy its own component; the handle tells whether c may still be touched
    // afterwards.
    Weak<Component> w(&c);
    if (!c.m_awoken) {
        // Set before the call, so neither a nested activation nor an exception makes Awake run a
        // second time.
        c.m_awoken = true;
        SafeCall(c, "Awake", [&] { c.Awake(); });
    }
    if (w && c.isActiveAndEnabled()) EnableHook(c);
}

void Player::EnableHook(Component& c) {
    // A component that has not had Awake is passed over, which keeps Awake ahead of OnEnable; the
    // code that runs Awake comes back here afterwards.
    if (c.m_enabledCalled || !c.m_awoken) return;
    c.m_enabledCalled = true;
    m_updateListDirty = true;  // it joins the frame lists
    SafeCall(c, "OnEnable", [&] { c.OnEnable(); });
}

void Player::DisableHook(Component& c) {
    if (!c.m_enabledCalled) return;
    // Cleared before OnDisable, so a nested disable returns at once and each OnEnable is paired
    // with one OnDisable.
    c.m_enabledCalled = false;
    m_updateListDirty = true;
    m_routines->StopAll(&c);
    SafeCall(c, "OnDisable", [&] { c.OnDisable(); });
}

void Player::SyncEnabled(Component& c) {
    PlayerScope scope(*this);
    if (c.isActiveAndEnabled())
        EnableHook(c);
    else
        DisableHook(c);
}

namespace {
// SyncSubtree's component lists, one per nesting depth (a hook may activate other objects), kept so
// that activating objects in a warm scene (a card dealt) allocates nothing. Per thread: each Player's
// hooks run on its main thread. A deque: a deeper call adding its list never moves the others.
thread_local std::deque<std::vector<Weak<Component>>> t_syncLists;
thread_local size_t t_syncDepth = 0;
}  // namespace

void Player::SyncSubtree(GameObject& root) {
    PlayerScope scope(*this);
    // Depth equals the size only when nesting goes deeper than before on this thread. The outer
    // call uses list 0; a hook that activates another object gets list 1, and both are reused
    // later.
    if (t_syncDepth == t_syncLists.size()) t_syncLists.emplace_back();
    std::vector<Weak<Component>>& list = t_syncLists[t_syncDepth];
    struct Depth {
        std::vector<Weak<Component>>& list;
        ~Depth() {
            // clear() keeps the capacity for the next use. Being in a destructor, this also runs
            // when an exception leaves the function, so the depth stays balanced.
            list.clear();
            --t_syncDepth;
        }
    } depth{list};
    // Raised before hooks run; otherwise a nested call would take this list and clear it during
    // the loop below.
    ++t_syncDepth;
    root.ForEachInTree([&](GameObject& o) {
        for (auto& c : o.m_components) list.emplace_back(c.get());
    });
    // Hooks run after the walk has finished, because they may add or remove components and
    // children. Each component's state is read at its turn, so changes made by an earlier hook
    // count.
    for (auto& w : list)
        if (Component* c = w.get()) SyncEnabled(*c);
}

void Player::MakeLive(const std::vector<GameObject*>& roots) {
    PlayerScope scope(*this);
    std::vector<Weak<Component>> list;
    for (GameObject* r : roots)
        r->ForEachInTree([&](GameObject& o) {
            // The whole set is marked live before the first Awake, so that finds made in a hook
            // already see the other new objects.
            o.m_live = true;
            for (auto& c : o.m_components) list.emplace_back(c.get());
        });
    SceneChanged();
    // Finishes the Awake calls before the first OnEnable, so OnEnable can rely on what the other
    // new components set up. A component already awoken by an earlier hook is skipped.
    for (auto& w : list)
        if (Component* c = w.get(); c && !c->m_awoken) {
            c->m_awoken = true;
            SafeCall(*c, "Awake", [&] { c->Awake(); });
        }
    // Active state is read again here: an Awake that switched an object off keeps its components
    // from getting OnEnable.
    for (auto& w : list)
        if (Component* c = w.get(); c && c->isActiveAndEnabled()) EnableHook(*c);
}

// ---- scene ----

GameObject* Player::CreateObject(std::string name, GameObject* parent) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::CreateObject");
    if (parent) return parent->CreateChild(std::move(name));
    auto obj = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), false));
    GameObject* raw = obj.get();
    // While a scene is being built the object stays not live, which is how ApplySceneLoad later
    // recognises it as new.
    raw->m_live = !BuildingScene();
    m_roots.push_back(std::move(obj));
    SceneChanged();
    return raw;
}

GameObject* Player::CreateTemplate(std::string name) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::CreateTemplate");
    auto obj = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), true));
    GameObject* raw = obj.get();
    m_templates.push_back(std::move(obj));
    return raw;
}

std::unique_ptr<GameObject> Player::Unlink(GameObject* obj) {
    // Ownership sits in exactly one of three lists: the parent's children, the templates or the
    // roots. The object moves out to the caller, and its former siblings keep their order.
    auto& list = obj->m_parent ? obj->m_parent->m_children : (obj->m_template ? m_templates : m_roots);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == obj) {
            std::unique_ptr<GameObject> out = std::move(*it);
            list.erase(it);
            obj->m_parent = nullptr;
            if (!obj->m_template) SceneChanged();
            return out;
        }
    throw std::logic_error("object '" + obj->m_name + "' is not in its parent's list");
}

void Player::RegisterScene(const std::string& name, SceneBuilder builder) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::RegisterScene");
    m_sceneBuilders[name] = std::move(builder);
}

void Player::LoadScene(const std::string& name) {
    auto it = m_sceneBuilders.find(name);
    if (it == m_sceneBuilders.end()) throw std::invalid_argument("no scene named '" + name + "'");
    // Passes a copy of the builder, so the registered one stays usable for the next load.
    LoadScene(name, it->second);
}

void Player::LoadScene(const std::string& name, SceneBuilder builder) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::LoadScene");
    // Inside a frame the request is stored for Step to apply. A second request in the same frame
    // replaces the first, so the last one wins.
    if (m_inFrame) {
        m_pendingSceneName = name;
        m_pendingScene = std::move(builder);
        return;
    }
    ApplySceneLoad(name, std::move(builder));
}

void Player::ApplySceneLoad(const std::string& name, SceneBuilder builder) {
    PlayerScope scope(*this);
    // The old scene goes, except what survives loads.
    std::vector<Weak<GameObject>> old;
    // Collected as weak handles first, since destroying a root changes m_roots and its hooks may
    // destroy other roots as well. The survival flag is read on roots, not on their children.
    for (auto& r : m_roots)
        if (!r->m_dontDestroy) old.emplace_back(r.get());
    for (auto& w : old)
        if (GameObject* o = w.get()) DestroyTree(o);
    m_sceneName = name;
    ++m_sceneLoads;
    // Above zero, CreateObject and Instantiate leave new objects without hooks until the build is
    // over.
    ++m_building;
    try {
        if (builder) builder(*this);
    } catch (...) {
        // Must be undone on failure too, or later objects would be treated as part of a build and
        // stay not live.
        --m_building;
        throw;
    }
    --m_building;
    // Everything made while building (roots, and children added to surviving objects) comes alive.
    std::vector<GameObject*> fresh;
    // Stops at the topmost object that is not live, because MakeLive walks its subtree itself. If
    // live A has new child B with child C, only B is collected; adding C would list its components
    // twice.
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        if (!o.m_live) {
            fresh.push_back(&o);
            return;
        }
        for (auto& ch : o.m_children) collect(*ch);
    };
    for (auto& r : m_roots) collect(*r);
    MakeLive(fresh);
}

// Copies depth first into a detached tree. The map links each original object and component to its
// copy, and comps keeps the copied components in tree order. If a Clone throws, the partial tree
// is freed and the scene is unchanged.
std::unique_ptr<GameObject> Player::CloneTree(const GameObject& src, bool tmpl, CloneMap& map,
                                              std::vector<Component*>& comps) {
    auto obj = std::unique_ptr<GameObject>(new GameObject(*this, src.m_name, tmpl));
    GameObject* raw = obj.get();
    raw->m_tag = src.m_tag;
    raw->m_layer = src.m_layer;
    // Only the object's own flag is copied; whether it is active in the hierarchy depends on the
    // new parent and is computed in Instantiate.
    raw->m_activeSelf = src.m_activeSelf;
    RectTransform& t = raw->m_transform;
    const RectTransform& s = src.m_transform;
    t.localPosition = s.localPosition;
    t.localEulerAngles = s.localEulerAngles;
    t.localScale = s.localScale;
    t.sizeDelta = s.sizeDelta;
    t.pivot = s.pivot;
    t.anchorMin = s.anchorMin;
    t.anchorMax = s.anchorMax;
    map.Add(&src, raw);
    for (auto& c : src.m_components) {
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) throw std::logic_error("Clone of " + c->TypeName() + " gave nothing");
        copy->m_owner = raw;
        map.Add(c.get(), copy.get());
        comps.push_back(copy.get());
        raw->m_components.push_back(std::move(copy));
    }
    for (auto& ch : src.m_children) {
        std::unique_ptr<GameObject> cc = CloneTree(*ch, tmpl, map, comps);
        cc->m_parent = raw;
        raw->m_children.push_back(std::move(cc));
    }
    return obj;
}

GameObject* Player::Instantiate(const GameObject& original, GameObject* parent) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::Instantiate");
    if (&original.player() != this)
        throw std::invalid_argument("Instantiate: the original is in another Player");
    if (parent && &parent->player() != this)
        throw std::invalid_argument("Instantiate: parent in another Player");
    PlayerScope scope(*this);
    CloneMap map;
    std::vector<Component*> comps;
    // The destination decides: a template cloned to the scene root becomes a scene object, while a
    // clone placed under a template is a template itself and gets no Awake.
    const bool tmpl = parent ? parent->m_template : false;
    // Cloned detached first: a parent inside the original must not be walked while it grows.
    std::unique_ptr<GameObject> owned = CloneTree(original, tmpl, map, comps);
    GameObject* root = owned.get();
    if (parent) {
        root->m_parent = parent;
        parent->m_children.push_back(std::move(owned));
    } else {
        m_roots.push_back(std::move(owned));
    }
    root->RecomputeActive(parent ? parent->m_activeInHierarchy : true);
    // Runs once the map is complete, so references between copies can be resolved in either
    // direction, and before Awake, so hooks already see the remapped ones.
    for (Component* copy : comps) SafeCall(*copy, "RemapReferences", [&] { copy->RemapReferences(map); });
    if (tmpl) return root;
    SceneChanged();
    // Under a parent that is not yet live the copy waits and comes alive together with it.
    const bool parentLive = parent ? parent->m_live : true;
    if (parentLive && !BuildingScene()) MakeLive({root});
    return root;
}

// ---- destroy ----

void Player::Destroy(GameObject* obj, float delay) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::Destroy");
    // The first request stands. Destroy(o, 5) at time 10 sets 15, and a later Destroy(o) without
    // delay leaves it at 15. A negative delay counts as 0.
    if (!obj || obj->m_destroyRequested) return;
    obj->m_destroyRequested = true;
    obj->m_destroyAt = m_time + (delay > 0 ? delay : 0);
    m_destroyObjects.emplace_back(obj);
}

void Player::Destroy(Component* c, float delay) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::Destroy");
    if (!c || c->m_destroyRequested) return;
    c->m_destroyRequested = true;
    c->m_destroyAt = m_time + (delay > 0 ? delay : 0);
    m_destroyComponents.emplace_back(c);
}

void Player::DestroyImmediate(GameObject* obj) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::DestroyImmediate");
    if (!obj) return;
    PlayerScope scope(*this);
    DestroyTree(obj);
}

void Player::DestroyImmediate(Component* c) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::DestroyImmediate");
    // Makes a call from the component's own OnDestroy a no-op, since the flag is set before that
    // hook runs.
    if (!c || c->m_destroyed) return;
    PlayerScope scope(*this);
    RunDestroyHooks(*c);
    GameObject* owner = c->m_owner;
    ForgetComponent(c);
    if (!owner) return;
    auto& list = owner->m_components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Taken out of the list before it is deleted: the destructor runs at the end of this
            // block, when the owner's list no longer has the entry.
            std::unique_ptr<Component> dead = std::move(*it);
            list.erase(it);
            SceneChanged();
            break;
        }
}

void Player::RunDestroyHooks(Component& c) {
    if (c.m_destroyed) return;
    Weak<Component> w(&c);
    DisableHook(c);
    // OnDisable may have destroyed the component, so c must not be touched past this point without
    // the check.
    if (!w) return;
    c.m_destroyed = true;
    // Catches routines that OnDisable itself started after DisableHook had stopped the earlier
    // ones.
    m_routines->StopAll(&c);
    if (c.m_awoken) SafeCall(c, "OnDestroy", [&] { c.OnDestroy(); });
}

void Player::RunDestroyHooks(GameObject& obj) {
    std::vector<Weak<Component>> list;
    obj.ForEachInTree([&](GameObject& o) {
        // Marks the subtree as already requested, so a deferred Destroy called on one of its
        // objects from a hook is ignored.
        o.m_destroyRequested = true;
        for (auto& c : o.m_components) list.emplace_back(c.get());
    });
    // Disable everything first, then destroy, as the engine does for a subtree.
    for (auto& w : list)
        if (Component* c = w.get()) DisableHook(*c);
    // Calls DisableHook once more for each survivor, which does nothing unless a hook enabled the
    // component again in between.
    for (auto& w : list)
        if (Component* c = w.get()) RunDestroyHooks(*c);
}

void Player::ForgetComponent(Component* c) {
    m_registry.Forget(c);
    m_routines->StopAll(c);
    // Entries are set to null, not erased, because Step and TickPass may be walking these lists by
    // index while a hook destroys components. Erasing would shift the rest and skip one.
    for (auto* list : {&m_startList, &m_tickList})
        for (auto& u : *list)
            if (u == c) u = nullptr;
}

void Player::DestroyTree(GameObject* obj) {
    Weak<GameObject> w(obj);
    RunDestroyHooks(*obj);
    if (!w) return;  // a hook destroyed it already
    // Drops the registry records, routines and list entries of the subtree while its components
    // still exist; after the delete those pointers would dangle.
    obj->ForEachInTree([&](GameObject& o) {
        for (auto& c : o.m_components) ForgetComponent(c.get());
    });
    std::unique_ptr<GameObject> dead = Unlink(obj);
    SceneChanged();
    dead.reset();
}

void Player::DestroyDue(bool all) {
    for (;;) {
        // Passes repeat until one destroys nothing, because hooks may queue more. If A's OnDestroy
        // calls Destroy(B), B is due at the current time and goes in the next pass, in the same
        // frame.
        bool any = false;
        if (!m_destroyComponents.empty()) {
            std::vector<Weak<Component>> due;
            // Due entries leave the queue before hooks run, since a hook may append to the same
            // vector. Handles whose target is already gone are dropped along the way.
            std::erase_if(m_destroyComponents, [&](Weak<Component>& w) {
                Component* c = w.get();
                if (!c) return true;
                // With a delay of 0.5 asked for at time 2.0, the component goes in the first frame
                // whose scaled time reaches 2.5.
                if (all || c->m_destroyAt <= m_time) {
                    due.push_back(w);
                    return true;
                }
                return false;
            });
            for (auto& w : due)
                if (Component* c = w.get()) {
                    any = true;
                    DestroyImmediate(c);
                }
        }
        if (!m_destroyObjects.empty()) {
            std::vector<Weak<GameObject>> due;
            std::erase_if(m_destroyObjects, [&](Weak<GameObject>& w) {
                GameObject* o = w.get();
                if (!o) return true;
                if (all || o->m_destroyAt <= m_time) {
                    due.push_back(w);
                    return true;
                }
                return false;
            });
            for (auto& w : due)
                if (GameObject* o = w.get()) {
                    any = true;
                    DestroyTree(o);
                }
        }
        if (!any) return;
    }
}

// ---- frame ----

void Player::RebuildUpdateList() {
    // Step calls this once, before Start. What a later hook enables marks the lists dirty again
    // and joins in the next frame.
    m_startList.clear();
    m_tickList.clear();
    // Only what is active takes part in a frame; an inactive object's subtree is inactive too, and
    // most of a scene is (panels and screens not shown).
    const auto walk = [this](auto& self, GameObject& o) -> void {
        if (!o.m_activeInHierarchy) return;
        for (auto& c : o.m_components) {
            if (!c->isActiveAndEnabled()) continue;
            if (!c->m_started) m_startList.push_back(c.get());
            // A component stays listed while either flag is unset, so one that has just LateUpdate
            // is kept and the Update pass skips it by its flag.
            if (!c->m_noUpdate || !c->m_noLateUpdate) m_tickList.push_back(c.get());
        }
        for (size_t i = 0; i < o.m_children.size(); ++i) self(self, *o.m_children[i]);
    };
    for (auto& r : m_roots)
        if (r->m_live) walk(walk, *r);
    m_updateListDirty = false;
}

bool Player::TickPass(bool Component::*none, void (Component::*hook)(), const char* name) {
    bool learned = false;  // a component turned out to have neither Update nor LateUpdate
    // Goes by index and reads the slot afresh, as a hook may null out entries ahead or its own.
    // Removal of components without either hook is left to Step, after both passes.
    for (size_t i = 0; i < m_tickList.size(); ++i) {
        Component* c = m_tickList[i];
        if (!c || c->*none || !c->m_started || !c->isActiveAndEnabled()) continue;
        SafeCall(*c, name, [c, hook] { (c->*hook)(); });
        // Re-read: the component may be gone by now.
        if (const Component* after = m_tickList[i]; after && after->m_noUpdate && after->m_noLateUpdate)
            learned = true;
    }
    return learned;
}

void Player::AddDispatcher(IFrameDispatcher* d) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::AddDispatcher");
    if (!d) return;
    // Adding the same dispatcher twice has no effect, so it runs once per frame.
    for (auto* x : m_dispatchers)
        if (x == d) return;
    m_dispatchers.push_back(d);
}

void Player::RemoveDispatcher(IFrameDispatcher* d) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::RemoveDispatcher");
    for (auto& x : m_dispatchers)
        if (x == d) x = nullptr;
    // During dispatch the slot just turns null, keeping the running loop's indexes valid; Step
    // removes the nulls afterwards.
    if (!m_dispatching) std::erase(m_dispatchers, nullptr);
}

void Player::Step(float dt) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::Step");
    if (m_inFrame) throw std::logic_error("Player::Step called inside a frame");
    if (dt < 0) dt = 0;
    PlayerScope scope(*this);
    // From here until the destroys are done, LoadScene defers its work and a nested Step throws.
    m_inFrame = true;

    // 1. clocks
    m_unscaledDeltaTime = dt;
    // With dt 0.02 and a time scale of 0.5, scaled time moves by 0.01 and unscaled time by 0.02. A
    // scale of 0 stops scaled time, and with it delayed destroys.
    m_deltaTime = dt * m_timeScale;
    m_unscaledTime += dt;
    m_time += static_cast<double>(m_deltaTime);
    ++m_frameCount;
    m_audio->SetTime(m_unscaledTime);

    // 2. input
    try {
        m_input->Step();
    } catch (const std::exception& e) {
        LogException(e, "input");
    }

    // 3. dispatchers
    m_dispatching = true;
    // The size is read each round, so a dispatcher added by another one's Dispatch still runs in
    // this frame.
    for (size_t i = 0; i < m_dispatchers.size(); ++i) {
        if (!m_dispatchers[i]) continue;
        try {
            m_dispatchers[i]->Dispatch();
        } catch (const std::exception& e) {
            LogException(e, "dispatch");
        }
    }
    m_dispatching = false;
    std::erase(m_dispatchers, nullptr);

    // 4. Start
    if (m_updateListDirty) RebuildUpdateList();
    bool started = false;
    for (size_t i = 0; i < m_startList.size(); ++i) {
        Component* c = m_startList[i];
        if (!c || c->m_started || !c->isActiveAndEnabled()) continue;
        // Set before the call, so a Start that throws is not tried again and the component still
        // gets its updates.
        c->m_started = true;
        started = true;
        SafeCall(*c, "Start", [c] { c->Start(); });
    }
    // Drops the started and destroyed entries in place, which avoids a full rebuild of the lists.
    if (started) std::erase_if(m_startList, [](const Component* c) { return !c || c->m_started; });

    // 5. Update
    bool learned = TickPass(&Component::m_noUpdate, &Component::Update, "Update");

    // 6. routines
    m_routines->RunWaiting();

    // 7. LateUpdate
    learned = TickPass(&Component::m_noLateUpdate, &Component::LateUpdate, "LateUpdate") || learned;
    if (learned)
        std::erase_if(m_tickList,
                      [](const Component* c) { return !c || (c->m_noUpdate && c->m_noLateUpdate); });

    // 8. end of frame
    m_routines->RunEndOfFrame();

    // 9. destroys, then a scene load asked for in this frame
    if (!m_destroyObjects.empty() || !m_destroyComponents.empty()) DestroyDue(false);
    // Cleared before the load, so hooks of the new scene run outside the frame and a LoadScene
    // they make is applied at once.
    m_inFrame = false;
    if (m_pendingScene) {
        SceneBuilder b = std::move(m_pendingScene);
        // A moved-from std::function has an unspecified state; the explicit null keeps the next
        // frame from loading the scene again.
        m_pendingScene = nullptr;
        try {
            ApplySceneLoad(m_pendingSceneName, std::move(b));
        } catch (const std::exception& e) {
            LogException(e, "LoadScene " + m_pendingSceneName);
        }
    }

    // 10. preferences
    try {
        // Comes after the scene load, so preferences changed by the new scene's hooks are saved in
        // this frame too.
        m_prefs->SaveIfDirty();
    } catch (const std::exception& e) {
        LogException(e, "preferences");
    }
}

void Player::RunFor(float seconds, float dt) {
    if (dt <= 0) throw std::invalid_argument("RunFor needs a positive dt");
    // Measured in unscaled time, so a time scale of 0 does not keep the loop from ending.
    const double end = m_unscaledTime + seconds;
    // RunFor(1, 0.25) takes four frames, and RunFor(0, 0.25) still takes one. The small tolerance
    // prevents an extra frame when the summed steps fall a rounding error short of the end.
    do {
        Step(dt);
    } while (m_unscaledTime + 1e-9 < end);
}

bool Player::StepUntil(const std::function<bool()>& pred, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        {
            PlayerScope scope(*this);
            if (pred()) return true;
        }
        Step(dt);
    }
    PlayerScope scope(*this);
    // Checks once more after the last frame: maxFrames 3 means up to three steps and four checks,
    // and maxFrames 0 is a single check without a step.
    return pred();
}

// ---- application state ----

namespace {
template <class F>
void ForActive(Player& p, F&& f) {
    // Handles are gathered first because f runs app hooks that may change the scene; a component
    // switched off by an earlier hook is then passed over.
    std::vector<Weak<Component>> list;
    p.ForEachObject([&](GameObject& o) {
        for (auto& c : o.components()) list.emplace_back(c.get());
    });
    for (auto& w : list)
        if (Component* c = w.get(); c && c->isActiveAndEnabled()) f(*c);
}
}  // namespace

void Player::SetPaused(bool paused) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::SetPaused");
    if (m_paused == paused) return;
    // Set before the hooks, so Paused() already gives the new value inside them and a repeated
    // call with it returns early.
    m_paused = paused;
    PlayerScope scope(*this);
    ForActive(*this, [&](Component& c) {
        SafeCall(c, "OnApplicationPause", [&] { c.OnApplicationPause(paused); });
    });
}

void Player::Quit() {
    VORN_MAIN_THREAD_ONLY(*this, "Player::Quit");
    if (m_quitRequested) return;
    // Also set before the hooks: a Quit called from OnApplicationQuit returns at once, so the
    // message goes out a single time.
    m_quitRequested = true;
    PlayerScope scope(*this);
    ForActive(*this, [&](Component& c) { SafeCall(c, "OnApplicationQuit", [&] { c.OnApplicationQuit(); }); });
}

RoutineHandle Player::StartRoutine(Routine r) {
    VORN_MAIN_THREAD_ONLY(*this, "Player::StartRoutine");
    PlayerScope scope(*this);
    return m_routines->Start(std::move(r), nullptr);
}

// ---- finds ----

namespace {
// True when `o`'s name and its ancestors' names end with the steps of `path` ("a/b": o is b, its
// parent is a). A leading '/' anchors the path at a root.
bool MatchesPath(const GameObject& o, std::string_view path) {
    bool anchored = !path.empty() && path.front() == '/';
    if (anchored) path.remove_prefix(1);
    const GameObject* cur = &o;
    while (!path.empty()) {
        // Works from the last step upwards. For "a/b" on b under a under r, it compares "b", then
        // "a", and matches with cur at r. "/a/b" fails there, because an anchored path must run
        // out of parents. An empty path matches any object; "/" alone matches none.
        const size_t slash = path.rfind('/');
        const std::string_view step = slash == std::string_view::npos ? path : path.substr(slash + 1);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        if (!cur || cur->name() != step) return false;
        cur = cur->parent();
    }
    return !anchored || cur == nullptr;
}
}  // namespace

bool PathMatches(const GameObject& o, std::string_view nameOrPath) {
    return MatchesPath(o, nameOrPath);
}

GameObject* Player::FindByName(std::string_view nameOrPath) const {
    VORN_MAIN_THREAD_ONLY(*this, "Player::FindByName");
    GameObject* found = nullptr;
    for (auto& r : m_roots) {
        if (!r->m_live || !r->m_activeInHierarchy) continue;
        std::function<void(GameObject&)> walk;
        walk = [&](GameObject& o) {
            // Ends the walk once something is found and skips inactive subtrees, so the result is
            // the first active match in depth-first order.
            if (found || !o.m_activeInHierarchy) return;
            if (MatchesPath(o, nameOrPath)) {
                found = &o;
                return;
            }
            for (auto& ch : o.m_children) walk(*ch);
        };
        walk(*r);
        if (found) return found;
    }
    return nullptr;
}

GameObject* Player::FindWithTag(std::string_view tag) const {
    VORN_MAIN_THREAD_ONLY(*this, "Player::FindWithTag");
    GameObject* found = nullptr;
    ForEachObject([&](GameObject& o) {
        // The walk cannot be stopped early, so the check on found keeps the first match in scene
        // order.
        if (!found && o.m_live && o.m_activeInHierarchy && o.m_tag == tag) found = &o;
    });
    return found;
}

std::vector<GameObject*> Player::FindGameObjectsWithTag(std::string_view tag) const {
    VORN_MAIN_THREAD_ONLY(*this, "Player::FindGameObjectsWithTag");
    std::vector<GameObject*> out;
    ForEachObject([&](GameObject& o) {
        if (o.m_live && o.m_activeInHierarchy && o.m_tag == tag) out.push_back(&o);
    });
    return out;
}

}  // namespace platform
