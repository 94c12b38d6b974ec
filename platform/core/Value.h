#pragma once
// Typed wire values and key-value tables: what travels between clients, files and services.
// Reads are by exact type: a value of another type reads as none, never converted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Table;
class Value;

using Array = std::vector<Value>;

// The deepest nesting of arrays and tables that JSON text is read and written with (a top-level
// array or table is at depth 1). Deeper text is a parse error; a deeper value built in code is
// refused by the writers. Values of any depth are destroyed without recursion.
inline constexpr size_t kMaxValueDepth = 512;

enum class ValueType { Null, Bool, Int32, Int64, Float32, Float64, String, Array, Table };

const char* ValueTypeName(ValueType t);

// A table key: a string or a 32-bit integer. "1" and 1 are different keys.
class Key {
public:
    Key(const char* s) : m_v(std::string(s)) {}
    Key(std::string s) : m_v(std::move(s)) {}
    Key(std::string_view s) : m_v(std::in_place_type<std::string>, s) {}
    Key(int32_t i) : m_v(i) {}

    bool IsString() const { return std::holds_alternative<std::string>(m_v); }
    bool IsInt() const { return std::holds_alternative<int32_t>(m_v); }
    const std::string* AsString() const { return std::get_if<std::string>(&m_v); }
    std::optional<int32_t> AsInt() const;
    // Text form: the string itself or the decimal integer (used for JSON object keys).
    std::string ToString() const;
    size_t Hash() const;

    bool operator==(const Key& o) const = default;

private:
    std::variant<int32_t, std::string> m_v;
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int32_t i) : m_v(i) {}
    Value(int64_t i) : m_v(i) {}
    Value(float f) : m_v(f) {}
    Value(double d) : m_v(d) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(Array a);
    Value(Table t);
    // Typed arrays are carried as arrays of values of that type.
    static Value FromInt32s(const std::vector<int32_t>& v);
    static Value FromInt64s(const std::vector<int64_t>& v);
    static Value FromStrings(const std::vector<std::string>& v);
    static Value FromTables(const std::vector<Table>& v);

    Value(const Value& o);
    Value(Value&& o) noexcept;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept;
    // Only an array or a table can hold a deep value; a scalar dies as its variant does.
    ~Value() {
        if (m_v.index() >= kFirstContainer) TakeApartNested();
    }

    ValueType Type() const;
    bool IsNull() const { return std::holds_alternative<std::monostate>(m_v); }

    std::optional<bool> AsBool() const;
    std::optional<int32_t> AsInt32() const;
    std::optional<int64_t> AsInt64() const;
    std::optional<float> AsFloat32() const;
    std::optional<double> AsFloat64() const;
    const std::string* AsString() const;
    const Array* AsArray() const;
    Array* AsArray();
    const Table* AsTable() const;
    Table* AsTable();
    // Arrays whose every element has the exact type; none otherwise.
    std::optional<std::vector<int32_t>> AsInt32s() const;
    std::optional<std::vector<int64_t>> AsInt64s() const;
    std::optional<std::vector<std::string>> AsStrings() const;
    std::optional<std::vector<Table>> AsTables() const;

    bool operator==(const Value& o) const;

private:
    static constexpr size_t kFirstContainer = 7;  // the index of Array in m_v
    void TakeApartNested();
    struct TableBox {
        std::unique_ptr<Table> p;
    };
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, Array, TableBox> m_v;
};

// A key-value table that keeps the order in which keys were first set.
class Table {
public:
    struct Entry {
        // Built in place from anything a key and a value are made of ({"s", 3} in a list).
        template <typename K, typename V>
        Entry(K&& k, V&& v) : key(std::forward<K>(k)), value(std::forward<V>(v)) {}

        Key key;
        Value value;
    };

    Table() = default;
    Table(std::initializer_list<Entry> entries);
    Table(const Table& o);
    Table(Table&& o) noexcept = default;
    Table& operator=(const Table& o);
    Table& operator=(Table&& o) noexcept = default;
    ~Table() = default;

    // Sets a key; a null value is stored as null (use Remove to delete).
    void Set(const Key& key, Value value);
    void Set(Key&& key, Value value);
    // The value at key for a reader to fill in place; a new key is added with a null value.
    Value& Slot(Key&& key);
    // Room for n entries, for a reader that knows how many come.
    void Reserve(size_t n) { m_entries.reserve(n); }
    bool Remove(const Key& key);
    bool Has(const Key& key) const { return Find(key) != nullptr; }
    const Value* Find(const Key& key) const;
    Value* Find(const Key& key);
    // The value at key, or a null value when absent.
    const Value& Get(const Key& key) const;
    void Clear() {
        m_entries.clear();
        m_index.reset();
    }
    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }

    // Exact-type reads: none when absent or of another type.
    std::optional<bool> GetBool(const Key& key) const { return Get(key).AsBool(); }
    std::optional<int32_t> GetInt32(const Key& key) const { return Get(key).AsInt32(); }
    std::optional<int64_t> GetInt64(const Key& key) const { return Get(key).AsInt64(); }
    std::optional<float> GetFloat32(const Key& key) const { return Get(key).AsFloat32(); }
    std::optional<double> GetFloat64(const Key& key) const { return Get(key).AsFloat64(); }
    const std::string* GetString(const Key& key) const { return Get(key).AsString(); }
    const Array* GetArray(const Key& key) const { return Get(key).AsArray(); }
    const Table* GetTable(const Key& key) const { return Get(key).AsTable(); }

    // Copies every entry of other into this table (other's values win).
    void Merge(const Table& other);

    const std::vector<Entry>& Entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // Order-insensitive equality of keys and values.
    bool operator==(const Table& o) const;

private:
    friend class Value;  // takes nested values out when destroying deep ones
    struct KeyHash {
        size_t operator()(const Key& k) const { return k.Hash(); }
    };
    using Index = std::unordered_map<Key, size_t, KeyHash>;
    // Small tables are searched in order; from this size on a key index keeps lookups constant.
    static constexpr size_t kIndexFrom = 16;
    void Reindex();
    ptrdiff_t IndexOf(const Key& key) const;

    std::vector<Entry> m_entries;
    std::unique_ptr<Index> m_index;  // position of each key in m_entries, for large tables
};

// JSON conversion. Objects keep their key order. Writing: int32/int64 as integers, float32/float64
// as numbers, int keys as their decimal text. Reading: integers become int64, fractions float64,
// objects become string-keyed tables. Round trips are exact for string-keyed tables of bool,
// int64, float64, string, arrays and tables.
// Writing a value nested deeper than kMaxValueDepth throws std::length_error.
nlohmann::ordered_json ToJson(const Value& v);
nlohmann::ordered_json ToJson(const Table& t);
// A document nested deeper than kMaxValueDepth reads as null (none for a table).
Value ValueFromJson(const nlohmann::ordered_json& j);
// none when j is not an object
std::optional<Table> TableFromJson(const nlohmann::ordered_json& j);
// Compact JSON text. Bytes of strings and keys that are not valid UTF-8 are written as U+FFFD, so
// text from a peer or a file never makes the writer fail.
std::string ToJsonText(const Table& t);
std::string ToJsonText(const Value& v);
// none when the text is not valid JSON (or, for a table, not an object), or is nested deeper than
// kMaxValueDepth
std::optional<Value> ParseJsonValue(std::string_view text);
std::optional<Table> ParseJsonTable(std::string_view text);

}  // namespace platform
