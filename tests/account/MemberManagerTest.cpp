/*
 * Checks how member and guest ids are built from the clock and a random draw, how an avatar index
 * becomes a sprite, and what a user object makes of a stored member id and of its own two ids.
 * Components are created inside a test player's load callback and then called directly. The clock
 * is pinned and, where exact values matter, the draws are scripted; where the code draws for
 * itself, only range and spread are checked. Uploaded and social photos depend on state split
 * between two objects: the user has the current address, the manager the address and sprite it
 * holds.
 */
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

// The empty check is needed because find_first_not_of returns npos for an empty string too.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A scene with the member manager and `sprites` built-in avatars.
struct MemberScene {
    testing_support::TestPlayer tp;
    VORN_MemberManager* members = nullptr;

    // Load has to run the callback before it returns, since the tests dereference members straight
    // after construction. Sprite names carry their index, so a wrong pick shows in the name; 0
    // sprites leaves the list empty.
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
    // The draw is padded with zeros to six digits: 7 becomes 000007 after the stamp
    // 20240305093007. Without the padding ids would vary in length.
    for (const Case& c : {Case{7, "20240305093007000007"}, Case{4217, "20240305093007004217"},
                          Case{0, "20240305093007000000"}, Case{999999, "20240305093007999999"}}) {
        platform::ScriptedRandom random{c.draw};
        EXPECT_EQ(VORN_MemberManager::GenerateMemberId(now, random), c.id) << c.draw;
    }

    // With the clock fixed, all 20 ids share their first 14 digits, so just the last six can tell
    // them apart.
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
    // Two letters, 14 digits of time and six of the draw make 22. The length is asserted first
    // because substr(2) throws on a string shorter than two.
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
    // Eleven indexes are possible; asking for more than five in 400 draws leaves wide room, so
    // chance does not fail the test.
    for (int i = 0; i < 400; ++i) {
        const int index = scene.members->RandomAvatarIndex();
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 11);
        seen.insert(index);
    }
    EXPECT_GT(seen.size(), 5u);  // not one index over and over
    // The draw maps 0 .. sprites - 2 onto 1 .. the highest index.
    platform::ScriptedRandom draws{0, 10, 11};
    // The three calls use up the script in order: 0 gives 1, 10 gives 11, and 11 would give 12,
    // one past the last avatar.
    EXPECT_EQ(scene.members->RandomAvatarIndex(draws), 1);
    EXPECT_EQ(scene.members->RandomAvatarIndex(draws), 11);
    EXPECT_EQ(scene.members->RandomAvatarIndex(draws), 11);  // clamped into the range

    // With no avatar besides the default, the default: an index past the list is no avatar at all.
    for (int sprites : {1, 0}) {
        MemberScene few(sprites);
        EXPECT_EQ(few.members->RandomAvatarIndex(), 0) << sprites;
        platform::ScriptedRandom draw{0};
        EXPECT_EQ(few.members->RandomAvatarIndex(draw), 0) << sprites;
        // An empty list gives -1 here, so the result is not usable as an index unchecked.
        EXPECT_EQ(few.members->MaxAvatarIndex(), sprites - 1);
    }
    MemberScene two(2);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(two.members->RandomAvatarIndex(), 1);
}

TEST(MemberManager, EveryIndexGivesAPictureAndAnUnknownOneTheDefault) {
    MemberScene scene(3);
    // The user is never passed to the manager, yet the expected sprites follow its addresses:
    // GetAvatarSprite finds the user by itself.
    VORN_User* user = scene.tp->CreateObject("User")->AddComponent<VORN_User>();
    VORN_MemberManager& m = *scene.members;
    struct Case {
        int index;
        const char* sprite;
    };
    // Each call reads the state as it stands, so the assignments between the calls below must keep
    // their order.
    auto check = [&](const char* when, std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(m.GetAvatarSprite(c.index).name, c.sprite) << when << " " << c.index;
    };
    // No photo held, with and without a photo address: the default avatar, never an empty sprite.
    check("no photo", {{0, "avatar_0"},
                       {2, "avatar_2"},
                       {3, "avatar_0"},
                       {5, "avatar_0"},
                       {-7, "avatar_0"},
                       {10000, "avatar_0"},
                       {-1, "avatar_0"},
                       {10001, "avatar_0"}});
    user->PhotoUri = "file:///photo?token=1";
    check("address, nothing loaded", {{10000, "avatar_0"}, {-1, "avatar_0"}, {10001, "avatar_0"}});
    // Held photos answer while their address is the current user's.
    m.CurrentUploadPhotoUrl = user->PhotoUri;
    m.UploadedPhotoSprite = "photo:up";
    user->SnsPhotoUri = "file:///sns?token=1";
    m.CurrentSnsPhotoUrl = user->SnsPhotoUri;
    m.SnsPhotoSprite = "photo:sns";
    check("held", {{10000, "photo:up"}, {-1, "photo:up"}, {10001, "photo:sns"}, {1, "avatar_1"}});
    // Just the token differs, which is enough: the whole address is compared, and the sprite still
    // held for token=1 must not be shown for token=2.
    user->PhotoUri = "file:///photo?token=2";
    user->SnsPhotoUri.clear();
    check("another address", {{10000, "avatar_0"}, {10001, "avatar_0"}});
    EXPECT_EQ(m.DefaultAvatarSprite().name, "avatar_0");
    // A held address with no sprite (nothing came) is no photo either.
    m.CurrentUploadPhotoUrl = user->PhotoUri;
    // The addresses match again here, so the empty sprite alone must lead to the default.
    m.UploadedPhotoSprite = {};
    check("held, empty", {{10000, "avatar_0"}});

    // With no sprites even index 0 has nothing to return, and the fixed fallback name takes over.
    MemberScene none(0);
    EXPECT_EQ(none.members->GetAvatarSprite(0).name, VORN_MemberManager::kFallbackAvatar);
    EXPECT_EQ(none.members->GetAvatarSprite(4).name, VORN_MemberManager::kFallbackAvatar);
}

// A value with slashes or ".." is refused. An email user is then left with an empty id, while a
// guest gets the one inside its user id: vn20240305100000000001 gives 20240305100000000001. A
// well-formed stored id wins over that derived one, as the last case shows.
TEST(User, AStoredMemberIdIsTakenOnlyInASafeForm) {
    testing_support::TestPlayer tp;
    VORN_User* user = nullptr;
    tp.Load([&](platform::Player& p) { user = p.CreateObject("User")->AddComponent<VORN_User>(); });
    struct Case {
        const char* mid;
        AUTH_ACCOUNT_TYPE type;
        const char* memberId;
    };
    for (const Case& c :
         {Case{"20240305100000123456", AUTH_ACCOUNT_TYPE::EMAIL, "20240305100000123456"},
          Case{"../../etc", AUTH_ACCOUNT_TYPE::EMAIL, ""}, Case{"a/b", AUTH_ACCOUNT_TYPE::EMAIL, ""},
          Case{"..", AUTH_ACCOUNT_TYPE::GUEST, "20240305100000000001"},
          Case{"x/../..", AUTH_ACCOUNT_TYPE::GUEST, "20240305100000000001"},
          Case{"20240305100000999999", AUTH_ACCOUNT_TYPE::GUEST, "20240305100000999999"}}) {
        // Cleared so that an id from the previous case cannot pass for this one's result. The type
        // and user id are set before FromJson because the JSON carries neither and the guest
        // fallback needs both.
        user->MemberId.clear();
        user->AccountType = c.type;
        user->UserId = "vn20240305100000000001";
        // The value is pasted in unescaped, so a case containing a quote or backslash would break
        // the JSON.
        user->FromJson(std::string(R"({"mid": ")") + c.mid + R"("})");
        EXPECT_EQ(user->MemberId, c.memberId) << c.mid;
    }
}

TEST(MemberManager, IndexKinds) {
    MemberScene scene(12);
    struct Case {
        int index;
        bool upload, builtIn;
    };
    // The upload test is static and knows fixed indexes only, while the built-in test depends on
    // the list: with 12 sprites 11 is the last and 12 is out. 10001, the social photo, is neither
    // kind.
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
    // Empty ids are not refused: the ticket keeps its three parts, and the digest covers the
    // separator alone.
    user->MemberId.clear();
    user->UserId.clear();
    EXPECT_EQ(user->ServiceTicket(), ";;9eecb7db59d16c80417c72d1e1f4fbf1");  // md5 of ";"
}

}  // namespace
