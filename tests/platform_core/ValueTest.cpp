/*
 * Checks a typed value tree of arrays and insertion-ordered tables, and its conversion to and from
 * JSON text. Reads succeed only for the exact stored type, and copies share nothing. Nesting is
 * limited to kMaxValueDepth when reading and writing, though deeper values can still be built in
 * code and must be destroyed without exhausting the stack. Small and large tables have to behave
 * alike, even though large ones keep a key index.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/Value.h"

using platform::Array;
using platform::Key;
using platform::Table;
using platform::Value;

TEST(Value, ReadsOnlyByExactType) {
    Table t{{"i", int32_t{5}}, {"l", int64_t{5}}, {"f", 1.5f}, {"s", "x"}, {7, true}};
    EXPECT_EQ(t.GetInt32("i"), 5);
    // Integers are not widened: an int32 entry yields nothing when asked for as an int64, although
    // the number would fit.
    EXPECT_FALSE(t.GetInt64("i"));
    EXPECT_EQ(t.GetInt64("l"), 5);
    EXPECT_FALSE(t.GetInt32("l"));
    EXPECT_FALSE(t.GetFloat64("f"));
    EXPECT_EQ(t.GetFloat32("f"), 1.5f);
    EXPECT_EQ(*t.GetString("s"), "x");
    EXPECT_EQ(t.GetString("i"), nullptr);
    EXPECT_EQ(t.GetBool(7), true);
    EXPECT_FALSE(t.GetBool("7"));  // string and int keys differ
    EXPECT_FALSE(t.GetInt32("missing"));
    Value mixed(Array{Value(int32_t{1}), Value(int64_t{2})});
    // One element of another type makes the whole array unreadable as int32s, instead of being
    // skipped or converted.
    EXPECT_FALSE(mixed.AsInt32s());
    EXPECT_EQ(Value::FromInt32s({1, 2}).AsInt32s(), (std::vector<int32_t>{1, 2}));
}

TEST(Value, JsonRoundTripKeepsOrderAndTypes) {
    Table inner{{"z", int64_t{1}}, {"a", "b"}};
    // 2^40 does not fit in 32 bits, and 2.25 is exact in binary, so the comparison after the round
    // trip needs no tolerance.
    Table t{{"zeta", true},
            {"alpha", int64_t{1} << 40},
            {"mid", 2.25},
            {"list", Value(Array{Value("a"), Value(inner)})},
            {"none", nullptr}};
    std::string text = platform::ToJsonText(t);
    EXPECT_EQ(text,
              R"({"zeta":true,"alpha":1099511627776,"mid":2.25,"list":["a",{"z":1,"a":"b"}],"none":null})");
    auto back = platform::ParseJsonTable(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
    EXPECT_EQ(back->Entries()[0].key.ToString(), "zeta");
    EXPECT_FALSE(platform::ParseJsonTable("[1,2]"));
    EXPECT_FALSE(platform::ParseJsonTable("{bad"));
    // Written with the shortest text for a float; widening to double first would print
    // 0.10000000149011612.
    EXPECT_EQ(platform::ToJsonText(Value(0.1f)), "0.1");
}

TEST(Value, CopiesAreDeep) {
    Table t{{"k", Value(Table{{"n", int32_t{1}}})}};
    Table copy = t;
    copy.Find("k")->AsTable()->Set("n", int32_t{2});
    EXPECT_EQ(t.GetTable("k")->GetInt32("n"), 1);
    EXPECT_EQ(copy.GetTable("k")->GetInt32("n"), 2);
}

using namespace platform;

namespace {

// Repeats the opening text, adds the inner text and closes each level: depth 2 with braces and "1"
// gives {"k":{"k":1}}.
std::string Nested(size_t depth, char open, char close, const char* inner) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += open == '{' ? std::string("{\"k\":") : std::string(1, open);
    text += inner;
    text.append(depth, close);
    return text;
}

// A value of depth levels of single-element arrays (or single-key tables), built without recursion.
Value DeepValue(size_t depth, bool tables) {
    // Wraps from the inside out, so depth 2 gives [[1]]. Each level is moved into the next,
    // because a copy would duplicate the whole chain built so far at every step.
    Value v(int64_t{1});
    for (size_t i = 0; i < depth; ++i) {
        if (tables) {
            Table t;
            t.Set("k", std::move(v));
            v = Value(std::move(t));
        } else {
            Array a;
            a.push_back(std::move(v));
            v = Value(std::move(a));
        }
    }
    return v;
}

}  // namespace

TEST(Value, NestingIsBoundedWhenReading) {
    struct Case {
        size_t depth;
        char open, close;
        bool accepted;
    } cases[] = {
        {kMaxValueDepth, '[', ']', true}, {kMaxValueDepth + 1, '[', ']', false},
        {kMaxValueDepth, '{', '}', true}, {kMaxValueDepth + 1, '{', '}', false},
        {50000, '[', ']', false},         {50000, '{', '}', false},
    };
    for (const auto& c : cases) {
        std::string text = Nested(c.depth, c.open, c.close, "1");
        EXPECT_EQ(ParseJsonValue(text).has_value(), c.accepted) << c.depth << c.open;
        // The table reader requires an object at the top, so only the brace cases apply to it.
        if (c.open == '{') {
            EXPECT_EQ(ParseJsonTable(text).has_value(), c.accepted) << c.depth;
        }
    }
    // brackets inside strings are text, not nesting
    std::string quoted = "{\"a\":\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"}";
    auto t = ParseJsonTable(quoted);
    ASSERT_TRUE(t);
    // 2000 + 1 + 2000: the escaped quote counts as one character and must not be taken for the end
    // of the string.
    EXPECT_EQ(t->GetString("a")->size(), 4001u);

    // a document built in code reads as null past the bound
    nlohmann::ordered_json deep = 1;
    for (size_t i = 0; i < kMaxValueDepth + 1; ++i) deep = nlohmann::ordered_json::array({deep});
    EXPECT_TRUE(ValueFromJson(deep).IsNull());
    nlohmann::ordered_json deepTable = {{"k", deep}};
    // Reading as a table fails as a whole here, where ValueFromJson gives null.
    EXPECT_FALSE(TableFromJson(deepTable).has_value());
    // Taking the inner element drops one level, which leaves exactly kMaxValueDepth, still
    // accepted.
    EXPECT_EQ(ValueFromJson(deep[0]).Type(), ValueType::Array);
}

TEST(Value, NestingIsBoundedWhenWritingAndDestroying) {
    for (bool tables : {false, true}) {
        Value ok = DeepValue(kMaxValueDepth, tables);
        auto back = ParseJsonValue(ToJsonText(ok));
        ASSERT_TRUE(back) << tables;
        EXPECT_EQ(ToJsonText(*back), ToJsonText(ok));
        EXPECT_THROW(ToJsonText(DeepValue(kMaxValueDepth + 1, tables)), std::length_error) << tables;
        EXPECT_THROW(ToJsonText(DeepValue(50000, tables)), std::length_error) << tables;
        // destroying a deep value does not recurse per level
        { Value huge = DeepValue(200000, tables); }
        Value overwritten = DeepValue(200000, tables);
        // Assignment has to release the old 200000 levels, a different path from the end of a
        // scope. Replacing a table entry below is another.
        overwritten = Value(int64_t{2});
        EXPECT_EQ(overwritten.AsInt64(), 2);
    }
    Table holder;
    holder.Set("deep", DeepValue(200000, false));
    holder.Set("deep", Value());
    EXPECT_TRUE(holder.Get("deep").IsNull());
}

TEST(Value, InvalidUtf8IsWrittenAsReplacementCharacters) {
    Table t;
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // \xfe escape.
    t.Set("name", std::string("ab\xff\xfe"
                              "c"));
    // 0xC3 starts a two-byte sequence that never finishes, so keys get the same repair as values.
    t.Set(std::string("k\xc3"), Value(true));
    std::string text;
    ASSERT_NO_THROW(text = ToJsonText(t));
    // Each bad byte becomes its own U+FFFD, encoded as EF BF BD, so two bad bytes give two of
    // them.
    EXPECT_EQ(text,
              "{\"name\":\"ab\xEF\xBF\xBD\xEF\xBF\xBD"
              "c\",\"k\xEF\xBF\xBD\":true}");
    EXPECT_EQ(ToJsonText(Value(Array{Value("\x80")})), "[\"\xEF\xBF\xBD\"]");
    // valid text is kept as it is
    EXPECT_EQ(ToJsonText(Value(Array{Value("d\xC3\xA9j\xC3\xA0")})), "[\"d\xC3\xA9j\xC3\xA0\"]");
}

TEST(Value, WideTablesKeepOrderAndDuplicates) {
    // past the size where a key index is kept, the table behaves as a small one
    for (size_t n : {size_t{5}, size_t{40}, size_t{3000}}) {
        Table t;
        for (size_t i = 0; i < n; ++i) t.Set("k" + std::to_string(i), Value(static_cast<int64_t>(i)));
        t.Set(int32_t{7}, Value("int key"));
        t.Set("k0", Value("again"));  // a repeated key keeps its place
        ASSERT_EQ(t.Size(), n + 1) << n;
        EXPECT_EQ(*t.GetString("k0"), "again");
        // The n string keys fill positions 0 to n - 1, and setting k0 again adds nothing, so the
        // int key sits at n.
        EXPECT_EQ(t.Entries()[n].key, Key(int32_t{7}));
        EXPECT_FALSE(t.Has("7"));
        EXPECT_TRUE(t.Remove("k1"));
        EXPECT_FALSE(t.Remove("k1"));
        EXPECT_FALSE(t.Has("k1"));
        // Removing k1 moves the later entries down by one, so a key index must be adjusted for
        // lookups of k2 to stay right.
        EXPECT_EQ(t.GetInt64("k2"), 2);
        EXPECT_EQ(t.Entries()[1].key, Key("k2"));
        t.Set("k1", Value(true));  // back in, at the end
        EXPECT_EQ(t.Entries().back().key, Key("k1"));
        Table copy = t;
        copy.Set("k2", Value(false));
        copy.Remove("k3");
        EXPECT_EQ(t.GetInt64("k2"), 2);
        EXPECT_TRUE(t.Has("k3"));
        EXPECT_EQ(copy.GetBool("k2"), false);
        EXPECT_FALSE(copy.Has("k3"));
        Table moved = std::move(copy);
        EXPECT_EQ(moved.GetBool("k1"), true);
        moved.Clear();
        EXPECT_FALSE(moved.Has("k1"));
        // Adding after Clear shows that no old index positions survive it.
        moved.Set("x", Value(int64_t{1}));
        EXPECT_EQ(moved.GetInt64("x"), 1);
    }

    // parsing: a repeated key keeps its first place and takes the last value
    std::string text = "{";
    for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k3\":\"last\"}";
    auto t = ParseJsonTable(text);
    ASSERT_TRUE(t);
    // 101 members are written, but the second k3 only replaces a value, so 100 remain.
    ASSERT_EQ(t->Size(), 100u);
    EXPECT_EQ(*t->GetString("k3"), "last");
    EXPECT_EQ(t->Entries()[3].key, Key("k3"));
    EXPECT_EQ(t->Entries()[99].key, Key("k99"));
    // an int key written with the same text as a string key: the later value, in the first place
    Table clash;
    clash.Set("1", Value("text"));
    clash.Set("a", Value(true));
    clash.Set(int32_t{1}, Value("int"));
    // The table holds int 1 and "1" as separate keys, but JSON has only string keys, so writing
    // has to merge them.
    EXPECT_EQ(ToJsonText(clash), R"({"1":"int","a":true})");
    EXPECT_FALSE(ParseJsonTable("[1]"));
    EXPECT_FALSE(ParseJsonValue("{\"a\":1} x"));
    EXPECT_FALSE(ParseJsonValue(""));
    // 2^64 - 1 is too large for int64, so it is read as a double.
    EXPECT_EQ(ParseJsonValue("18446744073709551615")->AsFloat64(), 18446744073709551615.0);
}

TEST(Value, SlotFillsInPlaceAndKeepsOrderAndIndex) {
    for (size_t n : {size_t{3}, size_t{40}}) {  // searched in order, and indexed
        SCOPED_TRACE(n);
        Table t;
        for (size_t i = 0; i < n; ++i) t.Slot(Key(static_cast<int32_t>(i))) = Value(static_cast<int32_t>(i));
        // Slot returns a reference to the stored value, adding a null entry first if the key is
        // absent. Here the key exists, so its value is kept, and assigning through the reference
        // changes the entry in place.
        Value& again = t.Slot(Key(int32_t{1}));
        EXPECT_EQ(again.AsInt32(), 1);
        again = "one";
        EXPECT_EQ(*t.GetString(1), "one");
        EXPECT_TRUE(t.Slot(Key("new")).IsNull());
        ASSERT_EQ(t.Size(), n + 1);
        EXPECT_EQ(t.Entries().back().key, Key("new"));
        // The last int key must still be found after another entry was added behind it.
        EXPECT_EQ(t.GetInt32(static_cast<int32_t>(n - 1)), static_cast<int32_t>(n - 1));
        std::string key = "moved";
        t.Set(Key(std::move(key)), int64_t{7});
        EXPECT_EQ(t.GetInt64("moved"), 7);
    }
}
