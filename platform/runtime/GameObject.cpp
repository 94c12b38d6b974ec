/*
 * Computes world transforms by walking the parent chain on demand and carries out the changes to
 * the scene tree. World values are not stored, so moving a parent needs no update of its children;
 * the effective active flag is stored, and is pushed down the subtree after SetActive, SetParent
 * or CreateChild. Changes to the structure outside templates are reported through
 * Player::SceneChanged. SyncSubtree runs last, and only for a live object whose effective flag
 * really flipped.
 */
#include "platform/runtime/GameObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/runtime/Component.h"
#include "platform/runtime/Player.h"

namespace platform {

// ---- RectTransform ----

namespace {
// Positive angles turn x towards y: (1, 0) by 90 degrees gives about (0, 1). The early return
// keeps unrotated points exact, with no rounding from the trigonometry.
Vector3 RotateZ(Vector3 p, float degrees) {
    if (degrees == 0) return p;
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return {static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c), p.z};
}
// An axis scaled to zero has no inverse; 0 keeps infinities and NaN out of the positions computed
// from it.
float SafeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}
}  // namespace

// The order is scale, rotate, translate, then the same in each ancestor. With localPosition (10,
// 0), scale 2 and a 90 degree turn, local (1, 0) becomes (2, 0), then (0, 2), then (10, 2) in the
// parent's space.
Vector3 RectTransform::TransformPoint(Vector3 local) const {
    Vector3 p = localPosition + RotateZ(Vector3::Scale(localScale, local), localEulerAngles.z);
    GameObject* parent = m_owner ? m_owner->parent() : nullptr;
    return parent ? parent->transform().TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse order. The recursion goes first, so the root's transform is
// removed before this object's own; (10, 2) from the example there becomes (0, 2), (2, 0) and
// finally (1, 0).
Vector3 RectTransform::InverseTransformPoint(Vector3 world) const {
    GameObject* parent = m_owner ? m_owner->parent() : nullptr;
    Vector3 q = parent ? parent->transform().InverseTransformPoint(world) : world;
    Vector3 r = RotateZ(q - localPosition, -localEulerAngles.z);
    return {SafeDiv(r.x, localScale.x), SafeDiv(r.y, localScale.y), SafeDiv(r.z, localScale.z)};
}

// localPosition is already in the parent's space, so the object's own scale and rotation play no
// part here.
Vector3 RectTransform::position() const {
    GameObject* parent = m_owner ? m_owner->parent() : nullptr;
    return parent ? parent->transform().TransformPoint(localPosition) : localPosition;
}

void RectTransform::SetPosition(Vector3 world) {
    GameObject* parent = m_owner ? m_owner->parent() : nullptr;
    localPosition = parent ? parent->transform().InverseTransformPoint(world) : world;
}

Vector3 RectTransform::lossyScale() const {
    GameObject* parent = m_owner ? m_owner->parent() : nullptr;
    return parent ? Vector3::Scale(parent->transform().lossyScale(), localScale) : localScale;
}

float RectTransform::worldRotation() const {
    GameObject* parent = m_owner ? m_owner->parent() : nullptr;
    return localEulerAngles.z + (parent ? parent->transform().worldRotation() : 0.0f);
}

// ---- GameObject ----

GameObject::GameObject(Player& player, std::string name, bool isTemplate)
    : m_player(&player), m_name(std::move(name)), m_template(isTemplate) {
    m_transform.m_owner = this;
}

GameObject::~GameObject() {
    // Children first, then components (the engine hooks have run already).
    m_children.clear();
    m_components.clear();
}

// The owner is set and the component is stored before Awaken, so code run from there can already
// reach its object and find the component on it. The raw pointer stays valid because the move
// passes on only the ownership.
void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->m_owner = this;
    m_components.push_back(std::move(c));
    if (m_template) return;
    m_player->SceneChanged();
    if (m_live) m_player->Awaken(*raw);
}

// Updates flags only and runs no hooks; callers compare the flag before and after and call
// SyncSubtree themselves.
void GameObject::RecomputeActive(bool parentActive) {
    m_activeInHierarchy = parentActive && m_activeSelf;
    for (auto& ch : m_children) ch->RecomputeActive(m_activeInHierarchy);
}

void GameObject::SetActive(bool active) {
    VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::SetActive");
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    // Under an inactive parent the effective flag is false both before and after, so switching the
    // object on there changes only m_activeSelf.
    const bool before = m_activeInHierarchy;
    RecomputeActive(m_parent ? m_parent->m_activeInHierarchy : true);
    if (m_live && before != m_activeInHierarchy) m_player->SyncSubtree(*this);
}

void GameObject::DontDestroyOnLoad() {
    VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::DontDestroyOnLoad");
    if (m_template) return;
    // Passing true keeps the object where it is in the world once the parent's transform no longer
    // applies.
    if (m_parent) SetParent(nullptr, true);
    m_dontDestroy = true;
}

GameObject* GameObject::CreateChild(std::string name) {
    VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::CreateChild");
    auto obj = std::unique_ptr<GameObject>(new GameObject(*m_player, std::move(name), m_template));
    GameObject* raw = obj.get();
    raw->m_parent = this;
    raw->m_live = m_live && !m_template && !m_player->BuildingScene();
    raw->RecomputeActive(m_activeInHierarchy);
    m_children.push_back(std::move(obj));
    if (!m_template) m_player->SceneChanged();
    return raw;
}

// A null ancestor gives false, since the loop ends before null is compared.
bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (o == ancestor) return true;
    return false;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::SetParent");
    if (parent == m_parent) return;
    if (parent && parent->IsChildOf(this))
        throw std::invalid_argument("SetParent: '" + m_name + "' cannot move under itself or a descendant");
    if (parent && parent->m_template != m_template)
        throw std::invalid_argument("SetParent: cannot move '" + m_name +
                                    "' between a template and the scene");
    if (parent && &parent->player() != m_player)
        throw std::invalid_argument("SetParent: cannot move '" + m_name + "' to another Player");
    // Must be read while m_parent is still the old parent. The checks above throw before anything
    // has changed, so a refused move leaves the tree as it was.
    const Vector3 world = m_transform.position();
    // From here until the push into the new list, this local is what owns the object.
    std::unique_ptr<GameObject> self = m_player->Unlink(this);
    if (parent) {
        m_parent = parent;
        parent->m_children.push_back(std::move(self));
    } else {
        m_parent = nullptr;
        (m_template ? m_player->m_templates : m_player->m_roots).push_back(std::move(self));
    }
    // Only the position is preserved; local rotation and scale stay as they are and now combine
    // with the new parent's.
    if (worldPositionStays) m_transform.SetPosition(world);
    const bool before = m_activeInHierarchy;
    RecomputeActive(m_parent ? m_parent->m_activeInHierarchy : true);
    if (!m_template) m_player->SceneChanged();
    if (m_live && before != m_activeInHierarchy) m_player->SyncSubtree(*this);
}

GameObject* GameObject::GetChild(int index) const {
    VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::GetChild");
    if (index < 0 || index >= ChildCount())
        throw std::out_of_range("GetChild(" + std::to_string(index) + ") of '" + m_name + "' with " +
                                std::to_string(ChildCount()) + " children");
    return m_children[static_cast<size_t>(index)].get();
}

int GameObject::GetSiblingIndex() const {
    const auto& list =
        m_parent ? m_parent->m_children : (m_template ? m_player->m_templates : m_player->m_roots);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::SetSiblingIndex");
    auto& list = m_parent ? m_parent->m_children : (m_template ? m_player->m_templates : m_player->m_roots);
    const int from = GetSiblingIndex();
    if (from < 0) return;
    // The list holds at least this object once `from` is valid, so the upper bound is never below
    // 0.
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    // Rotating just the range between the two places keeps the others in order. For A B C D,
    // moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
    auto first = list.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    if (!m_template) m_player->SceneChanged();
}

void GameObject::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

void GameObject::SetAsLastSibling() {
    SetSiblingIndex(std::numeric_limits<int>::max());
}

// Empty steps are skipped, so "/a//b/" works like "a/b", and a path with no names at all gives
// null rather than this object. Each step takes the first child of that name without backtracking:
// if the first "a" has no "b", a second "a" is not tried.
GameObject* GameObject::Find(std::string_view path) const {
    VORN_MAIN_THREAD_ONLY(*m_player, "GameObject::Find");
    const GameObject* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (step.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& ch : cur->m_children)
            if (ch->m_name == step) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
    std::string out = m_name;
    for (const GameObject* o = m_parent; o; o = o->m_parent) out = o->m_name + "/" + out;
    return out;
}

}  // namespace platform
