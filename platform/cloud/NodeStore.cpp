#include "platform/cloud/NodeStore.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/cloud/CloudPath.h"

namespace platform::cloud::detail {

namespace {

using Json = nlohmann::ordered_json;

// Rows of the subtree at path: the path itself, or a path below it. '0' follows '/' in ASCII, so the
// range (path + "/", path + "0") holds exactly the descendants.
constexpr const char* kSelectSubtree =
    "SELECT path, value FROM nodes WHERE path = ?1 OR (path > ?2 AND path < ?3) ORDER BY path";
constexpr const char* kExistsSubtree =
    "SELECT 1 FROM nodes WHERE path = ?1 OR (path > ?2 AND path < ?3) LIMIT 1";
constexpr const char* kDeleteSubtree = "DELETE FROM nodes WHERE path = ?1 OR (path > ?2 AND path < ?3)";
constexpr const char* kDeleteOne = "DELETE FROM nodes WHERE path = ?1";
constexpr const char* kInsert = "INSERT OR REPLACE INTO nodes(path, value) VALUES(?1, ?2)";

void BindSubtree(SqliteStmt& st, const std::string& path) {
    st.Bind(1, path).Bind(2, path + "/").Bind(3, path + "0");
}

bool IsIndexKey(const std::string& k, size_t& out) {
    if (k.empty() || k.size() > 9 || (k.size() > 1 && k[0] == '0')) return false;
    size_t v = 0;
    for (char c : k) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<size_t>(c - '0');
    }
    out = v;
    return true;
}

void ArraysFromObjects(Json& j) {
    if (!j.is_object()) return;
    for (auto& [k, v] : j.items()) ArraysFromObjects(v);
    std::vector<const Json*> slots(j.size(), nullptr);
    for (auto it = j.begin(); it != j.end(); ++it) {
        size_t idx;
        if (!IsIndexKey(it.key(), idx) || idx >= slots.size() || slots[idx]) return;
        slots[idx] = &it.value();
    }
    Json arr = Json::array();
    for (const Json* s : slots) arr.push_back(*s);
    j = std::move(arr);
}

void Flatten(SqliteStmt& insert, const std::string& path, const Json& v) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) Flatten(insert, path + "/" + it.key(), it.value());
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) Flatten(insert, path + "/" + std::to_string(i), v[i]);
    } else if (!v.is_null()) {
        insert.Bind(1, path).Bind(2, v.dump());
        insert.Run();
    }
}

void CollectLeaves(const std::string& path, const Json& v, std::map<std::string, const Json*>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) CollectLeaves(path + "/" + it.key(), it.value(), out);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) CollectLeaves(path + "/" + std::to_string(i), v[i], out);
    } else if (!v.is_null()) {
        out[path] = &v;
    }
}

bool IsTimestampPlaceholder(const Json& v) {
    if (!v.is_object() || v.size() != 1) return false;
    auto it = v.find(".sv");
    return it != v.end() && it->is_string() && it->get_ref<const std::string&>() == "timestamp";
}

}  // namespace

Json ReadNode(SqliteDb& db, const std::string& path) {
    auto& st = db.Cached(kSelectSubtree);
    BindSubtree(st, path);
    Json root;
    while (st.Step()) {
        std::string rowPath = st.Text(0);
        Json leaf = Json::parse(st.Text(1), nullptr, false);
        if (leaf.is_discarded()) continue;
        if (rowPath.size() == path.size()) {
            root = std::move(leaf);
            continue;
        }
        Json* node = &root;
        size_t pos = path.size() + 1;  // after the '/' that follows the base path
        while (true) {
            size_t slash = rowPath.find('/', pos);
            std::string key =
                rowPath.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
            if (!node->is_object()) *node = Json::object();
            node = &(*node)[key];
            if (slash == std::string::npos) break;
            pos = slash + 1;
        }
        *node = std::move(leaf);
    }
    st.Reset();
    ArraysFromObjects(root);
    return root;
}

bool NodeExists(SqliteDb& db, const std::string& path) {
    auto& st = db.Cached(kExistsSubtree);
    BindSubtree(st, path);
    bool found = st.Step();
    st.Reset();
    return found;
}

bool IsRemoval(const Json& value) {
    if (value.is_object() || value.is_array()) {
        return std::all_of(value.begin(), value.end(), [](const Json& v) { return IsRemoval(v); });
    }
    return value.is_null();
}

void WriteNode(SqliteDb& db, const std::string& path, const Json& value) {
    auto& del = db.Cached(kDeleteSubtree);
    BindSubtree(del, path);
    del.Run();
    // A scalar stored at an ancestor would hide the new node: an object replaces it. A removal leaves
    // it: there is nothing below a scalar to remove.
    if (!IsRemoval(value)) {
        auto& delOne = db.Cached(kDeleteOne);
        for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            delOne.Bind(1, path.substr(0, slash));
            delOne.Run();
        }
        Flatten(db.Cached(kInsert), path, value);
    }
}

bool SameStoredValue(const Json& a, const Json& b) {
    std::map<std::string, const Json*> left, right;
    CollectLeaves("", a, left);
    CollectLeaves("", b, right);
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const auto& l, const auto& r) {
        return l.first == r.first && *l.second == *r.second;
    });
}

std::string CheckValue(Json& value, int64_t nowMs, size_t depthLeft) {
    if (value.is_object()) {
        if (IsTimestampPlaceholder(value)) {
            value = nowMs;
            return {};
        }
        if (depthLeft == 0) return "value nested too deeply";
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!IsValidDbKey(it.key())) return "invalid key \"" + it.key() + "\"";
            std::string err = CheckValue(it.value(), nowMs, depthLeft - 1);
            if (!err.empty()) return err;
        }
    } else if (value.is_array()) {
        if (depthLeft == 0) return "value nested too deeply";
        for (auto& e : value) {
            std::string err = CheckValue(e, nowMs, depthLeft - 1);
            if (!err.empty()) return err;
        }
    } else if (value.is_string()) {
        if (!IsValidUtf8(value.get_ref<const std::string&>())) return "text is not valid UTF-8";
    } else if (value.is_number_float()) {
        double d = value.get<double>();
        if (d != d || d - d != 0) return "number is not finite";
    }
    return {};
}

}  // namespace platform::cloud::detail
