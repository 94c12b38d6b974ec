#include "account/VORN_MemberManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "account/VORN_User.h"
#include "platform/core/DateTime.h"
#include "platform/core/Random.h"
#include "platform/runtime/Player.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::DateTime;

bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A scene with the member manager and `sprites` built-in avatars.
struct MemberScene {
    testing_support::TestPlayer tp;
    VORN_MemberManager* members = nullptr;

    explicit MemberScene(int sprites) {
        tp.Load([&](platform::Player& p) {
            members = p.CreateObject("Members")->AddComponent<VORN_MemberManager>();
            for (int i = 0; i < sprites; ++i)
                members->BuiltInPictures.emplace_back("avatar_" + std::to_string(i));
        });
    }
};

TEST(MemberManager, AMemberIdIsTheStampOfItsCreationAndTheDrawInSixDigits) {
    struct Case {
        double draw;
        const char* id;
    };
    const DateTime now(2024, 3, 5, 9, 30, 7);
    for (const Case& c : {Case{7, "20240305093007000007"}, Case{4217, "20240305093007004217"},
                          Case{0, "20240305093007000000"}, Case{999999, "20240305093007999999"}}) {
        platform::ScriptedRandom random{c.draw};
        EXPECT_EQ(VORN_MemberManager::GenerateMemberId(now, random), c.id) << c.draw;
    }

    platform::ClockOverride clock(DateTime(2024, 12, 31, 23, 59, 58));
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        const std::string id = VORN_MemberManager::GenerateMemberId();
        ASSERT_EQ(id.size(), 20u) << id;
        EXPECT_TRUE(AllDigits(id)) << id;
        EXPECT_EQ(id.substr(0, 14), "20241231235958");
        ids.insert(id);
    }
    // Each id draws from a generator of its own: the ids of one second do not all repeat.
    EXPECT_GT(ids.size(), 1u);
}

TEST(MemberManager, AGuestIdIsThePrefixAndAMemberIdAndGivesItBack) {
    platform::ClockOverride clock(DateTime(2024, 3, 5, 10, 0, 0));
    const std::string guest = VORN_MemberManager::GenerateGuestId();
    ASSERT_EQ(guest.size(), 22u) << guest;
    EXPECT_EQ(guest.substr(0, 2), "vn");
    EXPECT_TRUE(AllDigits(guest.substr(2))) << guest;
    EXPECT_EQ(guest.substr(2, 14), "20240305100000");
    EXPECT_EQ(VORN_MemberManager::GetMemberIdFromGuestId(guest), guest.substr(2));
    // Every occurrence goes; an id without the prefix stays as it is.
    EXPECT_EQ(VORN_MemberManager::GetMemberIdFromGuestId("vn12vn34"), "1234");
    EXPECT_EQ(VORN_MemberManager::GetMemberIdFromGuestId("20240305100000000001"), "20240305100000000001");
}

TEST(MemberManager, ARandomAvatarIsABuiltInOneOtherThanTheDefault) {
    MemberScene scene(12);
    EXPECT_EQ(VORN_MemberManager::Instance(), scene.members);
    EXPECT_EQ(scene.members->MaxAvatarIndex(), 11);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        const int index = scene.members->RandomAvatarIndex();
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 11);
        seen.insert(index);
    }
    EXPECT_GT(seen.size(), 5u);  // not one index over and over
    // The draw maps 0 .. sprites - 2 onto 1 .. the highest index.
    platform::ScriptedRandom draws{0, 10, 11};
    EXPECT_EQ(scene.members->RandomAvatarIndex(draws), 1);
    EXPECT_EQ(scene.members->RandomAvatarIndex(draws), 11);
    EXPECT_EQ(scene.members->RandomAvatarIndex(draws), 11);  // clamped into the range

    for (int sprites : {1, 0}) {
        MemberScene few(sprites);
        EXPECT_EQ(few.members->RandomAvatarIndex(), 1) << sprites;
        EXPECT_EQ(few.members->MaxAvatarIndex(), sprites - 1);
    }
}

TEST(MemberManager, IndexKinds) {
    MemberScene scene(12);
    struct Case {
        int index;
        bool upload, builtIn;
    };
    for (const Case& c :
         {Case{-1, true, false}, Case{10000, true, false}, Case{10001, false, false}, Case{0, false, true},
          Case{11, false, true}, Case{12, false, false}, Case{-7, false, false}}) {
        EXPECT_EQ(VORN_MemberManager::IsUploadAvatarIndex(c.index), c.upload) << c.index;
        EXPECT_EQ(scene.members->IsBuiltInAvatarIndex(c.index), c.builtIn) << c.index;
    }
}

TEST(User, TheServiceTicketIsBothIdsAndTheirDigest) {
    testing_support::TestPlayer tp;
    VORN_User* user = nullptr;
    tp.Load([&](platform::Player& p) { user = p.CreateObject("User")->AddComponent<VORN_User>(); });
    user->MemberId = "20240305100000123456";
    user->UserId = "u1";
    // md5 of "20240305100000123456;u1"
    EXPECT_EQ(user->ServiceTicket(), "20240305100000123456;u1;a557ae2a3903922102e68a8424ddfdeb");
    user->MemberId.clear();
    user->UserId.clear();
    EXPECT_EQ(user->ServiceTicket(), ";;9eecb7db59d16c80417c72d1e1f4fbf1");  // md5 of ";"
}

}  // namespace
