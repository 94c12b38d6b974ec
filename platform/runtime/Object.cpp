/*
 * Gives each object a process-wide id and makes its shared life flag lazily, so that destruction
 * can turn outstanding handles null.
 */
#include "platform/runtime/Object.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<uint64_t> g_nextId{1};
}

Object::Object() : m_id(g_nextId.fetch_add(1, std::memory_order_relaxed)) {}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    if (m_alive) *m_alive = false;
}

const std::shared_ptr<bool>& Object::LifeFlag() const {
    if (!m_alive) m_alive = std::make_shared<bool>(true);
    return m_alive;
}

}  // namespace platform
