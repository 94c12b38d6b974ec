#include "platform/cloud/NodeStore.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/cloud/CloudPath.h"

namespace platform::cloud::detail {

namespace {

using Json = nlohmann::ordered_json;

// The subtree at path is the row at the path itself and the rows below it. '0' follows '/' in ASCII, so
// the range (path + "/", path + "0") holds exactly the descendants. Each half is its own statement:
// one "=" or one range keeps to a plain walk of the primary key, where "= OR range" would collect keys
// in a temporary table first.
constexpr const char* kSelectOne = "SELECT value FROM nodes WHERE path = ?1";
constexpr const char* kSelectBelow =
    "SELECT path, value FROM nodes WHERE path > ?1 AND path < ?2 ORDER BY path";
constexpr const char* kExistsBelow = "SELECT 1 FROM nodes WHERE path > ?1 AND path < ?2 LIMIT 1";
constexpr const char* kDeleteOne = "DELETE FROM nodes WHERE path = ?1";
constexpr const char* kDeleteBelow = "DELETE FROM nodes WHERE path > ?1 AND path < ?2";

void BindBelow(SqliteStmt& st, const std::string& path) {
    st.Bind(1, path + "/").Bind(2, path + "0");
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

using Leaf = std::pair<std::string, std::string>;  // path, scalar JSON text

void Flatten(const std::string& path, const Json& v, std::vector<Leaf>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) Flatten(path + "/" + it.key(), it.value(), out);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) Flatten(path + "/" + std::to_string(i), v[i], out);
    } else if (!v.is_null()) {
        out.emplace_back(path, v.dump());
    }
}

// Leaves go in a block of rows per statement: a statement per leaf costs several times more.
constexpr size_t kInsertBlock = 16;

// "INSERT OR REPLACE INTO nodes(path, value) VALUES(?,?),(?,?)..." with `rows` rows; one text per
// size for the whole program, so its address keys the connection's statement cache.
const char* InsertSql(size_t rows) {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t(kInsertBlock + 1);
        for (size_t n = 1; n <= kInsertBlock; ++n) {
            t[n] = "INSERT OR REPLACE INTO nodes(path, value) VALUES(?,?)";
            for (size_t i = 1; i < n; ++i) t[n] += ",(?,?)";
        }
        return t;
    }();
    return texts[rows].c_str();
}

void InsertLeaves(SqliteDb& db, const std::vector<Leaf>& leaves) {
    for (size_t at = 0; at < leaves.size();) {
        size_t rows = std::min(kInsertBlock, leaves.size() - at);
        auto& insert = db.Cached(InsertSql(rows));
        for (size_t i = 0; i < rows; ++i) {
            insert.BindStatic(static_cast<int>(2 * i + 1), leaves[at + i].first);
            insert.BindStatic(static_cast<int>(2 * i + 2), leaves[at + i].second);
        }
        insert.Run();
        at += rows;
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
    Json root;
    auto& one = db.Cached(kSelectOne);
    one.Bind(1, path);
    if (one.Step()) {
        Json leaf = Json::parse(one.Text(0), nullptr, false);
        if (!leaf.is_discarded()) root = std::move(leaf);
    }
    one.Reset();
    auto& st = db.Cached(kSelectBelow);
    BindBelow(st, path);
    while (st.Step()) {
        std::string rowPath = st.Text(0);
        Json leaf = Json::parse(st.Text(1), nullptr, false);
        if (leaf.is_discarded()) continue;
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
    auto& one = db.Cached(kSelectOne);
    one.Bind(1, path);
    bool found = one.Step();
    one.Reset();
    if (found) return true;
    auto& below = db.Cached(kExistsBelow);
    BindBelow(below, path);
    found = below.Step();
    below.Reset();
    return found;
}

bool IsRemoval(const Json& value) {
    if (value.is_object() || value.is_array()) {
        return std::all_of(value.begin(), value.end(), [](const Json& v) { return IsRemoval(v); });
    }
    return value.is_null();
}

void WriteNode(SqliteDb& db, const std::string& path, const Json& value) {
    auto& delOne = db.Cached(kDeleteOne);
    delOne.Bind(1, path);
    delOne.Run();
    auto& delBelow = db.Cached(kDeleteBelow);
    BindBelow(delBelow, path);
    delBelow.Run();
    // A scalar stored at an ancestor would hide the new node: an object replaces it. A removal leaves
    // it: there is nothing below a scalar to remove.
    if (!IsRemoval(value)) {
        for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            delOne.Bind(1, path.substr(0, slash));
            delOne.Run();
        }
        std::vector<Leaf> leaves;
        Flatten(path, value, leaves);
        InsertLeaves(db, leaves);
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
