/*
 * Carries typed values and ordered key-value tables, with deep copying, exact-type reads, keyed
 * lookup and conversion to and from JSON. Writing recurses over a value to build an ordered_json
 * document and then dumps it, while reading text feeds parser events to a builder that assembles
 * values from a stack of open containers. Both directions count nesting from 1 at the outermost
 * container and stop past kMaxValueDepth. A table holds its entries in a vector and, once large,
 * an index of positions into it, so code that adds, removes or replaces entries has to keep the
 * two in step.
 */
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
    // Reached only by a number cast to ValueType that matches no enumerator.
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

// Goes through the variant's own hash, which agrees with the defaulted operator== on keys, as the
// table index requires.
size_t Key::Hash() const {
    return std::hash<std::variant<int32_t, std::string>>{}(m_v);
}

Value::Value(Array a) : m_v(std::move(a)) {}
// The table sits behind a pointer because Table is still an incomplete type where Value declares
// its variant.
Value::Value(Table t) : m_v(TableBox{std::make_unique<Table>(std::move(t))}) {}

// Each element becomes a Value through its int32_t constructor, so the array reads back with
// AsInt32s and gives none from AsInt64s.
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
// Being noexcept lets a growing vector move its values; otherwise it would copy them, and a copy
// clones whole tables.
Value::Value(Value&& o) noexcept : m_v(std::move(o.m_v)) {}
Value& Value::operator=(const Value& o) {
    if (this == &o) return *this;
    if (auto tb = std::get_if<TableBox>(&o.m_v)) {
        // Copies the table itself, not the pointer, so two values never share one table.
        m_v = TableBox{std::make_unique<Table>(*tb->p)};
    } else {
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                // The table case was handled above; this test keeps the uncopyable TableBox
                // assignment from being compiled.
                if constexpr (!std::is_same_v<T, TableBox>) m_v = x;
            },
            o.m_v);
    }
    return *this;
}
// The old content goes without TakeApartNested being run on this value, but each nested Value in
// it has its own destructor that does so.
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
void Value::TakeApartNested() {
    // Moving a child out leaves an empty array or a table box with a null pointer in its slot.
    // IsContainer answers false for both, so a later destructor finds nothing to descend into.
    // Entries are reached through m_entries because a table's public iteration is const.
    auto takeChildren = [](Value& v, std::vector<Value>& out) {
        if (Array* a = v.AsArray()) {
            for (auto& e : *a)
                if (IsContainer(e)) out.push_back(std::move(e));
        } else if (Table* t = v.AsTable()) {
            for (auto& e : t->m_entries)
                if (IsContainer(e.value)) out.push_back(std::move(e.value));
        }
    };
    // True when some direct child of v is a container that still holds something; it looks one
    // level down and no further.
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
    // Two levels (a table of arrays, what a round's state is) die by plain recursion, without the
    // list.
    auto hasDeeper = [&](const Value& v) {
        if (const Array* a = v.AsArray()) {
            for (const auto& e : *a)
                if (hasNested(e)) return true;
        } else if (const Table* t = v.AsTable()) {
            for (const auto& e : t->m_entries)
                if (hasNested(e.value)) return true;
        }
        return false;
    };
    // For {"a": [1, 2]} the child array has no container inside, so the value dies by plain
    // recursion. For {"a": [[1]]} the child holds [1], so the list below is used. Without this
    // exit every small container would pay for a heap-allocated list.
    if (!hasDeeper(*this)) return;
    std::vector<Value> pending;
    takeChildren(*this, pending);
    while (!pending.empty()) {
        // The value is moved out and popped first, since takeChildren pushes to the same vector
        // and may reallocate it. At the end of each turn v dies holding only scalars and emptied
        // containers, so its own destructor returns at the hasDeeper check.
        Value v = std::move(pending.back());
        pending.pop_back();
        takeChildren(v, pending);
    }
}

ValueType Value::Type() const {
    // Relies on the enumerators standing in the same order as the variant's alternatives, Null at
    // 0 through Table at 8. Adding or moving a type means changing both, and kFirstContainer too.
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
// Null also for a table value that was moved from: the variant still holds the box and Type()
// still says Table, but the pointer is gone.
const Table* Value::AsTable() const {
    auto p = std::get_if<TableBox>(&m_v);
    return p ? p->p.get() : nullptr;
}
Table* Value::AsTable() {
    auto p = std::get_if<TableBox>(&m_v);
    return p ? p->p.get() : nullptr;
}

namespace {
// Shared by the typed array reads: get returns an optional for one element, and a single mismatch
// makes the whole read none. An empty array gives an empty vector whatever type is asked for.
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

// Integers parsed from JSON are int64, so [1, 2] read from text gives none here and has to be read
// with AsInt64s.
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
    // Values of different types are never equal, so int32 1 differs from int64 1. Past this line
    // both variants hold the same alternative, which the std::get below depends on.
    if (m_v.index() != o.m_v.index()) return false;
    if (auto a = AsTable()) return *a == *o.AsTable();
    return std::visit(
        [&o](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, TableBox>) {
                // A box gets here only when this value's table was moved away; such a value equals
                // nothing. The branch also keeps the comparison of two boxes, which have no
                // operator==, from being compiled.
                return false;
            } else {
                return x == std::get<T>(o.m_v);
            }
        },
        m_v);
}

Table::Table(std::initializer_list<Entry> entries) {
    // Going through Set means a key repeated in the list keeps its first place and takes the last
    // value.
    for (const auto& e : entries) Set(e.key, e.value);
}

Table::Table(const Table& o) : m_entries(o.m_entries) {
    if (o.m_index) Reindex();
}

Table& Table::operator=(const Table& o) {
    if (this == &o) return *this;
    m_entries = o.m_entries;
    // The old index describes the replaced entries, so it has to go even when the source has none.
    m_index.reset();
    if (o.m_index) Reindex();
    return *this;
}

// Rebuilds the index from the entries in linear time, or drops it below kIndexFrom. Together with
// the callers this keeps one rule: a table has an index exactly when it holds 16 entries or more.
void Table::Reindex() {
    if (m_entries.size() < kIndexFrom) {
        m_index.reset();
        return;
    }
    auto index = std::make_unique<Index>();
    index->reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) index->emplace(m_entries[i].key, i);
    m_index = std::move(index);
}

ptrdiff_t Table::IndexOf(const Key& key) const {
    if (m_index) {
        auto it = m_index->find(key);
        return it == m_index->end() ? -1 : static_cast<ptrdiff_t>(it->second);
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) return static_cast<ptrdiff_t>(i);
    return -1;
}

// An existing key keeps its position and only its value changes, so the index needs no update. A
// new key goes last: the 16th entry builds the whole index, and the 17th just adds position 16 to
// it.
void Table::Set(const Key& key, Value value) {
    if (Value* v = Find(key)) {
        *v = std::move(value);
        return;
    }
    m_entries.emplace_back(key, std::move(value));
    if (m_index) {
        m_index->emplace(key, m_entries.size() - 1);
    } else if (m_entries.size() >= kIndexFrom) {
        Reindex();
    }
}

void Table::Set(Key&& key, Value value) {
    if (Value* v = Find(key)) {
        *v = std::move(value);
        return;
    }
    m_entries.emplace_back(std::move(key), std::move(value));
    if (m_index) {
        // The key argument has been moved from by now, so the index copies the key from the stored
        // entry.
        m_index->emplace(m_entries.back().key, m_entries.size() - 1);
    } else if (m_entries.size() >= kIndexFrom) {
        Reindex();
    }
}

// The reference points into the entries vector, so it must be used before another key is added or
// removed.
Value& Table::Slot(Key&& key) {
    if (Value* v = Find(key)) return *v;
    m_entries.emplace_back(std::move(key), Value());
    if (m_index) {
        m_index->emplace(m_entries.back().key, m_entries.size() - 1);
    } else if (m_entries.size() >= kIndexFrom) {
        Reindex();
    }
    return m_entries.back().value;
}

bool Table::Remove(const Key& key) {
    ptrdiff_t i = IndexOf(key);
    if (i < 0) return false;
    m_entries.erase(m_entries.begin() + i);
    // Rebuilding makes each removal from a large table linear; going from 16 entries to 15 drops
    // the index.
    if (m_index) Reindex();  // later positions moved down
    return true;
}

const Value* Table::Find(const Key& key) const {
    ptrdiff_t i = IndexOf(key);
    return i < 0 ? nullptr : &m_entries[static_cast<size_t>(i)].value;
}

Value* Table::Find(const Key& key) {
    ptrdiff_t i = IndexOf(key);
    return i < 0 ? nullptr : &m_entries[static_cast<size_t>(i)].value;
}

const Value& Table::Get(const Key& key) const {
    // One shared null lets an absent key be returned by reference. A stored null looks the same to
    // the caller; Has or Find tells them apart.
    static const Value kNull;
    const Value* v = Find(key);
    return v ? *v : kNull;
}

void Table::Merge(const Table& other) {
    // Nested tables are replaced whole, not merged. Keys already here keep their place, and new
    // ones follow in other's order.
    for (const auto& e : other.m_entries) Set(e.key, e.value);
}

bool Table::operator==(const Table& o) const {
    // Keys within a table are distinct, so with equal sizes it is enough that each key here is
    // found in o with an equal value.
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
    // The outermost container is at depth 1, so level 512 is written and 513 throws. An empty
    // container counts as a level too.
    if (depth > kMaxValueDepth)
        throw std::length_error("value nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // The object's own key lookup is linear; string keys of a table are distinct already, and only
    // an int key can share its text with another key (1 and "1": the later value wins, in the
    // first place).
    auto& object = j.get_ref<nlohmann::ordered_json::object_t&>();
    object.reserve(t.Size());
    std::unordered_map<std::string, size_t> seen;
    bool anyInt = false;
    for (const auto& e : t) anyInt = anyInt || e.key.IsInt();
    for (const auto& e : t) {
        std::string text = e.key.ToString();
        if (anyInt) {
            // Maps each key text to its position in the object. With entries 1: "a", "x": "b",
            // "1": "c", the third finds "1" at position 0 and overwrites it, giving
            // {"1":"c","x":"b"}.
            auto [it, added] = seen.emplace(text, object.size());
            if (!added) {
                (object.begin() + static_cast<ptrdiff_t>(it->second))->second = ToJsonAt(e.value, depth + 1);
                continue;
            }
        }
        object.emplace_back(std::move(text), ToJsonAt(e.value, depth + 1));
    }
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
            // 0.1f becomes the text 0.1 and then the double 0.1, where widening would write
            // 0.10000000149011612. to_chars adds no terminator, hence the string built up to
            // r.ptr.
            auto r = std::to_chars(buf, buf + sizeof buf, *v.AsFloat32());
            double d = std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
            // JSON has no infinity or NaN. to_chars spells them as text that strtod reads back as
            // the same kind, so checking after the round trip catches them, and they are written
            // as null.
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

// None means either that j is not an object or that it lies too deep; only the second sets
// tooDeep.
std::optional<Table> TableFromJsonAt(const nlohmann::ordered_json& j, size_t depth, bool& tooDeep) {
    if (!j.is_object()) return std::nullopt;
    if (depth > kMaxValueDepth) {
        tooDeep = true;
        return std::nullopt;
    }
    Table t;
    // Once a nested value sets tooDeep the loop ends, and the half-filled table travels up to the
    // public function, which discards it.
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
            // Integers past INT64_MAX do not fit int64 and become doubles, losing precision:
            // 9223372036854775809 reads as 9223372036854775808.0.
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
            // j is known to be an object here, so none can only mean too deep, and the null is a
            // placeholder that is dropped later.
            return t ? Value(std::move(*t)) : Value();
        }
        default:
            return Value();
    }
}

// Builds values straight from the parser's events: no JSON document in between (whose ordered
// objects search their keys linearly), and nesting deeper than kMaxValueDepth fails the parse.
class ValueBuilder {
public:
    using json = nlohmann::ordered_json;

    // These handler names and signatures are the ones nlohmann's SAX interface calls; returning
    // false from one ends the parse.
    bool null() { return Add(Value()); }
    bool boolean(bool b) { return Add(Value(b)); }
    bool number_integer(json::number_integer_t i) { return Add(Value(static_cast<int64_t>(i))); }
    bool number_unsigned(json::number_unsigned_t u) {
        if (u > static_cast<uint64_t>(INT64_MAX)) return Add(Value(static_cast<double>(u)));
        return Add(Value(static_cast<int64_t>(u)));
    }
    bool number_float(json::number_float_t d, const json::string_t&) { return Add(Value(d)); }
    bool string(json::string_t& s) { return Add(Value(std::move(s))); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(size_t) { return Open(false); }
    bool key(json::string_t& k) {
        // The key waits in the object's own frame until its value is complete. A nested object has
        // a frame of its own, so its keys cannot overwrite this one.
        m_stack.back().key = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(true); }
    bool end_array() { return Close(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Value& Root() { return m_root; }

private:
    struct Frame {
        bool isArray = false;
        Array array;
        Table table;
        std::string key;
    };

    bool Open(bool isArray) {
        // The stack size is the number of containers already open, so the 513th is refused, the
        // same limit the writers apply.
        if (m_stack.size() >= kMaxValueDepth) return false;
        m_stack.emplace_back();
        m_stack.back().isArray = isArray;
        return true;
    }
    bool Close() {
        // The frame must leave the stack before Add runs, so that Add sees the parent. For
        // {"a":[1]}, closing the array pops it and sets "a" in the object's frame; closing the
        // object empties the stack and the table becomes the root.
        Frame f = std::move(m_stack.back());
        m_stack.pop_back();
        return Add(f.isArray ? Value(std::move(f.array)) : Value(std::move(f.table)));
    }
    bool Add(Value v) {
        if (m_stack.empty()) {
            m_root = std::move(v);
        } else if (m_stack.back().isArray) {
            m_stack.back().array.push_back(std::move(v));
        } else {
            // a repeated key keeps its first place and takes the last value
            m_stack.back().table.Set(Key(std::move(m_stack.back().key)), std::move(v));
        }
        return true;
    }

    std::vector<Frame> m_stack;
    Value m_root;
};

std::optional<Value> Parse(std::string_view text) {
    ValueBuilder builder;
    // sax_parse is strict by default, so text after the first complete value fails as well.
    // Whatever was built before a failure dies with the builder.
    if (!nlohmann::ordered_json::sax_parse(text, &builder)) return std::nullopt;
    return std::move(builder.Root());
}

}  // namespace

Value ValueFromJson(const nlohmann::ordered_json& j) {
    bool tooDeep = false;
    Value v = ValueFromJsonAt(j, 1, tooDeep);
    // A too-deep document and a JSON null give the same result here; a caller cannot tell them
    // apart.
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
    // An indent of -1 puts everything on one line, and false leaves non-ASCII characters
    // unescaped. The default error handler would throw on invalid UTF-8.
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
    return Parse(text);
}

std::optional<Table> ParseJsonTable(std::string_view text) {
    auto v = Parse(text);
    if (!v) return std::nullopt;
    Table* t = v->AsTable();
    if (!t) return std::nullopt;
    // The table belongs to the local v, so it is moved out before v is destroyed, which avoids a
    // deep copy.
    return std::move(*t);
}

}  // namespace platform
