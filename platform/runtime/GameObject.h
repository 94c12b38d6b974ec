#pragma once
// GameObjects: the scene tree. Each object has a name, tag, layer, active flag, a rect transform,
// ordered children and components. Objects are made and owned by their Player (see
// Player::CreateObject / CreateTemplate, GameObject::CreateChild) and by their parents; app code
// holds plain pointers (or Weak<GameObject> where a pointer may outlive its target). Changes and
// lookups belong to the Player's main thread (asserted in test builds, see ThreadCheck.h).

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/ThreadCheck.h"

namespace platform {

class Component;
class GameObject;
class Player;

// Layout state of an object (no pixels are drawn). Local values are relative to the parent; the world
// values compose the parents' position, z rotation and scale (x and y rotations do not move children).
// anchoredPosition is the x, y of localPosition.
class RectTransform {
public:
    Vector3 localPosition;
    Vector3 localEulerAngles;  // degrees; z is the rotation in the screen plane
    Vector3 localScale = Vector3::one();
    Vector2 sizeDelta = {100, 100};
    Vector2 pivot = {0.5f, 0.5f};
    Vector2 anchorMin = {0.5f, 0.5f};
    Vector2 anchorMax = {0.5f, 0.5f};

    GameObject* gameObject() const { return m_owner; }

    Vector2 anchoredPosition() const { return localPosition.xy(); }
    void SetAnchoredPosition(Vector2 p) {
        localPosition.x = p.x;
        localPosition.y = p.y;
    }
    float localRotation() const { return localEulerAngles.z; }
    void SetLocalRotation(float zDegrees) { localEulerAngles.z = zDegrees; }
    Vector2 size() const { return sizeDelta; }  // width and height

    // World space.
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Vector3 lossyScale() const;
    float worldRotation() const;  // sum of the z rotations up to the root, degrees
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

private:
    friend class GameObject;
    GameObject* m_owner = nullptr;
};

// Maps the objects and components of a cloned template to their clones (used by RemapReferences).
class CloneMap {
public:
    // The clone of `original` when it lies inside the cloned subtree, else `original` itself
    // (references to objects outside the template keep pointing at them). Null stays null.
    template <class T>
    T* Remap(T* original) const {
        if (!original) return nullptr;
        auto it = m_map.find(static_cast<const void*>(original));
        return it == m_map.end() ? original : static_cast<T*>(const_cast<void*>(it->second));
    }
    template <class T>
    void RemapInPlace(T*& p) const {
        p = Remap(p);
    }
    bool Contains(const void* original) const { return m_map.count(original) != 0; }
    void Add(const void* original, const void* clone) { m_map[original] = clone; }

private:
    std::unordered_map<const void*, const void*> m_map;
};

class GameObject final : public Object {
public:
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    Player& player() const { return *m_player; }

    const std::string& name() const { return m_name; }
    void SetName(std::string name) {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::SetName");
        m_name = std::move(name);
    }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::SetTag");
        m_tag = std::move(tag);
    }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void SetLayer(int layer) {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::SetLayer");
        m_layer = layer;
    }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    // Runs OnEnable/OnDisable of the components whose active-and-enabled state changes (depth first),
    // and stops the routines of those that are disabled.
    void SetActive(bool active);

    // A template object (made by CreateTemplate, or a descendant of one) is never live: it gets no
    // hooks, no updates, and finds do not see it.
    bool isTemplate() const { return m_template; }
    // Marked to survive LoadScene; a child is moved to the root first.
    void DontDestroyOnLoad();
    bool dontDestroyOnLoad() const { return m_dontDestroy; }
    bool destroyRequested() const { return m_destroyRequested; }

    RectTransform& transform() { return m_transform; }
    const RectTransform& transform() const { return m_transform; }

    // Hierarchy. Children are ordered (the sibling index, drawing order: later is on top).
    GameObject* parent() const { return m_parent; }
    // Makes a new child at the last place; live at once unless a scene is being built.
    GameObject* CreateChild(std::string name);
    // Moves this object under `parent` (null: to the scene root) at the last place. The local
    // transform is kept unless worldPositionStays. Throws std::invalid_argument for a move under
    // itself or a descendant, or between a template and the scene.
    void SetParent(GameObject* parent, bool worldPositionStays = false);
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Throws std::out_of_range for an index outside 0..ChildCount()-1.
    GameObject* GetChild(int index) const;
    int GetSiblingIndex() const;
    // Clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    bool IsChildOf(const GameObject* ancestor) const;  // true for itself too
    // A descendant by path of names "a/b/c" (each step a direct child), inactive ones included, as
    // Transform.Find does; null when none.
    GameObject* Find(std::string_view path) const;
    // "root/child/this".
    std::string Path() const;

    // Components. AddComponent constructs T in place; on a live object Awake runs at once, then
    // OnEnable when the object is active in the hierarchy.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::AddComponent");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // The first component of type T (or derived from it), or null.
    template <class T>
    T* GetComponent() const {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::GetComponent");
        return FirstComponent<T>();
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::GetComponents");
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then descendants depth first. Inactive objects are skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::GetComponentInChildren");
        return FirstInChildren<T>(includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::GetComponentsInChildren");
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::GetComponentInParent");
        for (const GameObject* o = this; o; o = o->m_parent)
            if (auto* t = o->FirstComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_children; }

    // Depth-first walk of this subtree (this object first).
    template <class F>
    void ForEachInTree(F&& f) {
        f(*this);
        for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->ForEachInTree(f);
    }

private:
    friend class Player;
    friend class Component;
    GameObject(Player& player, std::string name, bool isTemplate);

    void Attach(std::unique_ptr<Component> c);
    // The lookups without the thread check (the public ones check once per call).
    template <class T>
    T* FirstComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* FirstInChildren(bool includeInactive) const {
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (auto* t = FirstComponent<T>()) return t;
        for (auto& ch : m_children)
            if (auto* t = ch->FirstInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : m_children) ch->CollectInChildren<T>(out, includeInactive);
    }
    void RecomputeActive(bool parentActive);

    Player* m_player;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_template = false;
    bool m_live = false;  // hooks have run (false while a scene or clone is being built)
    bool m_dontDestroy = false;
    bool m_destroyRequested = false;
    double m_destroyAt = 0;
    GameObject* m_parent = nullptr;
    RectTransform m_transform;
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
};

// True when `o` is named as the last step of `nameOrPath` and its ancestors as the steps before
// ("Popup/Ok": an object "Ok" whose parent is "Popup"). A leading '/' anchors the path at a root.
bool PathMatches(const GameObject& o, std::string_view nameOrPath);

}  // namespace platform
