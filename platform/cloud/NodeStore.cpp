#include "platform/cloud/NodeStore.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/cloud/CloudPath.h"

namespace platform::cloud::detail {

namespace {

using Json = nlohmann::ordered_json;

// The subtree at path is the row at the path itself and the rows below it. '0' follows '/' in ASCII, so
// the range (path + "/", path + "0") holds exactly the descendants. Each half is its own statement:
// one "=" or one range keeps to a plain walk of the primary key, where "= OR range" would collect keys
// in a temporary table first.
constexpr const char* kSelectBelow =
    "SELECT path, value FROM nodes WHERE path > ?1 AND path < ?2 ORDER BY path";
constexpr const char* kExistsBelow = "SELECT 1 FROM nodes WHERE path > ?1 AND path < ?2 LIMIT 1";
constexpr const char* kDeleteOne = "DELETE FROM nodes WHERE path = ?1";
constexpr const char* kDeleteBelow = "DELETE FROM nodes WHERE path > ?1 AND path < ?2";
constexpr const char* kInsert = "INSERT OR REPLACE INTO nodes(path, value) VALUES(?1, ?2)";

void BindBelow(SqliteStmt& st, const std::string& path) {
    st.Bind(1, path + "/").Bind(2, path + "0");
}

// Paths have at most this many segments (the database's rule), so at most this many ancestors.
constexpr size_t kMaxDepth = 32;

using Object = Json::object_t;
using Entries = std::vector<std::pair<const std::string, Json>>;  // what an ordered object holds

// Appends a key known to be new (a lookup first would make building an object quadratic).
void AppendMember(Json& object, const std::string& key, Json value) {
    static_cast<Entries&>(object.get_ref<Object&>()).emplace_back(key, std::move(value));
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

// The form a value is stored in: arrays as objects keyed "0".."n-1", without nulls and without
// objects that hold no leaf; null when nothing is left.
Json StoredForm(const Json& v) {
    if (!v.is_object() && !v.is_array()) return v;
    Json out = Json::object();
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            Json child = StoredForm(it.value());
            if (!child.is_null()) AppendMember(out, it.key(), std::move(child));
        }
    } else {
        for (size_t i = 0; i < v.size(); ++i) {
            Json child = StoredForm(v[i]);
            if (!child.is_null()) AppendMember(out, std::to_string(i), std::move(child));
        }
    }
    return out.empty() ? Json() : out;
}

// Whether the value is stored as it is: no arrays, no nulls, no empty objects (a lone null at the top
// is a removal, and also stored "as it is": as nothing).
bool InStoredForm(const Json& v, bool top = true) {
    if (v.is_array()) return false;
    if (v.is_null()) return top;
    if (!v.is_object()) return true;
    if (v.empty()) return false;
    return std::all_of(v.begin(), v.end(), [](const Json& c) { return InStoredForm(c, false); });
}

// Members in the order of their leaves' paths, as a walk of the rows in key order meets them: a key
// that is a prefix of another comes first when it holds a scalar (its path ends there), else as "key/".
void SortMembers(Json& j) {
    if (!j.is_object()) return;
    auto& entries = static_cast<Entries&>(j.get_ref<Object&>());
    for (auto& e : entries) SortMembers(e.second);
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto before = [&](size_t a, size_t b) {
        const std::string& ka = entries[a].first;
        const std::string& kb = entries[b].first;
        size_t n = std::min(ka.size(), kb.size());
        int c = std::char_traits<char>::compare(ka.data(), kb.data(), n);
        if (c != 0) return c < 0;
        if (ka.size() == kb.size()) return false;
        // One key is a prefix of the other: the longer one's next byte meets the shorter one's end
        // (a scalar) or its "/" (an object).
        if (ka.size() < kb.size()) {
            return !entries[a].second.is_object() ||
                   static_cast<unsigned char>('/') < static_cast<unsigned char>(kb[n]);
        }
        return entries[b].second.is_object() &&
               static_cast<unsigned char>(ka[n]) < static_cast<unsigned char>('/');
    };
    if (std::is_sorted(order.begin(), order.end(), before)) return;
    std::stable_sort(order.begin(), order.end(), before);
    Json sorted = Json::object();
    for (size_t i : order) AppendMember(sorted, entries[i].first, std::move(entries[i].second));
    j = std::move(sorted);
}

// The segments of `path` below `base` (a proper ancestor of it).
std::vector<std::string> RelativeSegments(const std::string& base, const std::string& path) {
    std::vector<std::string> segs;
    size_t pos = base.size() + 1;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        segs.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return segs;
}

// Rows never lie inside one another: a row at path or at an ancestor of it holds the whole node, and
// then nothing lies below path. There is at most one such row; its path and value.
struct NodeRow {
    std::string path;
    Json value;
};

// "SELECT path, value FROM nodes WHERE path IN (?,?...)" with `n` places; one text per count for the
// whole program, so that its address keys the connection's statement cache.
const char* SelectAmongSql(size_t n) {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t(kMaxDepth + 2);
        for (size_t k = 1; k < t.size(); ++k) {
            t[k] = "SELECT path, value FROM nodes WHERE path IN (?";
            for (size_t i = 1; i < k; ++i) t[k] += ",?";
            t[k] += ")";
        }
        return t;
    }();
    return n < texts.size() ? texts[n].c_str() : nullptr;
}

std::optional<NodeRow> FindRowAtOrAbove(SqliteDb& db, const std::string& path) {
    // The root (""), then "/a", "/a/b", ... up to path itself, in one statement.
    std::vector<std::string_view> prefixes;
    if (!path.empty()) {
        for (size_t slash = 0; slash != std::string::npos; slash = path.find('/', slash + 1))
            prefixes.push_back(std::string_view(path).substr(0, slash));
    }
    prefixes.push_back(path);
    const char* sql = SelectAmongSql(prefixes.size());
    if (!sql) throw std::runtime_error("path too deep: " + path);
    auto& st = db.Cached(sql);
    for (size_t i = 0; i < prefixes.size(); ++i) st.BindStatic(static_cast<int>(i + 1), prefixes[i]);
    std::optional<NodeRow> row;
    if (st.Step()) {
        row = NodeRow{st.Text(0), Json::parse(st.Text(1), nullptr, false)};
        if (row->value.is_discarded()) row->value = Json();
    }
    st.Reset();
    return row;
}

// The member at the relative path inside a stored value; null when there is none.
const Json* Descend(const Json& value, const std::vector<std::string>& rel) {
    const Json* node = &value;
    for (const auto& key : rel) {
        if (!node->is_object()) return nullptr;
        auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

// A row's text stays below what a page of the file holds inline (about 1000 bytes at the default
// 4 KB page): a longer row would spill into overflow pages, each written whole. A longer node is kept
// as rows of its members instead.
constexpr size_t kMaxRowText = 900;

void InsertRow(SqliteDb& db, const std::string& path, const Json& stored) {
    std::string text = stored.dump();
    if (text.size() > kMaxRowText && stored.is_object()) {
        for (auto it = stored.begin(); it != stored.end(); ++it)
            InsertRow(db, path + "/" + it.key(), it.value());
        return;
    }
    auto& insert = db.Cached(kInsert);
    insert.BindStatic(1, path).BindStatic(2, text);
    insert.Run();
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
    if (auto row = FindRowAtOrAbove(db, path)) {
        if (row->path == path) {
            root = std::move(row->value);
        } else if (const Json* node = Descend(row->value, RelativeSegments(row->path, path))) {
            root = *node;
        }
    } else {
        auto& st = db.Cached(kSelectBelow);
        BindBelow(st, path);
        while (st.Step()) {
            std::string rowPath = st.Text(0);
            Json value = Json::parse(st.Text(1), nullptr, false);
            if (value.is_discarded()) continue;
            Json* node = &root;
            size_t pos = path.size() + 1;  // after the '/' that follows the base path
            while (true) {
                size_t slash = rowPath.find('/', pos);
                std::string key =
                    rowPath.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
                if (!node->is_object()) *node = Json::object();
                // Rows come in path order, so the rows below one key follow each other: a key is
                // either the object's last member or a new one. (Looking it up would cost a pass
                // over the members for each row, quadratic in a node's children.)
                auto& entries = static_cast<Entries&>(node->get_ref<Object&>());
                if (entries.empty() || entries.back().first != key) entries.emplace_back(key, Json());
                node = &entries.back().second;
                if (slash == std::string::npos) break;
                pos = slash + 1;
            }
            *node = std::move(value);
        }
        st.Reset();
    }
    SortMembers(root);
    ArraysFromObjects(root);
    return root;
}

bool NodeExists(SqliteDb& db, const std::string& path) {
    if (auto row = FindRowAtOrAbove(db, path)) {
        if (row->path == path) return true;
        const Json* node = Descend(row->value, RelativeSegments(row->path, path));
        return node && !node->is_null();
    }
    auto& below = db.Cached(kExistsBelow);
    BindBelow(below, path);
    bool found = below.Step();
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
    Json normalised;
    const Json* storedPtr = &value;
    if (!InStoredForm(value)) {
        normalised = StoredForm(value);
        storedPtr = &normalised;
    }
    const Json& stored = *storedPtr;
    auto row = FindRowAtOrAbove(db, path);
    if (row && row->path == path) {
        auto& del = db.Cached(kDeleteOne);  // nothing lies below a row
        del.Bind(1, path);
        del.Run();
    } else if (row) {
        const auto rel = RelativeSegments(row->path, path);
        // A removal of what is not there changes nothing (below a scalar there is nothing to remove).
        if (stored.is_null() && !Descend(row->value, rel)) return;
        // The row that holds the node splits into rows of its members along the way down, so the node
        // gets a row of its own. A scalar on the way is replaced (an object replaces it).
        auto& del = db.Cached(kDeleteOne);
        del.Bind(1, row->path);
        del.Run();
        std::string at = row->path;
        Json* node = &row->value;
        for (size_t i = 0; i < rel.size() && node && node->is_object(); ++i) {
            Json* next = nullptr;
            for (auto it = node->begin(); it != node->end(); ++it) {
                if (it.key() == rel[i]) {
                    next = &it.value();
                } else {
                    InsertRow(db, at + "/" + it.key(), it.value());
                }
            }
            at += "/" + rel[i];
            node = i + 1 < rel.size() ? next : nullptr;
        }
    } else {
        auto& delBelow = db.Cached(kDeleteBelow);
        BindBelow(delBelow, path);
        delBelow.Run();
    }
    if (!stored.is_null()) InsertRow(db, path, stored);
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
