#pragma once
// Base of GameObject and Component: identity and a weak handle that notices destruction.
//
// App code keeps plain pointers to objects and components, as the scene wires them. Where a pointer
// may outlive its target (a callback that fires after the object went away), hold a Weak<T>: it reads
// as null once the target has been destroyed.

#include <cstdint>
#include <memory>

namespace platform {

class Object {
public:
    Object();
    Object(const Object&);  // a copy is a new object: new id, no weak handles
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Unique within the process, never reused.
    uint64_t InstanceId() const { return m_id; }

    // Flag shared with the Weak handles of this object; false once the object is destroyed.
    const std::shared_ptr<bool>& LifeFlag() const;

private:
    uint64_t m_id;
    mutable std::shared_ptr<bool> m_alive;  // made on first use only
};

// A pointer that reads as null once its target has been destroyed (main thread only).
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* p) : m_p(p) {
        if (p) m_alive = static_cast<const Object*>(p)->LifeFlag();
    }
    T* get() const { return m_alive && *m_alive ? m_p : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Weak& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Weak(); }

private:
    T* m_p = nullptr;
    std::shared_ptr<bool> m_alive;
};

}  // namespace platform
