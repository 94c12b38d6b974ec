/*
 * Checks that FindProfileUrl finds a "url" under nested "data" tables and gives up beyond a depth
 * limit, so deep input yields no result.
 */
#include <gtest/gtest.h>

#include "platform/sdk/SdkTypes.h"

namespace {

using platform::Table;
using platform::Value;

// A table holding {"url": url} under `depth - 1` levels of "data".
Table Nested(int depth, const std::string& url) {
    Table t{{"url", url}};
    // Runs depth - 1 times: depth 1 is the bare url, depth 3 is data, data, url.
    for (int i = 1; i < depth; ++i) t = Table{{"data", Value(std::move(t))}};
    return t;
}

TEST(ProfileWalk, FindsAUrlOnlyWithinItsDepth) {
    struct Case {
        int depth;
        int maxDepth;
        bool found;
    };
    // The limit is inclusive: depth 8 is found with a maximum of 8, depth 9 is not.
    for (Case c : {Case{1, 8, true}, Case{3, 8, true}, Case{8, 8, true}, Case{9, 8, false}, Case{3, 2, false},
                   Case{200, 8, false}}) {
        SCOPED_TRACE(c.depth);
        auto url = platform::sdk::FindProfileUrl(Nested(c.depth, "https://p"), c.maxDepth);
        EXPECT_EQ(url.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(*url, "https://p");
        }
    }
    EXPECT_FALSE(platform::sdk::FindProfileUrl(Table{{"name", "x"}}));
}

}  // namespace
