/*
 * Checks a component's own state and passes the work to the Player of its owner: enabling goes to
 * SyncEnabled, coroutines to Routines(). Delayed calls are coroutines too, with their handles kept
 * by name in m_invokes so they can be cancelled or queried. Without an owner, transform and player
 * throw, while the coroutine methods do nothing.
 */
#include "platform/runtime/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "platform/runtime/Player.h"
#include "platform/runtime/ThreadCheck.h"

namespace platform {

Component::Component() = default;

// Owner, lifecycle flags and pending invokes keep their defaults, so a copy starts its lifecycle
// afresh.
Component::Component(const Component& o) : Object(o), m_enabled(o.m_enabled) {}

Component::~Component() = default;

RectTransform& Component::transform() const {
    if (!m_owner) throw std::logic_error("component is not attached to an object");
    return m_owner->transform();
}

Player& Component::player() const {
    if (!m_owner) throw std::logic_error("component is not attached to an object");
    return m_owner->player();
}

const std::string& Component::name() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string none;
    return m_owner ? m_owner->name() : none;
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !m_destroyed && m_owner && m_owner->m_live && m_owner->m_activeInHierarchy;
}

void Component::SetEnabled(bool enabled) {
    VORN_MAIN_THREAD_ONLY(*this, "Component::SetEnabled");
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // The flag is already set here, so code run by SyncEnabled sees the new value. On an object
    // that is not live the flag is only stored.
    if (m_owner && m_owner->m_live) m_owner->m_player->SyncEnabled(*this);
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the raw name when demangling fails. The demangled buffer is malloc memory,
    // hence free, which accepts null.
    std::string out = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return out;
}

std::unique_ptr<Component> Component::Clone() const {
    throw std::logic_error("component " + TypeName() + " cannot be cloned (derive it from Cloneable)");
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    VORN_MAIN_THREAD_ONLY(*this, "Component::StartCoroutine");
    if (!isActiveAndEnabled()) {
        // Without an owner there is no Player to log to, so the refusal is silent.
        if (m_owner)
            m_owner->m_player->LogError("Coroutine couldn't be started because the game object '" +
                                        m_owner->name() + "' is inactive or the component disabled");
        return {};
    }
    return m_owner->m_player->Routines().Start(std::move(routine), this);
}

void Component::StopCoroutine(RoutineHandle h) {
    VORN_MAIN_THREAD_ONLY(*this, "Component::StopCoroutine");
    if (m_owner && h) m_owner->m_player->Routines().Stop(h);
}

void Component::StopAllCoroutines() {
    VORN_MAIN_THREAD_ONLY(*this, "Component::StopAllCoroutines");
    if (m_owner) m_owner->m_player->Routines().StopAll(this);
}

bool Component::IsRunning(RoutineHandle h) const {
    return m_owner && m_owner->m_player->Routines().IsRunning(h);
}

namespace {
// Takes action by value so that it lives in the coroutine frame across the wait; a reference could
// dangle.
Routine InvokeAfter(float delay, std::function<void()> action) {
    co_await WaitForSeconds{delay};
    if (action) action();
}
}  // namespace

void Component::Invoke(const std::string& name, float delay, std::function<void()> action) {
    VORN_MAIN_THREAD_ONLY(*this, "Component::Invoke");
    RoutineHandle h = StartCoroutine(InvokeAfter(delay, std::move(action)));
    if (!h) return;
    auto& list = m_invokes[name];
    // Finished calls are pruned here, so repeated use of one name does not grow its list forever.
    std::erase_if(list, [this](RoutineHandle x) { return !IsRunning(x); });
    list.push_back(h);
}

void Component::CancelInvoke(const std::string& name) {
    VORN_MAIN_THREAD_ONLY(*this, "Component::CancelInvoke");
    auto it = m_invokes.find(name);
    if (it == m_invokes.end()) return;
    // Taken out of the map before stopping, so the loop stays valid even if a stop leads back into
    // m_invokes.
    auto list = std::move(it->second);
    m_invokes.erase(it);
    for (RoutineHandle h : list) StopCoroutine(h);
}

void Component::CancelInvoke() {
    VORN_MAIN_THREAD_ONLY(*this, "Component::CancelInvoke");
    auto all = std::move(m_invokes);
    m_invokes.clear();
    for (auto& [name, list] : all)
        for (RoutineHandle h : list) StopCoroutine(h);
}

bool Component::IsInvoking(const std::string& name) const {
    auto it = m_invokes.find(name);
    if (it == m_invokes.end()) return false;
    // Handles of finished calls can linger in the list, so each is checked for still running.
    for (RoutineHandle h : it->second)
        if (IsRunning(h)) return true;
    return false;
}

}  // namespace platform
