#pragma once
// The answer of a one-shot database read: the value at a path, or no value when nothing is stored there.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Value.h"

namespace platform::cloud {

class Snapshot {
public:
    // No value, no key.
    Snapshot() = default;
    // For the backend: the value read at a path whose last segment is key.
    static Snapshot Make(std::string key, nlohmann::ordered_json&& value);

    bool Exists() const;
    // The last segment of the path ("" for the root).
    const std::string& Key() const { return m_key; }
    // The JSON text of the value; "null" without one.
    std::string RawJson() const;
    // The value (integers as int64, fractions as float64, objects as string-keyed tables); null without.
    platform::Value Value() const;
    // The value below this one at a relative path ("c", "current/chips"; an array's elements by index);
    // a snapshot without a value when there is none.
    Snapshot Child(std::string_view path) const;
    bool HasChild(std::string_view path) const { return Child(path).Exists(); }
    // The children of an object or array value, in stored order; empty for anything else.
    std::vector<Snapshot> Children() const;
    size_t ChildrenCount() const;

private:
    Snapshot(std::string key, std::shared_ptr<const nlohmann::ordered_json> root,
             const nlohmann::ordered_json* node)
        : m_key(std::move(key)), m_root(std::move(root)), m_node(node) {}

    std::string m_key;
    std::shared_ptr<const nlohmann::ordered_json> m_root;  // keeps m_node alive
    const nlohmann::ordered_json* m_node = nullptr;
};

}  // namespace platform::cloud
