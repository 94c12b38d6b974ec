/*
 * Tests the binary codec for values by encoding and decoding them, and by feeding the decoder
 * hand-written bytes. The round trips use a comparison stricter than the library's own, so that a
 * changed number type or key order shows up. Other tests fix the packed size of typed arrays, the
 * nesting limit in both directions, the refusal of malformed input and the handling of repeated
 * keys. Skipping a value has to agree with decoding it about where the value ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/BinaryCodec.h"
#include "platform/core/Value.h"

using platform::Array;
using platform::BinaryReader;
using platform::BinaryWriter;
using platform::DecodeBinaryTable;
using platform::DecodeBinaryValue;
using platform::EncodeBinary;
using platform::Key;
using platform::Table;
using platform::Value;
using platform::ValueType;

namespace {

// Equal with the same types everywhere and tables in the same key order (Table's own == ignores
// order).
bool Same(const Value& a, const Value& b);
// Compares the entries by position, so the same pairs in another order count as different.
bool SameTable(const Table& a, const Table& b) {
    if (a.Size() != b.Size()) return false;
    for (size_t i = 0; i < a.Size(); ++i) {
        const auto& x = a.Entries()[i];
        const auto& y = b.Entries()[i];
        if (!(x.key == y.key) || !Same(x.value, y.value)) return false;
    }
    return true;
}
bool Same(const Value& a, const Value& b) {
    // The type check comes first so that int32 1 and int64 1 differ, and so that b can be
    // dereferenced below as the same kind as a.
    if (a.Type() != b.Type()) return false;
    if (auto t = a.AsTable()) return SameTable(*t, *b.AsTable());
    if (auto x = a.AsArray()) {
        const Array& y = *b.AsArray();
        if (x->size() != y.size()) return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!Same((*x)[i], y[i])) return false;
        return true;
    }
    // Only values that are neither tables nor arrays get here, so the library's order-blind table
    // comparison is not used.
    return a == b;
}

// The bytes of a literal, zero bytes included.
template <size_t N>
std::string B(const char (&s)[N]) {
    // N counts the literal's closing zero, so N - 1 drops just that one. Building the string from
    // the pointer alone would stop at the first zero byte.
    return std::string(s, N - 1);
}

// Wraps an integer in the given number of one-element arrays: Nested(2) is [[1]], and Nested(0) is
// the bare 1.
Value Nested(size_t levels) {
    Value v = int32_t{1};
    for (size_t i = 0; i < levels; ++i) {
        Array a;
        a.push_back(std::move(v));
        v = Value(std::move(a));
    }
    return v;
}

}  // namespace

TEST(BinaryCodec, RoundTripsEveryTypeExactly) {
    // The integer key 7 and the string key "7" are separate entries, and the keys are deliberately
    // unsorted, so a codec that merged or sorted them would fail.
    const Table order{{"z", int32_t{1}}, {"a", int64_t{1}}, {7, "seven"}, {"7", 7.0f}, {-3, nullptr}};
    struct Case {
        const char* name;
        Value value;
    };
    const std::vector<Case> cases = {
        {"null", Value()},
        {"false", false},
        {"true", true},
        {"int32 zero", int32_t{0}},
        {"int32 min", std::numeric_limits<int32_t>::min()},
        {"int32 max", std::numeric_limits<int32_t>::max()},
        {"int64 that fits int32", int64_t{5}},
        {"int64 min", std::numeric_limits<int64_t>::min()},
        {"int64 max", std::numeric_limits<int64_t>::max()},
        {"float32", 0.1f},
        {"float32 that is whole", 2.0f},
        {"float64", 0.1},
        {"float64 infinity", std::numeric_limits<double>::infinity()},
        {"bare string", "BET"},
        {"empty string", ""},
        {"string with zero byte", std::string("a\0b", 3)},
        {"empty array", Array{}},
        {"empty table", Table{}},
        {"key order and key types", order},
        {"int32 array", Value::FromInt32s({0, -1, 51, std::numeric_limits<int32_t>::min()})},
        {"int64 array", Value::FromInt64s({1, 1LL << 40})},
        {"float32 array", Value(Array{0.5f, -1.25f, 3.0f})},
        {"float64 array", Value(Array{0.5, 1e300})},
        {"string array", Value::FromStrings({"a", "", "ccc"})},
        {"bool array", Value(Array{true, false, true})},
        {"mixed array", Value(Array{int32_t{1}, int64_t{1}, 1.0f, 1.0, "1", nullptr})},
        {"one-element array", Value::FromInt32s({9})},
        {"array of tables", Value::FromTables({Table{{"s", int32_t{1}}}, Table{}, order})},
        {"nested tables",
         Table{{"gda", Table{{"gr", int32_t{2}}, {"gi", Value::FromInt32s({1, 2})}, {"in", Table{{1, 2.5}}}}}}},
        {"many keys (indexed table)",
         [] {
             // Filled from 40 down to 1, so the insertion order is not the sorted order and has to
             // survive the round trip.
             Table t;
             for (int32_t i = 40; i > 0; --i) t.Set(i, i);
             return Value(t);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = EncodeBinary(c.value);
        ASSERT_TRUE(bytes);
        auto back = DecodeBinaryValue(*bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(Same(*back, c.value)) << platform::ToJsonText(*back);
    }
}

TEST(BinaryCodec, KeepsNanAndNegativeZeroBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // This cannot go through the round-trip table: NaN is not equal to itself, and -0.0 equals
    // 0.0, so == would fail on the first and miss a lost sign on the second.
    auto back = DecodeBinaryValue(*EncodeBinary(Value(Array{nan, -0.0f})));
    ASSERT_TRUE(back);
    const Array& a = *back->AsArray();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(std::isnan(*a[0].AsFloat32()));
    EXPECT_TRUE(std::signbit(*a[1].AsFloat32()));
}

TEST(BinaryCodec, TablesDecodeAsTablesOnly) {
    Table t{{"k", int32_t{1}}};
    auto bytes = EncodeBinary(t);
    ASSERT_TRUE(bytes);
    auto back = DecodeBinaryTable(*bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(SameTable(*back, t));
    // The bytes are a valid encoded string, but the table decoder refuses any other kind of value
    // at the top.
    EXPECT_FALSE(DecodeBinaryTable(*EncodeBinary(Value("k"))));
}

TEST(BinaryCodec, PacksTypedArrays) {
    // 52 small cards: one byte each after the tag and the count.
    std::vector<int32_t> cards(52);
    for (int32_t i = 0; i < 52; ++i) cards[static_cast<size_t>(i)] = i;
    // Integers are written so that small ones stay small: 1 is stored as 2 and 51 as 102, which
    // still fits the seven bits of a single byte.
    EXPECT_EQ(EncodeBinary(Value::FromInt32s(cards))->size(), 2u + 52u);
    // Floats have a fixed width: 7 times 4 bytes plus the tag and the count make 30.
    EXPECT_EQ(EncodeBinary(Value(Array(7, Value(1.0f))))->size(), 2u + 7u * 4u);
}

TEST(BinaryCodec, DepthIsBoundedBothWays) {
    const size_t max = platform::kMaxValueDepth;
    auto atMax = EncodeBinary(Nested(max));
    ASSERT_TRUE(atMax);
    EXPECT_TRUE(DecodeBinaryValue(*atMax));
    // The limit is inclusive: max levels are encoded, and one more gives no result instead of a
    // shortened value.
    EXPECT_FALSE(EncodeBinary(Nested(max + 1)));
    // A hand-made buffer one level deeper than the writer would make.
    std::string deep;
    for (size_t i = 0; i < max + 1; ++i) deep += "\x08\x01";  // array of one
    // Appended as a character, because appending the literal "\x00" would add nothing. It is the
    // null inside the innermost array.
    deep += '\x00';
    EXPECT_FALSE(DecodeBinaryValue(deep));
    std::string deepTables;
    // Each level is a table tag, a count of 1 and the int32 key 0, whose zero byte is why B is
    // needed.
    for (size_t i = 0; i < max + 1; ++i) deepTables += B("\x09\x01\x03\x00");  // {0: ...}
    deepTables += '\x00';
    EXPECT_FALSE(DecodeBinaryValue(deepTables));
}

TEST(BinaryCodec, HostileBuffersAreErrors) {
    // Holds a table, strings and a packed array, so the prefixes cut through tags, counts, keys
    // and contents.
    const std::string good = *EncodeBinary(Table{{"a", "text"}, {"b", Value::FromInt32s({1, 2, 3})}});
    // Every proper prefix is truncated.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(DecodeBinaryValue(std::string_view(good).substr(0, n))) << "prefix " << n;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In "int32 out of range" the varint is 2^32, which stands for 2^31, one more than an int32
    // holds. "huge packed float count" announces 64 floats, or 256 bytes, and has 4. Some literals
    // are split because a following a or b would be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"unknown tag", "\x63"},
        {"trailing bytes", B("\x00\x00")},
        {"string longer than the buffer",
         "\x07\x05"
         "ab"},
        {"huge string length", "\x07\xff\xff\xff\xff\xff\xff\xff\xff\x7f"},
        {"overlong varint", "\x04\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01"},
        {"varint past 64 bits", "\x04\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02"},
        {"int32 out of range", "\x03\x80\x80\x80\x80\x10"},
        {"huge array count", "\x08\xff\xff\xff\xff\x0f"},
        {"huge table count", "\x09\xff\xff\xff\xff\x0f"},
        {"table count beyond its bytes", B("\x09\x02\x07\x01k\x00")},
        {"huge packed float count",
         "\x0c\x40"
         "abcd"},
        {"huge packed string count", "\x0e\xff\xff\x03"},
        {"key of a bad type", B("\x09\x01\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00")},
        {"packed int32 out of range", B("\x0a\x02\x00\xff\xff\xff\xff\x7f")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeBinaryValue(c.bytes));
        BinaryReader r(c.bytes);
        std::string_view skipped;
        // Skipping may succeed on the trailing-bytes case, as its first null is complete; AtEnd
        // then has to report the byte left over.
        EXPECT_FALSE(r.SkipValue(skipped) && r.AtEnd());
    }
}

TEST(BinaryCodec, RepeatedKeyKeepsFirstPlaceAndLastValue) {
    // {"a": 1, "b": 2, "a": 3}
    const std::string bytes =
        B("\x09\x03\x07\x01"
          "a\x03\x02\x07\x01"
          "b\x03\x04\x07\x01"
          "a\x03\x06");
    auto t = DecodeBinaryTable(bytes);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Size(), 2u);
    // The third pair overwrites the 1 stored under "a" and adds no entry, so "a" stays ahead of
    // "b" and now holds 3.
    EXPECT_EQ(t->Entries()[0].key, Key("a"));
    EXPECT_EQ(t->GetInt32("a"), 3);
}

TEST(BinaryCodec, SkipStepsOverExactlyOneValue) {
    std::string bytes;
    BinaryWriter w(bytes);
    ASSERT_TRUE(w.WriteValue(Table{{"x", Value(Array{1.5, "s", Table{{1, true}}})}}));
    const size_t first = bytes.size();
    // A bare number without a tag follows the value; reading it back as -7 shows that the skip
    // stopped at the right byte.
    w.WriteVarInt(-7);
    BinaryReader r(bytes);
    std::string_view skipped;
    ASSERT_TRUE(r.SkipValue(skipped));
    EXPECT_EQ(skipped.size(), first);
    int64_t tail = 0;
    ASSERT_TRUE(r.ReadVarInt(tail));
    EXPECT_EQ(tail, -7);
    EXPECT_TRUE(r.AtEnd());
    // The skipped bytes are a complete encoding of their own and can be decoded later.
    EXPECT_TRUE(DecodeBinaryValue(skipped));
}
