/*
 * Checks which Player is current inside a cloud callback. Two clients each start work inside a
 * PlayerScope, and every callback hands Player::Current() to the test through a promise. The
 * scopes have closed by the time the results are awaited, so the expected pointers must come from
 * the moment of issue.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Player.h"
#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

class IssuerTest : public CloudTest {};

// Two phones in one process: each completion and state event runs with the Player that issued it.
TEST_F(IssuerTest, CompletionsRunWithTheIssuingPlayerCurrent) {
    platform::Player a({m_dir.Path() / "a", "a"});
    platform::Player b({m_dir.Path() / "b", "b"});
    auto ca = NewClient("a");
    auto cb = NewClient("b");
    std::promise<platform::Player*> seenA, seenB, eventB;
    {
        platform::PlayerScope scope(b);
        cb->auth().AddStateListener(
            [&](const std::optional<User>&) { eventB.set_value(platform::Player::Current()); });
    }
    {
        platform::PlayerScope scope(a);
        ca->auth().SignInWithCustomToken(
            *backend().MintCustomToken("u1"),
            [&](const Outcome&, const SignInResult&) { seenA.set_value(platform::Player::Current()); });
    }
    {
        platform::PlayerScope scope(b);
        cb->auth().SignInWithCustomToken(
            *backend().MintCustomToken("u2"),
            [&](const Outcome&, const SignInResult&) { seenB.set_value(platform::Player::Current()); });
    }
    EXPECT_EQ(Await(seenA.get_future()), &a);
    EXPECT_EQ(Await(seenB.get_future()), &b);
    EXPECT_EQ(Await(eventB.get_future()), &b);
    EXPECT_EQ(platform::Player::Current(), nullptr);
    // The promises are declared after the clients and so are destroyed first; flushing lets
    // callbacks finish while they still exist.
    ca->Flush();
    cb->Flush();
}

}  // namespace
}  // namespace cloudtest
