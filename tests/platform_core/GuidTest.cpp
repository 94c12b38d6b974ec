/*
 * Checks how Guid values are generated, printed and parsed. Generated values are matched against
 * the version 4 layout, and printed forms are parsed back to show that text and value agree.
 */
#include <gtest/gtest.h>

// GCC 12 reports a false maybe-uninitialized inside <regex> when built with sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>

#include "platform/core/Guid.h"

using platform::Guid;

TEST(Guid, NewGuidIsRandomVersion4InLowerCase) {
    // The fixed 4 is the version digit. The digit limited to 8, 9, a or b holds the variant, whose
    // top two bits are 10.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        Guid g = Guid::NewGuid();
        std::string d = g.ToString();
        EXPECT_TRUE(std::regex_match(d, form)) << d;
        EXPECT_EQ(g.Version(), 4);
        std::string n = g.ToStringN();
        ASSERT_EQ(n.size(), 32u);
        EXPECT_EQ(n.find('-'), std::string::npos);
        EXPECT_EQ(g.ToString('B'), "{" + d + "}");
        seen.insert(d);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Guid, ParseAcceptsTheUsualFormsOnly) {
    auto g = Guid::Parse("0123ABCD-4567-89ab-cdef-0123456789AB");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ToString(), "0123abcd-4567-89ab-cdef-0123456789ab");
    EXPECT_EQ(g->ToStringN(), "0123abcd456789abcdef0123456789ab");
    EXPECT_EQ(Guid::Parse("0123abcd456789abcdef0123456789ab"), g);
    EXPECT_EQ(Guid::Parse("{0123abcd-4567-89ab-cdef-0123456789ab}"), g);
    // Bytes follow the order of the printed digits: the first field is not byte-swapped, or 0x01
    // would not come first.
    EXPECT_EQ(g->Bytes()[0], 0x01);
    EXPECT_EQ(g->Bytes()[15], 0xab);
    // Besides wrong lengths and characters, this covers a dash inside the 32-digit form and braces
    // around a form without dashes, since braces are accepted only with the dashed form.
    for (const char* bad :
         {"", "0123abcd-4567-89ab-cdef-0123456789a", "0123abcd-4567-89ab-cdef-0123456789abc",
          "0123abcd+4567-89ab-cdef-0123456789ab", "0123abcg-4567-89ab-cdef-0123456789ab",
          "0123abcd456789abcdef0123456789a-", "{0123abcd456789abcdef0123456789ab}"})
        EXPECT_FALSE(Guid::Parse(bad)) << bad;
    auto fresh = Guid::NewGuid();
    EXPECT_EQ(Guid::Parse(fresh.ToString()), fresh);
    EXPECT_EQ(Guid::Parse(fresh.ToStringN()), fresh);
}

TEST(Guid, EmptyGuid) {
    Guid empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(Guid::NewGuid().IsEmpty());
}
