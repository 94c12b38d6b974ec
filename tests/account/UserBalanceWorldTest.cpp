#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_User.h"
#include "foundation/core/Loom.h"
#include "platform/cloud/Client.h"
#include "tests/support/World.h"

namespace {

using Json = nlohmann::json;

// Two phones of one user in one World: a table credit on one and a shop grant on the other in the
// same frame both reach the stored balance, and each phone ends by showing what the cloud stored.
TEST(UserBalanceWorldTest, CreditAndGrantOnTwoPhonesInOneFrameBothCount) {
    testing_support::World world;
    AppInstanceOptions options;
    options.scene = [](platform::Player& p) {
        p.CreateObject("Loom")->AddComponent<Loom>();
        p.CreateObject("User")->AddComponent<VORN_User>();
        p.CreateObject("Db")->AddComponent<VORN_RealtimeDbController>();
    };
    AppInstance& a = world.AddApp(options);
    AppInstance& b = world.AddApp(options);
    world.Step();
    for (AppInstance* app : {&a, &b}) {
        platform::PlayerScope scope(app->player());
        std::atomic<int> signedIn{0};  // set on the cloud's worker: 1 signed in, 2 failed
        VORN_CloudConnection::CurrentClient()->auth().SignInWithCustomToken(
            *world.Cloud().MintCustomToken("u1"),
            [&](const platform::cloud::Outcome& o, const platform::cloud::SignInResult&) {
                signedIn = o.Ok() ? 1 : 2;
            });
        ASSERT_TRUE(world.RunUntil([&] { return signedIn != 0; }));
        ASSERT_EQ(signedIn, 1);
        VORN_User::CurrentUser()->UserId = "u1";
    }

    {
        platform::PlayerScope scope(a.player());
        VORN_User::CurrentUser()->AddOnItems(120, 0, std::nullopt);
    }
    {
        platform::PlayerScope scope(b.player());
        VORN_User::CurrentUser()->AddOnItems(500, 0, std::string("20240305095959"));
    }
    const auto shown = [&](AppInstance& app) {
        platform::PlayerScope scope(app.player());
        return VORN_User::CurrentUser()->ChipAmount;
    };
    world.Run(1);
    // The phone whose change was stored second saw the other's too.
    EXPECT_TRUE(shown(a) == 620 || shown(b) == 620) << shown(a) << " " << shown(b);

    // Each later change shows the whole stored balance.
    {
        platform::PlayerScope scope(a.player());
        VORN_User::CurrentUser()->AddOnItems(-20, 0, std::nullopt);
    }
    world.Run(1);
    EXPECT_EQ(shown(a), 600);

    std::optional<Json> chip;
    {
        platform::PlayerScope scope(a.player());
        VORN_CloudConnection::CurrentClient()->database().GetValue(
            "/chip/u1", [&](const platform::cloud::Outcome& o, const platform::cloud::Snapshot& s) {
                if (o.Ok()) chip = Json::parse(s.RawJson());
            });
    }
    world.Drain();
    ASSERT_TRUE(chip.has_value());
    EXPECT_EQ((*chip)["current"]["chips"], 600);
    ASSERT_EQ((*chip)["logs"].size(), 3u);
    int64_t purchases = 0;
    for (const auto& [key, entry] : (*chip)["logs"].items()) {
        EXPECT_EQ(entry["c1"].get<int64_t>() + entry["ca"].get<int64_t>(), entry["cs"].get<int64_t>()) << key;
        if (entry.contains("buy")) ++purchases;
    }
    EXPECT_EQ(purchases, 1);
}

}  // namespace
