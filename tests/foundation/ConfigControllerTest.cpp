/*
 * Tests how settings survive from one run of the app to the next, using real files in a temporary
 * folder. The fixture builds a Player on that folder, adds the controller, and closes and reopens
 * both to act out a restart. Some setters write to the preferences at once, while plain fields
 * wait for SaveConfig and then the next frame or closing; the guest token goes to protected
 * storage instead. The other tests cover the bring-in chip choice with its limits and JSON form,
 * and the settings read from config/app.json in the Player's assets.
 */
#include "foundation/core/VORN_ConfigController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "account/VORN_MemberManager.h"
#include "account/VORN_User.h"
#include "foundation/audio/VORN_BackgroundMusic.h"
#include "foundation/core/VORN_BringInChips.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "platform/runtime/SecureStorage.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using platform::Player;

namespace {

// Reads the raw bytes, so a test can search a file for a token whatever its format. A file that
// cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Players on one folder that outlives them, so a restart starts where the last one stopped.
// The scene has the member manager (12 built-in avatars), the background-music player and the user
// record before the controller loads.
class ConfigControllerTest : public ::testing::Test {
protected:
    static constexpr int kBuiltInAvatars = 12;

    testing_support::TempFolder folder;
    std::unique_ptr<Player> player;
    std::unique_ptr<platform::PlayerScope> scope;
    // Belongs to the Player and is not owned here. Close clears it, and a reference that a test
    // took from Start must not be used after that.
    VORN_ConfigController* config = nullptr;

    // A Player on the folder without the controller yet.
    Player& Open() {
        // The old Player has to stop first: closing writes pending changes to the same folder,
        // which the new one then reads.
        Close();
        platform::PlayerOptions o;
        o.root = folder.Path();
        o.randomSeed = 1;
        player = std::make_unique<Player>(o);
        scope = std::make_unique<platform::PlayerScope>(*player);
        auto* members = player->CreateObject("Members")->AddComponent<VORN_MemberManager>();
        for (int i = 0; i < kBuiltInAvatars; ++i)
            members->BuiltInPictures.emplace_back("avatar_" + std::to_string(i));
        player->CreateObject("Music")->AddComponent<VORN_BackgroundMusic>();
        player->CreateObject("User")->AddComponent<VORN_User>();
        return *player;
    }
    // The background music's volume, which the stored music value sets.
    float MusicVolume() const { return VORN_BackgroundMusic::Instance()->volume(); }
    // Open() and the controller, loaded.
    VORN_ConfigController& Start() {
        // Keeps a Player that Open has already made, so a test can put values in the preferences
        // before the controller loads them.
        if (!player) Open();
        config = player->CreateObject("Config")->AddComponent<VORN_ConfigController>();
        return *config;
    }
    void Restart() {
        Close();
        Start();
    }
    void Close() {
        config = nullptr;
        // The scope refers to the Player and so goes first. A second call finds both pointers
        // empty and does nothing, as when a test closes and TearDown follows.
        scope.reset();
        player.reset();
    }
    void TearDown() override { Close(); }

    std::filesystem::path PrefsFile() const { return folder.Path() / "prefs.json"; }
    // The preferences as a fresh read of the file sees them.
    platform::Preferences OnDisk() const { return platform::Preferences(PrefsFile()); }
};

TEST_F(ConfigControllerTest, FreshInstallLoadsTheDefaults) {
    auto& c = Start();
    EXPECT_EQ(VORN_ConfigController::Instance(), &c);
    EXPECT_EQ(c.MusicValue(), 0);
    EXPECT_EQ(c.SoundValue(), 0);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.0f);  // the music player took the loaded volume
    EXPECT_FALSE(c.ShowLoginPassword());
    EXPECT_FALSE(c.IsEverRun());
    EXPECT_EQ(c.GuestId, "");
    EXPECT_EQ(c.GuestToken, "");
    EXPECT_EQ(c.GuestNickname, "");
    EXPECT_EQ(c.GuestPhotoUri, "");
    EXPECT_GE(c.GuestPhotoIndex, 1);  // a random built-in avatar, not the default one
    EXPECT_LT(c.GuestPhotoIndex, kBuiltInAvatars);
    EXPECT_TRUE(c.PlayGameMusic);
    EXPECT_TRUE(c.PlayGameSound);
    EXPECT_TRUE(c.VibrateLastSeconds);
    EXPECT_TRUE(c.VibrateMyTurn);
    EXPECT_FALSE(c.isDirty);
}

TEST_F(ConfigControllerTest, StoredValuesAreReadByTheirRules) {
    struct Case {
        const char* key;
        int32_t stored;
        int32_t photoIndex;  // expected GuestPhotoIndex when key is the photo index (kRandom: replaced)
        bool flag;           // expected flag otherwise
    };
    constexpr int32_t kRandom = -1;
    const Case cases[] = {
        {VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX, 0, kRandom, false},   // after CleanGuest
        {VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX, -3, kRandom, false},  // below 1
        {VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX, 12, kRandom, false},  // above the highest
        {VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX, 1, 1, false},
        {VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX, 11, 11, false},
        {VORN_ConfigController::PREF_KEY_EVER_RUN, 2, 0, true},  // any value above 0
        {VORN_ConfigController::PREF_KEY_EVER_RUN, 0, 0, false},
        {VORN_ConfigController::PREF_KEY_SHOWLOGINPASS, 2, 0, false},  // only exactly 1
        {VORN_ConfigController::PREF_KEY_SHOWLOGINPASS, 1, 0, true},
        {VORN_ConfigController::PREF_KEY_PLAY_GAME_MUSIC, 2, 0, false},
        {VORN_ConfigController::PREF_KEY_PLAY_GAME_MUSIC, 1, 0, true},
        {VORN_ConfigController::PREF_KEY_VIBRATE_MY_TURN, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + "=" + std::to_string(k.stored));
        // All rows share one folder, so the keys of the previous row must go first. The new value
        // is in the store before Start, because the rules are applied while loading.
        Open().Prefs().DeleteAll();
        player->Prefs().SetInt(k.key, k.stored);
        auto& c = Start();
        std::string key = k.key;
        if (key == VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX) {
            if (k.photoIndex == kRandom) {
                EXPECT_GE(c.GuestPhotoIndex, 1);
                EXPECT_LT(c.GuestPhotoIndex, kBuiltInAvatars);
            } else {
                EXPECT_EQ(c.GuestPhotoIndex, k.photoIndex);
            }
            // a replaced index waits for the next save
            EXPECT_EQ(player->Prefs().GetInt(k.key, -99), k.stored);
        } else if (key == VORN_ConfigController::PREF_KEY_EVER_RUN) {
            EXPECT_EQ(c.IsEverRun(), k.flag);
        } else if (key == VORN_ConfigController::PREF_KEY_SHOWLOGINPASS) {
            EXPECT_EQ(c.ShowLoginPassword(), k.flag);
        } else if (key == VORN_ConfigController::PREF_KEY_PLAY_GAME_MUSIC) {
            EXPECT_EQ(c.PlayGameMusic, k.flag);
        } else {
            EXPECT_EQ(c.VibrateMyTurn, k.flag);
        }
        Close();
    }
}

TEST_F(ConfigControllerTest, ImmediateGroupIsInTheStoreAtOnce) {
    auto& c = Start();
    // These setters need no SaveConfig and leave isDirty alone: the values can be read from the
    // preferences straight away. The file on disk is checked only after a frame.
    c.SetMusicValue(1);
    c.SetSoundValue(1);
    c.SetShowLoginPassword(true);
    c.SetIsEverRun(true);
    auto& prefs = player->Prefs();
    EXPECT_EQ(prefs.GetInt(VORN_ConfigController::PREF_KEY_MUSIC_ON, -1), 1);
    EXPECT_EQ(prefs.GetInt(VORN_ConfigController::PREF_KEY_SOUND_ON, -1), 1);
    EXPECT_EQ(prefs.GetInt(VORN_ConfigController::PREF_KEY_SHOWLOGINPASS, -1), 1);
    EXPECT_EQ(prefs.GetInt(VORN_ConfigController::PREF_KEY_EVER_RUN, -1), 1);
    EXPECT_FLOAT_EQ(MusicVolume(), 1.0f);
    EXPECT_TRUE(c.IsEverRun());
    EXPECT_TRUE(c.ShowLoginPassword());
    EXPECT_FALSE(c.isDirty);  // nothing of the dirty group is due
    player->Step(0.1f);
    EXPECT_EQ(OnDisk().GetInt(VORN_ConfigController::PREF_KEY_EVER_RUN, -1), 1);
}

TEST_F(ConfigControllerTest, WithoutAMemberManagerTheFirstAvatarStandsIn) {
    for (int32_t stored : {5, 1, 0}) {
        Open().Prefs().SetInt(VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX, stored);
        // Loading checks the index against the manager's pictures, so the manager has to be gone
        // before Start. With no count to compare, even the stored 5, which is valid among 12
        // pictures, gives 1.
        player->DestroyImmediate(VORN_MemberManager::Instance()->gameObject());
        EXPECT_EQ(Start().GuestPhotoIndex, 1) << stored;
    }
}

TEST_F(ConfigControllerTest, DirtyGroupIsWrittenOnceInTheNextFrame) {
    std::vector<std::string> failures;
    VORN_FormatHelper::ScopedExceptionListener listen(
        [&](std::string_view title, const std::exception*) { failures.emplace_back(title); });
    auto& c = Start();
    player->Step(0.1f);
    c.GuestId = "vnABC";
    c.GuestNickname = "Ann";
    c.GuestPhotoIndex = 3;
    c.GuestPhotoUri = "file:///a.png";
    c.PlayGameSound = false;
    c.VibrateMyTurn = false;
    c.SaveConfig();
    c.SaveConfig();
    c.SaveConfig();
    auto& prefs = player->Prefs();
    // SaveConfig by itself writes nothing: even the preferences in memory lack the keys until the
    // frame runs.
    EXPECT_FALSE(prefs.HasKey(VORN_ConfigController::PREF_KEY_GUEST_UID));
    EXPECT_FALSE(prefs.HasKey(VORN_ConfigController::PREF_KEY_PLAY_GAME_SOUND));

    player->Step(0.1f);
    EXPECT_FALSE(c.isDirty);
    EXPECT_TRUE(failures.empty());  // the user record's settings save included
    auto disk = OnDisk();
    EXPECT_EQ(disk.GetString(VORN_ConfigController::PREF_KEY_GUEST_UID), "vnABC");
    EXPECT_EQ(disk.GetString(VORN_ConfigController::PREF_KEY_GUEST_NICKNAME), "Ann");
    EXPECT_EQ(disk.GetInt(VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX), 3);
    EXPECT_EQ(disk.GetString(VORN_ConfigController::PREF_KEY_GUEST_PHOTO_URI), "file:///a.png");
    // The fallback of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(disk.GetInt(VORN_ConfigController::PREF_KEY_PLAY_GAME_MUSIC, -1), 1);
    EXPECT_EQ(disk.GetInt(VORN_ConfigController::PREF_KEY_PLAY_GAME_SOUND, -1), 0);
    EXPECT_EQ(disk.GetInt(VORN_ConfigController::PREF_KEY_VIBRATE_LAST_SECONDS, -1), 1);
    EXPECT_EQ(disk.GetInt(VORN_ConfigController::PREF_KEY_VIBRATE_MY_TURN, -1), 0);

    player->Step(0.1f);
}

TEST_F(ConfigControllerTest, RestartKeepsTheValues) {
    auto& c = Start();
    c.SetMusicValue(1);
    c.SetShowLoginPassword(true);
    c.GuestId = "vnXYZ";
    c.GuestToken = "token-7f3a";
    c.GuestNickname = "Bo";
    c.GuestPhotoIndex = 4;
    c.PlayGameMusic = false;
    c.VibrateLastSeconds = false;
    c.SaveConfig();
    player->Step(0.1f);

    // The token comes back from protected storage and the other values from the preferences;
    // PlayGameSound was left alone and keeps its default of true.
    Restart();
    EXPECT_EQ(config->MusicValue(), 1);
    EXPECT_TRUE(config->ShowLoginPassword());
    EXPECT_EQ(config->GuestId, "vnXYZ");
    EXPECT_EQ(config->GuestToken, "token-7f3a");
    EXPECT_EQ(config->GuestNickname, "Bo");
    EXPECT_EQ(config->GuestPhotoIndex, 4);
    EXPECT_FALSE(config->PlayGameMusic);
    EXPECT_TRUE(config->PlayGameSound);
    EXPECT_FALSE(config->VibrateLastSeconds);
}

TEST_F(ConfigControllerTest, ChangeSavedInTheLastFrameSurvivesClosing) {
    auto& c = Start();
    player->Step(0.1f);
    c.GuestNickname = "Late";
    c.SaveConfig();
    // Closing the Player writes what SaveConfig left pending, so the last change does not need
    // another frame.
    Restart();  // no frame ran after SaveConfig
    EXPECT_EQ(config->GuestNickname, "Late");
}

TEST_F(ConfigControllerTest, GuestTokenLivesOnlyInProtectedStorage) {
    const std::string token = "secret-guest-token-91c2";
    auto& c = Start();
    c.GuestToken = token;
    c.SaveConfig();
    player->Step(0.1f);
    EXPECT_EQ(player->Secure().Get(VORN_ConfigController::PREF_KEY_GUEST_TOKEN), token);
    EXPECT_FALSE(player->Prefs().HasKey(VORN_ConfigController::PREF_KEY_GUEST_TOKEN));
    EXPECT_EQ(FileBytes(PrefsFile()).find(token), std::string::npos);
    EXPECT_EQ(FileBytes(player->Secure().File()).find(token), std::string::npos);

    // CleanGuest needs no SaveConfig after it. It removes the token's key, but stores 0 as the
    // photo index and an empty id; on the next load the 0 counts as out of range and a random
    // picture is chosen. The fallback x below shows that the empty id is really stored and not
    // just missing.
    c.CleanGuest();
    player->Step(0.1f);
    EXPECT_FALSE(player->Secure().Has(VORN_ConfigController::PREF_KEY_GUEST_TOKEN));
    EXPECT_EQ(OnDisk().GetInt(VORN_ConfigController::PREF_KEY_GUEST_PHOTO_INDEX, -1), 0);
    EXPECT_EQ(OnDisk().GetString(VORN_ConfigController::PREF_KEY_GUEST_UID, "x"), "");
}

TEST_F(ConfigControllerTest, PlainTokenOfAnOlderVersionIsMovedAtOnce) {
    const std::string token = "old-plain-token-5d10";
    Open().Prefs().SetString(VORN_ConfigController::PREF_KEY_GUEST_TOKEN, token);
    player->Prefs().SetString(VORN_ConfigController::PREF_KEY_GUEST_UID, "vnOLD");
    // The file must hold the plain token before the controller exists; the check that follows
    // makes sure its later absence means something.
    ASSERT_TRUE(player->Prefs().Save());
    ASSERT_NE(FileBytes(PrefsFile()).find(token), std::string::npos);
    Close();

    Open();
    // Loading moves the token and rewrites the preferences file itself, so the plain copy is gone
    // even if the app stops before its first frame.
    auto& c = Start();  // no frame yet
    EXPECT_EQ(c.GuestToken, token);
    EXPECT_EQ(player->Secure().Get(VORN_ConfigController::PREF_KEY_GUEST_TOKEN), token);
    std::string bytes = FileBytes(PrefsFile());
    EXPECT_EQ(bytes.find(token), std::string::npos);
    EXPECT_EQ(bytes.find(VORN_ConfigController::PREF_KEY_GUEST_TOKEN), std::string::npos);
    EXPECT_NE(bytes.find("vnOLD"), std::string::npos);  // the rest of the file stays

    Restart();
    EXPECT_EQ(config->GuestToken, token);
    EXPECT_EQ(config->GuestId, "vnOLD");
}

// Protected storage that cannot be written (its file's place is taken by a folder): the plain copy
// stays until the token is really moved, and the save is retried every frame.
TEST_F(ConfigControllerTest, RefusedTokenWriteKeepsThePlainCopyAndRetries) {
    const std::string token = "old-plain-token-77e1";
    Open().Prefs().SetString(VORN_ConfigController::PREF_KEY_GUEST_TOKEN, token);
    ASSERT_TRUE(player->Prefs().Save());
    Close();
    std::filesystem::path secure = folder.Path() / "secure.dat";
    // A folder where the file belongs makes the write fail, and the folder inside keeps it from
    // being removed as an empty one.
    std::filesystem::create_directories(secure / "blocked");
    testing_support::ExpectErrors refused("protected storage did not take the guest token");

    auto& c = Start();
    EXPECT_EQ(c.GuestToken, token);
    // A refused move leaves isDirty set from loading on, and it stays set after the refused write
    // in the next frame, so the token is still due.
    EXPECT_TRUE(c.isDirty);
    player->Step(0.1f);
    EXPECT_TRUE(c.isDirty);
    EXPECT_NE(FileBytes(PrefsFile()).find(token), std::string::npos);  // not lost

    std::filesystem::remove_all(secure);
    // One frame with the path free again does both steps: the token goes to protected storage and
    // the plain copy leaves the file.
    player->Step(0.1f);
    EXPECT_FALSE(c.isDirty);
    EXPECT_EQ(player->Secure().Get(VORN_ConfigController::PREF_KEY_GUEST_TOKEN), token);
    EXPECT_EQ(FileBytes(PrefsFile()).find(token), std::string::npos);
}

TEST_F(ConfigControllerTest, BringInChipsDefaultsAndStoredChoice) {
    auto& c = Start();
    auto b = c.BringInChips();
    ASSERT_TRUE(b);
    // The current amount starts in the middle of the limits: (100 + 2000) / 2 = 1050, which the
    // own 5000 covers.
    EXPECT_EQ(*b, VORN_BringInChips(30, 5000, 100, 2000));
    EXPECT_EQ(b->CurrentAmount, 1050);
    EXPECT_TRUE(b->AutoRefillEachRound);
    EXPECT_TRUE(b->AutoRefillOnZero);
    EXPECT_FALSE(player->Prefs().HasKey(VORN_ConfigController::PREF_KEY_BRING_IN_CHIPS));

    // the dialog's result: a copy of the held value
    auto chosen = std::make_shared<VORN_BringInChips>(*b);
    chosen->CountDownSeconds = 12;
    chosen->CurrentAmount = 777;
    chosen->AutoRefillOnZero = false;
    // The values are copied into the object already held, so b shows 777 and is still the object
    // that later reads return. The test edits a copy because changing b itself would alter the
    // held value before it is set.
    c.SetBringInChips(chosen);
    EXPECT_EQ(b->CurrentAmount, 777);  // changed in place for earlier readers
    EXPECT_EQ(c.BringInChips(), b);
    EXPECT_FLOAT_EQ(b->CountDownSeconds, 30);  // every read resets the count-down
    EXPECT_TRUE(player->Prefs().HasKey(VORN_ConfigController::PREF_KEY_BRING_IN_CHIPS));

    Restart();
    auto r = config->BringInChips();
    EXPECT_FLOAT_EQ(r->CountDownSeconds, 30);  // 12 was stored
    EXPECT_EQ(r->CurrentAmount, 777);
    EXPECT_TRUE(r->AutoRefillEachRound);
    EXPECT_FALSE(r->AutoRefillOnZero);
}

TEST_F(ConfigControllerTest, UnreadableStoredBringInChoiceGivesTheDefaults) {
    testing_support::ExpectErrors unreadable("VORN_ConfigController.BringInChips: stored choice unreadable",
                                             4);
    // The texts are broken JSON, an array, an amount written as text, and a number in place of a
    // bool. One wrong member rejects the whole choice: the valid 900 in the last text is not
    // taken, and the defaults with 1050 come back. The four texts account for the four expected
    // errors.
    for (const char* stored : {"{not json", "[1,2]", R"({"CurrentAmount":"900"})",
                               R"({"CurrentAmount":900,"AutoRefillOnZero":1})"}) {
        SCOPED_TRACE(stored);
        Open().Prefs().SetString(VORN_ConfigController::PREF_KEY_BRING_IN_CHIPS, stored);
        auto& c = Start();
        EXPECT_EQ(*c.BringInChips(), VORN_BringInChips(30, 5000, 100, 2000));
        Close();
    }
}

TEST_F(ConfigControllerTest, SetBringInChipsBeforeAnyReadKeepsTheValue) {
    auto& c = Start();
    auto v = std::make_shared<VORN_BringInChips>(20, 900, 100, 500);
    // With nothing held yet, the setter keeps the given object itself instead of copying its
    // values, so both pointers are equal.
    c.SetBringInChips(v);
    EXPECT_EQ(c.BringInChips(), v);
    c.SetBringInChips(nullptr);  // stores the held one again
    EXPECT_EQ(c.BringInChips(), v);
}

TEST(BringInChips, ConstructorTakesTheMiddleCappedAtOwn) {
    EXPECT_EQ(VORN_BringInChips(30, 5000, 100, 2000).CurrentAmount, 1050);
    // The middle comes from the limits as given and is capped afterwards, so 1050 becomes 500.
    // CheckCurrentAmount caps the limits first, so its middle for the same numbers is 300.
    EXPECT_EQ(VORN_BringInChips(30, 500, 100, 2000).CurrentAmount, 500);
    EXPECT_EQ(VORN_BringInChips(30, 5000, 100, 201).CurrentAmount, 150);  // integer division
}

TEST(BringInChips, CheckCurrentAmount) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t own, current, min, max;
        int64_t wantMin, wantMax, wantCurrent;
    };
    // Both limits are capped at the own amount first, then a current amount outside them is
    // replaced by their middle. With own 500 the limits become 100 and 500, 1050 lies outside, and
    // (100 + 500) / 2 gives 300. In the last row the sum of the limits would exceed int64, so the
    // middle has to be formed without it, for instance as the minimum plus half the distance: kMax
    // - 1 + 0.
    const Case cases[] = {
        {5000, 1050, 100, 2000, 100, 2000, 1050},  // inside: kept
        {5000, 100, 100, 2000, 100, 2000, 100},    // on the limit: kept
        {5000, 50, 100, 2000, 100, 2000, 1050},    // below the minimum: the middle
        {5000, 3000, 100, 2000, 100, 2000, 1050},  // above the maximum: the middle
        {1000, 900, 100, 2000, 100, 1000, 900},    // the maximum capped at own
        {500, 1050, 100, 2000, 100, 500, 300},     // middle of the capped limits
        {50, 1050, 100, 2000, 50, 50, 50},         // own below both limits
        {0, 10, 100, 2000, 0, 0, 0},
        {kMax, 0, kMax - 1, kMax, kMax - 1, kMax, kMax - 1},  // no overflow in the middle
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.own << " " << k.current << " " << k.min << " " << k.max);
        // The members are set one by one because the four-argument constructor would pick the
        // current amount itself.
        VORN_BringInChips b;
        b.OwnAmount = k.own;
        b.CurrentAmount = k.current;
        b.MinAmount = k.min;
        b.MaxAmount = k.max;
        b.CheckCurrentAmount();
        EXPECT_EQ(b.MinAmount, k.wantMin);
        EXPECT_EQ(b.MaxAmount, k.wantMax);
        EXPECT_EQ(b.CurrentAmount, k.wantCurrent);
    }
}

TEST(BringInChips, JsonRoundTrip) {
    // 9000000000 does not fit in 32 bits, so an amount narrowed on its way through JSON would
    // show. 12.5 is exact in binary and needs no tolerance.
    VORN_BringInChips a(12.5f, 9000000000LL, 100, 2000);
    a.AutoRefillOnZero = false;
    VORN_BringInChips b;
    ASSERT_TRUE(b.PopulateFromJson(a.ToJson()));
    EXPECT_EQ(a, b);
    // members that are missing keep their values
    ASSERT_TRUE(b.PopulateFromJson(R"({"CurrentAmount":5})"));
    EXPECT_EQ(b.CurrentAmount, 5);
    EXPECT_EQ(b.OwnAmount, 9000000000LL);
}

TEST(StaticConfig, ShippedSettingsFile) {
    testing_support::TestPlayer tp;
    EXPECT_EQ(VORN_ConfigController::StaticConfigFile(), tp->AssetsFolder() / "config" / "app.json");
    EXPECT_EQ(VORN_ConfigController::VORNSITE_GAME_ID(), 8);
    EXPECT_EQ(VORN_ConfigController::GUEST_ID_PREFIX(), "vn");
    EXPECT_EQ(VORN_ConfigController::SERVICE_EMAIL_TITLE(), "{0}({1})");
    EXPECT_FALSE(VORN_ConfigController::VERIFY_EMAIL_ACCOUNT());
    // Only the form of these values is checked, so they can change in app.json without breaking
    // the test; the id, prefix, title and flag above must match exactly.
    EXPECT_NE(VORN_ConfigController::SERVICE_EMAIL_ADDR().find('@'), std::string::npos);
    EXPECT_FALSE(VORN_ConfigController::GOOGLE_SIGIN_WEB_CLIENTID().empty());
    EXPECT_FALSE(VORN_ConfigController::STORAGE_ROOT_URL().empty());
    EXPECT_FALSE(VORN_ConfigController::VORNSITE_GAME_CODE().empty());
}

TEST(StaticConfig, PlayerAssetsFolderAndWrongTypes) {
    testing_support::TempFolder dir;
    std::filesystem::create_directories(dir.Path() / "config");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // a Player reads it.
    std::ofstream(dir.Path() / "config" / "app.json")
        << R"({"SERVICE_EMAIL_ADDR":"help@x.example","VORNSITE_GAME_ID":"9","VERIFY_EMAIL_ACCOUNT":1,)"
           R"("VORNSITE_GAME_CODE":"abc"})";
    {
        platform::PlayerOptions o;
        o.assets = dir.Path();
        testing_support::TestPlayer tp(o);
        EXPECT_EQ(VORN_ConfigController::SERVICE_EMAIL_ADDR(), "help@x.example");
        EXPECT_EQ(VORN_ConfigController::VORNSITE_GAME_CODE(), "abc");
        // A member of the wrong type is ignored: the text 9 does not count and 8 stands. The
        // prefix is not in the file at all and gets its default too.
        EXPECT_EQ(VORN_ConfigController::VORNSITE_GAME_ID(), 8);      // a text is not a number
        EXPECT_FALSE(VORN_ConfigController::VERIFY_EMAIL_ACCOUNT());  // nor 1 a bool
        EXPECT_EQ(VORN_ConfigController::GUEST_ID_PREFIX(), "vn");
    }
    {
        // Declared before the Player, so it is in place when the missing file is reported. The
        // address is empty here, which shows that settings of the earlier Player do not carry
        // over.
        testing_support::ExpectErrors missing("VORN_ConfigController: no settings file");
        platform::PlayerOptions o;
        o.assets = dir.Path() / "missing";
        testing_support::TestPlayer tp(o);
        EXPECT_EQ(VORN_ConfigController::SERVICE_EMAIL_ADDR(), "");
        EXPECT_EQ(VORN_ConfigController::VORNSITE_GAME_ID(), 8);
    }
}

}  // namespace
