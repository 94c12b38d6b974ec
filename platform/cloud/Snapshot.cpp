/*
 * Gives read-only views into one JSON document shared by reference count. Make moves the document
 * to the heap once; Child and Children then hand out snapshots that point at nodes inside it and
 * share its ownership, so no JSON is copied and a child can outlive the snapshot it came from. A
 * null node pointer stands for no value, and Exists, which treats a JSON null the same way, guards
 * the other readers.
 */
#include "platform/cloud/Snapshot.h"

#include <nlohmann/json.hpp>

namespace platform::cloud {

using Json = nlohmann::ordered_json;

Snapshot Snapshot::Make(std::string key, Json&& value) {
    if (value.is_null()) return Snapshot(std::move(key), nullptr, nullptr);
    auto root = std::make_shared<const Json>(std::move(value));
    // Taken before root is moved below; the document itself stays put on the heap, so the pointer
    // remains valid.
    const Json* node = root.get();
    return Snapshot(std::move(key), std::move(root), node);
}

bool Snapshot::Exists() const {
    return m_node && !m_node->is_null();
}

std::string Snapshot::RawJson() const {
    return Exists() ? m_node->dump() : "null";
}

platform::Value Snapshot::Value() const {
    return Exists() ? platform::ValueFromJson(*m_node) : platform::Value();
}

Snapshot Snapshot::Child(std::string_view path) const {
    if (path.empty() || path == "/") return *this;
    // Once node is null the walk still goes on, so that the result carries the last segment as its
    // key.
    const Json* node = Exists() ? m_node : nullptr;
    std::string key;
    size_t start = 0;
    if (!path.empty() && path.front() == '/') start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view seg =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty()) break;  // a trailing "/" or the end
        key = std::string(seg);
        if (node && node->is_object()) {
            auto it = node->find(key);
            node = it == node->end() ? nullptr : &*it;
        } else if (node && node->is_array()) {
            size_t idx = 0;
            // At most nine digits keep idx far from overflow, and a leading zero is refused: "0"
            // and "10" are indexes, "01" is not.
            bool ok = !key.empty() && key.size() <= 9 && (key.size() == 1 || key[0] != '0');
            for (char c : key) {
                if (c < '0' || c > '9')
                    ok = false;
                else
                    idx = idx * 10 + static_cast<size_t>(c - '0');
            }
            node = ok && idx < node->size() ? &(*node)[idx] : nullptr;
        } else {
            node = nullptr;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (!node) return Snapshot(key, nullptr, nullptr);
    return Snapshot(key, m_root, node);
}

std::vector<Snapshot> Snapshot::Children() const {
    std::vector<Snapshot> out;
    if (!Exists()) return out;
    if (m_node->is_object()) {
        for (auto it = m_node->begin(); it != m_node->end(); ++it)
            out.push_back(Snapshot(it.key(), m_root, &*it));
    } else if (m_node->is_array()) {
        for (size_t i = 0; i < m_node->size(); ++i)
            out.push_back(Snapshot(std::to_string(i), m_root, &(*m_node)[i]));
    }
    return out;
}

size_t Snapshot::ChildrenCount() const {
    if (!Exists() || !(m_node->is_object() || m_node->is_array())) return 0;
    return m_node->size();
}

}  // namespace platform::cloud
