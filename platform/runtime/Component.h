#pragma once
// Components: behaviour attached to a GameObject, with the engine's lifecycle hooks.
//
// Hook order (what the Player guarantees):
//  - Load (scene built, template cloned): every component of the new objects gets Awake, in tree
//    order (depth first, components in the order added); then every component whose object is
//    active in the hierarchy and that is enabled gets OnEnable, in the same order. Components of
//    inactive objects are awake too; they get OnEnable when they become active.
//  - AddComponent on a live object: Awake at once, then OnEnable when active and enabled.
//  - Start runs once, in the Start step of the first frame in which the component is active and
//    enabled, before its first Update. A component that never becomes active never starts.
//  - Each frame: Update (scene order), then routines, then LateUpdate (scene order). Only active and
//    enabled components that have started get them. Components added during a frame start with the
//    next one.
//  - SetEnabled(false), or deactivating the object or an ancestor, runs OnDisable (for components that
//    were active and enabled) and stops their routines; re-enabling runs OnEnable.
//  - Destroy: deferred to the end of the frame; then OnDisable (if it was active and enabled), then
//    OnDestroy. DestroyImmediate does the same at once. Every awake component gets OnDestroy once.
//  - SetPaused sends OnApplicationPause(paused) and Quit sends OnApplicationQuit to active and enabled
//    components, in tree order.
// Hooks run with their Player current on the calling thread.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/runtime/Object.h"
#include "platform/runtime/Routine.h"

namespace platform {

class GameObject;
class Player;
class RectTransform;
class CloneMap;

class Component : public Object {
public:
    Component();
    Component(const Component& o);  // copies settings (enabled), never the engine state
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject* gameObject() const { return m_owner; }
    RectTransform& transform() const;
    Player& player() const;           // the Player of the owning object
    const std::string& name() const;  // the object's name

    bool enabled() const { return m_enabled; }
    // Runs OnEnable / OnDisable when the change affects an active, live object.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool started() const { return m_started; }
    bool destroyRequested() const { return m_destroyRequested; }

    // A readable type name for scene dumps and logs (the demangled C++ name by default).
    virtual std::string TypeName() const;

    // Templates: Instantiate calls Clone for every component of the subtree, then RemapReferences
    // on every clone so that pointers into the template can be moved to the clones. Derive through
    // Cloneable<Derived> to get Clone from the copy constructor. The default Clone throws
    // std::logic_error naming the type.
    virtual std::unique_ptr<Component> Clone() const;
    virtual void RemapReferences(const CloneMap& map) { (void)map; }

    // Lifecycle hooks (see the order above). Called by the Player; app code may override any.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions mark the component as one without them, so the frame stops calling them:
    // an override must not call these.
    virtual void Update() { m_noUpdate = true; }
    virtual void LateUpdate() { m_noLateUpdate = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}

    // Routines. StartCoroutine runs the routine at once up to its first wait; on a component that is
    // not active and enabled it logs an error, runs nothing and returns an empty handle.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle h);
    void StopAllCoroutines();
    bool IsRunning(RoutineHandle h) const;

    // Delayed call by name: runs `action` after `delay` seconds of scaled time (a routine of this
    // component, so it stops with it). CancelInvoke drops the waiting calls of that name.
    void Invoke(const std::string& name, float delay, std::function<void()> action);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();  // all names
    bool IsInvoking(const std::string& name) const;

    // Convenience: the same as gameObject()->GetComponent<T>() and friends.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

private:
    friend class GameObject;
    friend class Player;

    GameObject* m_owner = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enabledCalled = false;  // OnEnable ran without a matching OnDisable
    bool m_started = false;
    bool m_noUpdate = false;      // its type has no Update of its own
    bool m_noLateUpdate = false;  // nor a LateUpdate
    bool m_destroyRequested = false;
    bool m_destroyed = false;  // OnDestroy ran
    double m_destroyAt = 0;
    std::unordered_map<std::string, std::vector<RoutineHandle>> m_invokes;
};

// CRTP helper: gives Derived a Clone() made with its copy constructor.
//     class Card : public platform::Cloneable<Card> { ... };
//     class Fancy : public platform::Cloneable<Fancy, Card> { ... };  // deriving from another component
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        static_assert(std::is_base_of_v<Component, Base>);
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace platform

// The GetComponent conveniences need GameObject.
#include "platform/runtime/GameObject.h"

namespace platform {
template <class T>
T* Component::GetComponent() const {
    return m_owner ? m_owner->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_owner ? m_owner->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
    return m_owner ? m_owner->GetComponentInParent<T>() : nullptr;
}
}  // namespace platform
