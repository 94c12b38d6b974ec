#include "platform/core/Value.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace platform {

const char* ValueTypeName(ValueType t) {
    switch (t) {
        case ValueType::Null:
            return "null";
        case ValueType::Bool:
            return "bool";
        case ValueType::Int32:
            return "int32";
        case ValueType::Int64:
            return "int64";
        case ValueType::Float32:
            return "float32";
        case ValueType::Float64:
            return "float64";
        case ValueType::String:
            return "string";
        case ValueType::Array:
            return "array";
        case ValueType::Table:
            return "table";
    }
    return "?";
}

std::optional<int32_t> Key::AsInt() const {
    if (auto p = std::get_if<int32_t>(&m_v)) return *p;
    return std::nullopt;
}

std::string Key::ToString() const {
    if (auto p = std::get_if<std::string>(&m_v)) return *p;
    return std::to_string(std::get<int32_t>(m_v));
}

Value::Value(Array a) : m_v(std::move(a)) {}
Value::Value(Table t) : m_v(TableBox{std::make_unique<Table>(std::move(t))}) {}

Value Value::FromInt32s(const std::vector<int32_t>& v) {
    return Value(Array(v.begin(), v.end()));
}
Value Value::FromInt64s(const std::vector<int64_t>& v) {
    return Value(Array(v.begin(), v.end()));
}
Value Value::FromStrings(const std::vector<std::string>& v) {
    return Value(Array(v.begin(), v.end()));
}
Value Value::FromTables(const std::vector<Table>& v) {
    Array a;
    a.reserve(v.size());
    for (const auto& t : v) a.emplace_back(t);
    return Value(std::move(a));
}

Value::Value(const Value& o) {
    *this = o;
}
Value::Value(Value&& o) noexcept : m_v(std::move(o.m_v)) {}
Value& Value::operator=(const Value& o) {
    if (this == &o) return *this;
    if (auto tb = std::get_if<TableBox>(&o.m_v)) {
        m_v = TableBox{std::make_unique<Table>(*tb->p)};
    } else {
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (!std::is_same_v<T, TableBox>) m_v = x;
            },
            o.m_v);
    }
    return *this;
}
Value& Value::operator=(Value&& o) noexcept {
    m_v = std::move(o.m_v);
    return *this;
}
namespace {
// a container that still holds something (one already taken apart holds nothing)
bool IsContainer(const Value& v) {
    if (const Array* a = v.AsArray()) return !a->empty();
    if (const Table* t = v.AsTable()) return !t->Empty();
    return false;
}
}  // namespace

// A deep value would recurse once per level through the members' destructors: move every nested
// container out onto a list first, so each one dies with no container left inside it.
Value::~Value() {
    auto takeChildren = [](Value& v, std::vector<Value>& out) {
        if (Array* a = v.AsArray()) {
            for (auto& e : *a)
                if (IsContainer(e)) out.push_back(std::move(e));
        } else if (Table* t = v.AsTable()) {
            for (auto& e : t->m_entries)
                if (IsContainer(e.value)) out.push_back(std::move(e.value));
        }
    };
    auto hasNested = [](const Value& v) {
        if (const Array* a = v.AsArray()) {
            for (const auto& e : *a)
                if (IsContainer(e)) return true;
        } else if (const Table* t = v.AsTable()) {
            for (const auto& e : t->m_entries)
                if (IsContainer(e.value)) return true;
        }
        return false;
    };
    if (!hasNested(*this)) return;
    std::vector<Value> pending;
    takeChildren(*this, pending);
    while (!pending.empty()) {
        Value v = std::move(pending.back());
        pending.pop_back();
        takeChildren(v, pending);
    }
}

ValueType Value::Type() const {
    return static_cast<ValueType>(m_v.index());
}

std::optional<bool> Value::AsBool() const {
    if (auto p = std::get_if<bool>(&m_v)) return *p;
    return std::nullopt;
}
std::optional<int32_t> Value::AsInt32() const {
    if (auto p = std::get_if<int32_t>(&m_v)) return *p;
    return std::nullopt;
}
std::optional<int64_t> Value::AsInt64() const {
    if (auto p = std::get_if<int64_t>(&m_v)) return *p;
    return std::nullopt;
}
std::optional<float> Value::AsFloat32() const {
    if (auto p = std::get_if<float>(&m_v)) return *p;
    return std::nullopt;
}
std::optional<double> Value::AsFloat64() const {
    if (auto p = std::get_if<double>(&m_v)) return *p;
    return std::nullopt;
}
const std::string* Value::AsString() const {
    return std::get_if<std::string>(&m_v);
}
const Array* Value::AsArray() const {
    return std::get_if<Array>(&m_v);
}
Array* Value::AsArray() {
    return std::get_if<Array>(&m_v);
}
const Table* Value::AsTable() const {
    auto p = std::get_if<TableBox>(&m_v);
    return p ? p->p.get() : nullptr;
}
Table* Value::AsTable() {
    auto p = std::get_if<TableBox>(&m_v);
    return p ? p->p.get() : nullptr;
}

namespace {
template <typename T, typename F>
std::optional<std::vector<T>> ArrayOf(const Value& v, F get) {
    const Array* a = v.AsArray();
    if (!a) return std::nullopt;
    std::vector<T> out;
    out.reserve(a->size());
    for (const auto& e : *a) {
        auto x = get(e);
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    return out;
}
}  // namespace

std::optional<std::vector<int32_t>> Value::AsInt32s() const {
    return ArrayOf<int32_t>(*this, [](const Value& e) { return e.AsInt32(); });
}
std::optional<std::vector<int64_t>> Value::AsInt64s() const {
    return ArrayOf<int64_t>(*this, [](const Value& e) { return e.AsInt64(); });
}
std::optional<std::vector<std::string>> Value::AsStrings() const {
    return ArrayOf<std::string>(*this, [](const Value& e) -> std::optional<std::string> {
        if (auto s = e.AsString()) return *s;
        return std::nullopt;
    });
}
std::optional<std::vector<Table>> Value::AsTables() const {
    return ArrayOf<Table>(*this, [](const Value& e) -> std::optional<Table> {
        if (auto t = e.AsTable()) return *t;
        return std::nullopt;
    });
}

bool Value::operator==(const Value& o) const {
    if (m_v.index() != o.m_v.index()) return false;
    if (auto a = AsTable()) return *a == *o.AsTable();
    return std::visit(
        [&o](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, TableBox>) {
                return false;
            } else {
                return x == std::get<T>(o.m_v);
            }
        },
        m_v);
}

Table::Table(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) Set(e.key, e.value);
}

void Table::Set(const Key& key, Value value) {
    if (Value* v = Find(key)) {
        *v = std::move(value);
        return;
    }
    m_entries.push_back(Entry{key, std::move(value)});
}

bool Table::Remove(const Key& key) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key == key) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

const Value* Table::Find(const Key& key) const {
    for (const auto& e : m_entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

Value* Table::Find(const Key& key) {
    for (auto& e : m_entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

const Value& Table::Get(const Key& key) const {
    static const Value kNull;
    const Value* v = Find(key);
    return v ? *v : kNull;
}

void Table::Merge(const Table& other) {
    for (const auto& e : other.m_entries) Set(e.key, e.value);
}

bool Table::operator==(const Table& o) const {
    if (m_entries.size() != o.m_entries.size()) return false;
    for (const auto& e : m_entries) {
        const Value* v = o.Find(e.key);
        if (!v || !(*v == e.value)) return false;
    }
    return true;
}

namespace {

nlohmann::ordered_json ToJsonAt(const Value& v, size_t depth);

nlohmann::ordered_json TableToJsonAt(const Table& t, size_t depth) {
    if (depth > kMaxValueDepth)
        throw std::length_error("value nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& e : t) j[e.key.ToString()] = ToJsonAt(e.value, depth + 1);
    return j;
}

// depth: the nesting level the value would sit at if it is a container
nlohmann::ordered_json ToJsonAt(const Value& v, size_t depth) {
    switch (v.Type()) {
        case ValueType::Null:
            return nullptr;
        case ValueType::Bool:
            return *v.AsBool();
        case ValueType::Int32:
            return *v.AsInt32();
        case ValueType::Int64:
            return *v.AsInt64();
        case ValueType::Float32: {
            // Shortest text that reads back as the same float, not the widened double's digits.
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, *v.AsFloat32());
            double d = std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
            if (!std::isfinite(d)) return nullptr;
            return d;
        }
        case ValueType::Float64: {
            double d = *v.AsFloat64();
            if (!std::isfinite(d)) return nullptr;
            return d;
        }
        case ValueType::String:
            return *v.AsString();
        case ValueType::Array: {
            if (depth > kMaxValueDepth)
                throw std::length_error("value nested deeper than " + std::to_string(kMaxValueDepth) +
                                        " levels");
            nlohmann::ordered_json j = nlohmann::ordered_json::array();
            for (const auto& e : *v.AsArray()) j.push_back(ToJsonAt(e, depth + 1));
            return j;
        }
        case ValueType::Table:
            return TableToJsonAt(*v.AsTable(), depth);
    }
    return nullptr;
}

}  // namespace

nlohmann::ordered_json ToJson(const Table& t) {
    return TableToJsonAt(t, 1);
}
nlohmann::ordered_json ToJson(const Value& v) {
    return ToJsonAt(v, 1);
}

namespace {

// Reading stops at kMaxValueDepth: tooDeep is set and the rest is dropped by the caller.
Value ValueFromJsonAt(const nlohmann::ordered_json& j, size_t depth, bool& tooDeep);

std::optional<Table> TableFromJsonAt(const nlohmann::ordered_json& j, size_t depth, bool& tooDeep) {
    if (!j.is_object()) return std::nullopt;
    if (depth > kMaxValueDepth) {
        tooDeep = true;
        return std::nullopt;
    }
    Table t;
    for (auto it = j.begin(); it != j.end() && !tooDeep; ++it)
        t.Set(Key(it.key()), ValueFromJsonAt(it.value(), depth + 1, tooDeep));
    return t;
}

Value ValueFromJsonAt(const nlohmann::ordered_json& j, size_t depth, bool& tooDeep) {
    switch (j.type()) {
        case nlohmann::json::value_t::boolean:
            return Value(j.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return Value(j.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: {
            auto u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
            return Value(static_cast<int64_t>(u));
        }
        case nlohmann::json::value_t::number_float:
            return Value(j.get<double>());
        case nlohmann::json::value_t::string:
            return Value(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            if (depth > kMaxValueDepth) {
                tooDeep = true;
                return Value();
            }
            Array a;
            a.reserve(j.size());
            for (auto it = j.begin(); it != j.end() && !tooDeep; ++it)
                a.push_back(ValueFromJsonAt(*it, depth + 1, tooDeep));
            return Value(std::move(a));
        }
        case nlohmann::json::value_t::object: {
            auto t = TableFromJsonAt(j, depth, tooDeep);
            return t ? Value(std::move(*t)) : Value();
        }
        default:
            return Value();
    }
}

// Whether the text nests arrays and objects deeper than kMaxValueDepth. Brackets inside strings do
// not count; for text that is not JSON the answer does not matter, the parser rejects it anyway.
bool NestsTooDeep(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxValueDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

Value ValueFromJson(const nlohmann::ordered_json& j) {
    bool tooDeep = false;
    Value v = ValueFromJsonAt(j, 1, tooDeep);
    return tooDeep ? Value() : v;
}

std::optional<Table> TableFromJson(const nlohmann::ordered_json& j) {
    bool tooDeep = false;
    auto t = TableFromJsonAt(j, 1, tooDeep);
    if (tooDeep) return std::nullopt;
    return t;
}

namespace {
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

std::string ToJsonText(const Table& t) {
    return Dump(ToJson(t));
}
std::string ToJsonText(const Value& v) {
    return Dump(ToJson(v));
}

std::optional<Value> ParseJsonValue(std::string_view text) {
    if (NestsTooDeep(text)) return std::nullopt;
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return ValueFromJson(j);
}

std::optional<Table> ParseJsonTable(std::string_view text) {
    if (NestsTooDeep(text)) return std::nullopt;
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return TableFromJson(j);
}

}  // namespace platform
