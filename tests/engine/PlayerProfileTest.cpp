/*
 * Checks a seat's avatar widget by stepping a test player in frames of fixed length and reading
 * the widget's texts, colors, sprites and timers. ProfileScene builds the widget beside a member
 * manager and installs a scripted picture storage that counts its requests. A test binds a record
 * with ShowPlayer, starts an effect such as the turn arc or the stars, and moves time with Run or
 * RunTo. Both wait for picture loads in frames of zero length, so real loading time does not shift
 * the widget's clock. The later tests use this to check the picture retry times to within a tenth
 * of a second.
 */
#include "engine/PlayerProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "account/VORN_MemberManager.h"
#include "account/VORN_User.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Tweens.h"
#include "rooms/VORN_Player.h"
#include "scene/ScreenBuilders.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Image;
using platform::Text;

// Frames of a power-of-two length, so that sums of frame times are exact.
constexpr float kDt = 1.0f / 32;

// One seat avatar with every part the widget draws, and the member manager's eight avatars.
struct ProfileScene {
    testing_support::TestPlayer tp;
    VORN_MemberManager* members = nullptr;
    PlayerProfile* profile = nullptr;
    // Atomic because the fetcher raises it before taking the lock and the tests read it without
    // one. Refused requests count as well.
    std::atomic<int> fetches{0};
    // Addresses the scripted storage answers, with the file each names; any other is refused.
    std::map<std::string, std::filesystem::path> storage;
    // Guards the storage map between the fetcher's lookup and a test that adds a file while the
    // scene is running.
    std::mutex storageMutex;

    ProfileScene() {
        // The tween system is started and the member manager gets its avatars before the profile
        // is built, so both are in place when the first player is bound.
        tp.Load([&](platform::Player& p) {
            platform::Tweens::Init();
            members = p.CreateObject("Members")->AddComponent<VORN_MemberManager>();
            for (int i = 0; i < 8; ++i) members->BuiltInPictures.emplace_back("avatar_0" + std::to_string(i));
            profile = BuildPlayerProfile(p.CreateObject("Table"), "Seat1");
        });
        // An empty result stands for a refused picture. The map starts empty, so every address
        // fails until a test adds it.
        platform::ImageLoader::SetStorageFetcher(*tp, [this](std::string_view url) {
            ++fetches;
            std::lock_guard<std::mutex> lock(storageMutex);
            auto it = storage.find(std::string(url));
            return it == storage.end() ? std::nullopt : std::optional<std::filesystem::path>(it->second);
        });
    }

    // Steps `seconds` of frames; a picture load that starts is waited for in frames that take no
    // time, so the widget's own clock moves only by the frames counted here.
    void Run(float seconds) { RunTo(static_cast<float>(frames) * kDt + seconds); }
    // Steps until `time` seconds of frames have passed since the scene was made.
    void RunTo(float time) {
        // Adding half a frame rounds the time to the nearest frame instead of cutting it off: 0.9
        // s is 28.8 frames, so 29 are stepped. A time that has already passed steps nothing.
        while (static_cast<float>(frames) * kDt + kDt / 2 <= time) {
            tp->Step(kDt);
            ++frames;
            // Ends a load within the frame that started it, so that a retry delay is measured from
            // that frame and not from whenever the loader happened to be ready.
            FinishLoad();
        }
    }
    // Counts the timed frames; the zero-length ones in FinishLoad are left out. RunTo works from
    // this total, so rounding does not build up over many calls.
    int frames = 0;
    void FinishLoad() {
        // The limit is in real time, as the scene's clock stands still here. A load that hangs
        // fails the test after ten seconds instead of blocking it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (profile->isLoadingPhoto && std::chrono::steady_clock::now() < limit) {
            tp->Step(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A fatal check leaves just this function, so a caller goes on running after it fails.
        ASSERT_FALSE(profile->isLoadingPhoto) << "a picture load did not end";
    }

    // The defaults matter to the checks further down: 12345 chips read as "12,345" and picture
    // index 3 as "avatar_03".
    static VORN_Player Record(const std::string& id, bool playing = true, bool leaving = false) {
        VORN_Player p;
        p.Id = id;
        p.Nickname = "Nick " + id;
        p.ChipAmount = 12345;
        p.IsPlaying = playing;
        p.IsLeaving = leaving;
        p.UseBuiltInPicture = true;
        p.PictureIndex = 3;
        return p;
    }
};

// Reads the object's own flag, so a part can count as shown while an object above it is hidden.
bool Shown(const platform::Component* c) {
    return c->gameObject()->activeSelf();
}

// Leaving wins over not playing: a record with both gives EXIT_NEXT_ROUND at full opacity. A state
// set after binding replaces the one taken from the record, as in the last two cases.
TEST(PlayerProfile, EachStateHasItsTextAndOpacity) {
    struct Case {
        bool playing, leaving;
        std::optional<PROFILE_STATE> set;  // set after binding
        PROFILE_STATE state;
        const char* term;  // of the state text, none for no text
        float alpha;
    };
    const Case cases[] = {
        {true, false, std::nullopt, PROFILE_STATE::NONE, nullptr, 1.0f},
        {false, false, std::nullopt, PROFILE_STATE::JOIN_NEXT_ROUND, "Waiting", 0.5f},
        {true, true, std::nullopt, PROFILE_STATE::EXIT_NEXT_ROUND, "Exiting", 1.0f},
        {false, true, std::nullopt, PROFILE_STATE::EXIT_NEXT_ROUND, "Exiting", 1.0f},
        {true, false, PROFILE_STATE::BRING_IN_CHIPS, PROFILE_STATE::BRING_IN_CHIPS, "Preparing", 0.5f},
        {false, false, PROFILE_STATE::NONE, PROFILE_STATE::NONE, nullptr, 1.0f},
    };
    for (const Case& c : cases) {
        ProfileScene s;
        SCOPED_TRACE(static_cast<int>(c.state));
        PlayerProfile& w = *s.profile;
        const VORN_Player record = ProfileScene::Record("p1", c.playing, c.leaving);
        w.ShowPlayer("test", &record, true);
        if (c.set) w.State(*c.set);
        const std::string text = c.term ? ScriptLocalization::Get(c.term) : std::string();
        // A term missing from the text table could give an empty string on both sides of the later
        // comparison, which would then pass without proving anything.
        EXPECT_TRUE(!c.term || !text.empty());
        EXPECT_EQ(w.State(), c.state);
        EXPECT_EQ(w.PlayerStateStr, text);
        EXPECT_FLOAT_EQ(w.Alpha(), c.alpha);
        // A state text takes the chip amount's place.
        EXPECT_EQ(Shown(w.StateText), c.term != nullptr);
        EXPECT_EQ(Shown(w.AmountText), c.term == nullptr);
        // The amount is written even while the state text covers it, so it is right as soon as it
        // is shown again.
        EXPECT_EQ(w.AmountText->text, "12,345");
        EXPECT_EQ(w.NameText->text, "Nick p1");
        EXPECT_TRUE(Shown(w.NameText));
        EXPECT_FALSE(Shown(w.ActionText));
        // Opacity belongs to the seat as a whole, so it has to reach each image and text below it,
        // not just the picture.
        for (const Image* i : w.gameObject()->GetComponentsInChildren<Image>(true))
            EXPECT_FLOAT_EQ(i->color.a, c.alpha) << i->name();
        for (const Text* t : w.gameObject()->GetComponentsInChildren<Text>(true))
            EXPECT_FLOAT_EQ(t->color.a, c.alpha) << t->name();
        EXPECT_EQ(w.Picture->sprite.name, "avatar_03");
    }
}

TEST(PlayerProfile, BindingAnotherPlayerClearsTheSeatAndNoPlayerHidesIt) {
    ProfileScene s;
    PlayerProfile& w = *s.profile;
    // Not playing, so the seat starts in JOIN_NEXT_ROUND. That gives the test a state that can be
    // seen to survive a rebind of the same player and to go with another one.
    VORN_Player a = ProfileScene::Record("a", false);
    w.ShowPlayer("test", &a, true);
    w.ShowAction(true, "Bet 100");
    w.ShowArc();
    ASSERT_EQ(w.State(), PROFILE_STATE::JOIN_NEXT_ROUND);
    ASSERT_EQ(w.Picture->sprite.name, "avatar_03");

    // The same player again keeps its state; a new picture of its own replaces the old one.
    a.IsPlaying = true;
    // IsPlaying is now true, yet the state stays: rebinding the same id does not take NONE from
    // the record.
    w.ShowPlayer("test", &a, false);
    EXPECT_EQ(w.State(), PROFILE_STATE::JOIN_NEXT_ROUND);
    EXPECT_EQ(w.Picture->sprite.name, "avatar_03");
    a.UseBuiltInPicture = false;
    a.PictureUrl = "file://storage/a.png";
    w.ShowPlayer("test", &a, false);
    // No frame has run since the call, so the new picture cannot have arrived. The old avatar must
    // be gone already, or the seat would show the wrong picture while loading.
    EXPECT_TRUE(w.Picture->sprite.empty());
    EXPECT_EQ(w.PlayerPictureUrl, "file://storage/a.png");
    // Another player starts from a cleared seat.
    VORN_Player b = ProfileScene::Record("b");
    b.UseBuiltInPicture = false;
    b.PictureUrl = "file://storage/b.png";
    w.ShowPlayer("test", &b, false);
    EXPECT_EQ(w.PlayerId, "b");
    EXPECT_EQ(w.State(), PROFILE_STATE::NONE);
    EXPECT_TRUE(w.Picture->sprite.empty());
    // White with zero alpha: an image without a sprite would otherwise be drawn as a plain white
    // box.
    EXPECT_EQ(w.Picture->color, Color(1, 1, 1, 0));
    EXPECT_FALSE(w.showArc);
    EXPECT_FALSE(Shown(w.ArcMask));
    // The frame and the arc take turns on the seat, so clearing the arc has to bring the frame
    // back.
    EXPECT_TRUE(w.Frame->activeSelf());
    EXPECT_EQ(w.ActionText->text, "");

    // A null player empties the seat: the whole object is hidden and the id cleared, so the next
    // bind counts as a new player.
    w.ShowPlayer("test", nullptr, true);
    EXPECT_FALSE(w.gameObject()->activeSelf());
    EXPECT_EQ(w.PlayerId, "");
}

TEST(PlayerProfile, OnlyABuiltInIndexPicksABuiltInAvatar) {
    ProfileScene s;
    // This user's own uploaded photo is held: a peer's photo index must never show it.
    VORN_User* user = s.tp->CreateObject("User")->AddComponent<VORN_User>();
    user->PhotoUri = "file://storage/mine.png";
    s.members->CurrentUploadPhotoUrl = user->PhotoUri;
    s.members->UploadedPhotoSprite = platform::Sprite("photo:mine");
    // Makes sure the uploaded index really yields the user's own photo here. Without this, the
    // cases below could pass just because no such photo was held.
    ASSERT_EQ(s.members->GetAvatarSprite(VORN_MemberManager::AVATAR_UPLOADED_INDEX).name, "photo:mine");
    // Indexes 0 to 7 name the eight avatars. Anything outside that range falls back to avatar_00,
    // from 8, one past the end, to negative values and the largest 32-bit number.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "avatar_00"},
        {5, "avatar_05"},
        {7, "avatar_07"},
        {8, "avatar_00"},
        {-1, "avatar_00"},
        {-7, "avatar_00"},
        {VORN_MemberManager::AVATAR_UPLOADED_INDEX, "avatar_00"},
        {VORN_MemberManager::AVATAR_SNS_INDEX, "avatar_00"},
        {2147483647, "avatar_00"},
    };
    for (const auto& [index, sprite] : cases) {
        // A different id per index makes each bind start from a cleared seat, so a sprite left by
        // the case before cannot pass for the new one.
        VORN_Player p = ProfileScene::Record("peer-" + std::to_string(index));
        p.PictureIndex = index;
        s.profile->ShowPlayer("test", &p, true);
        EXPECT_EQ(s.profile->Picture->sprite.name, sprite) << index;
    }
    EXPECT_EQ(s.fetches, 0);
}

// The arc is the fraction of TimeoutSeconds that is left: 0.4 of 10 seconds ends after 4 seconds.
TEST(PlayerProfile, TheTurnArcEndsAfterTheTimeLeft) {
    struct Case {
        float startArc;
        float endsAfter;
    };
    for (const Case c : {Case{1.0f, 10.0f}, Case{0.4f, 4.0f}, Case{0.05f, 0.5f}}) {
        ProfileScene s;
        SCOPED_TRACE(c.startArc);
        PlayerProfile& w = *s.profile;
        const VORN_Player record = ProfileScene::Record("p1");
        w.ShowPlayer("test", &record, true);
        w.TimeoutSeconds = 10;
        w.IsShowArc(true);
        EXPECT_FALSE(w.Frame->activeSelf());
        // Set after the arc is switched on, so the countdown goes on from this fraction and not
        // from a full arc.
        w.Arc(c.startArc);
        s.Run(c.endsAfter - 0.25f);
        EXPECT_TRUE(Shown(w.ArcMask));
        // A quarter of a second before the end, 0.25 / 10 = 0.025 of the arc is left. The seconds
        // are rounded up, so the seat still reads 1 and not 0.
        EXPECT_NEAR(w.Arc(), 0.025f, 1e-3f);
        EXPECT_EQ(w.TurnSecondsLeft(), 1);
        // Half a second more ends a quarter of a second past the timeout, well clear of rounding
        // at the exact end.
        s.Run(0.5f);
        EXPECT_FALSE(Shown(w.ArcMask));
        EXPECT_TRUE(w.Frame->activeSelf());
        EXPECT_TRUE(w.IsShowArc());  // the flag stays; only the drawing stops
        EXPECT_EQ(w.TurnSecondsLeft(), std::nullopt);
        w.IsShowArc(false);
        EXPECT_FALSE(w.IsShowArc());
    }
}

TEST(PlayerProfile, TheRunningCountReachesItsEndInTwoSeconds) {
    struct Case {
        float startAt;
        float after;
        const char* shown;
        bool running;
    };
    // The start value is time already spent. From 1, after 0.5 s, the count is at 1.5 of 2
    // seconds: 1000 + 0.75 * 2000 = 2,500. Before the first frame the text is still 1,000,
    // whatever the start. A start of 2.5 is past the end, so a single frame finishes it.
    const Case cases[] = {
        {0, 0, "1,000", true},    {0, 0.5f, "1,500", true}, {0, 1, "2,000", true},
        {0, 2, "3,000", false},   {0, 5, "3,000", false},   {1, 0, "1,000", true},
        {1, 0.5f, "2,500", true}, {1, 1, "3,000", false},   {2.5f, kDt, "3,000", false},
    };
    for (const Case& c : cases) {
        ProfileScene s;
        SCOPED_TRACE(testing::Message() << c.startAt << " + " << c.after);
        PlayerProfile& w = *s.profile;
        const VORN_Player record = ProfileScene::Record("p1");
        w.ShowPlayer("test", &record, true);
        w.ShowRunningAmount(1000, 3000, c.startAt);
        s.Run(c.after);
        EXPECT_EQ(w.AmountText->text, c.shown);
        EXPECT_EQ(w.showRunningAmount, c.running);
    }
}

// The result text is checked apart from the stars, since a loss and a tie have a text as well. A
// win is written without a plus sign, a loss keeps its minus and a tie has no amount.
TEST(PlayerProfile, AWinFliesTheStarsAndALossOrTieDoesNot) {
    struct Case {
        int64_t net;
        const char* term;
        const char* amount;
        Color color;
        bool stars;
    };
    const Case cases[] = {
        {-300, "LOST", " -300", Color::green(), false},
        {0, "TIE", "", Color::white(), false},
        {500, "WON", " 500", Color::yellow(), true},
        {1234567, "WON", " 1,234,567", Color::yellow(), true},
    };
    for (const Case& c : cases) {
        ProfileScene s;
        SCOPED_TRACE(c.net);
        PlayerProfile& w = *s.profile;
        const VORN_Player record = ProfileScene::Record("p1");
        w.ShowPlayer("test", &record, true);
        int made = 0;
        // The factory counts its calls: a win asks for two sequences, one for each star, and the
        // other results for none.
        w.ShowWinning(
            [&made] {
                ++made;
                return platform::Tweens::NewSequence();
            },
            c.net, 0, false);
        const std::string text = ScriptLocalization::Get(c.term) + c.amount;
        EXPECT_EQ(w.ActionText->text, text);
        // Red, green and blue are compared one by one, which leaves alpha out; that part carries
        // the seat's opacity.
        EXPECT_EQ(w.ActionText->color.r, c.color.r);
        EXPECT_EQ(w.ActionText->color.g, c.color.g);
        EXPECT_EQ(w.ActionText->color.b, c.color.b);
        EXPECT_TRUE(Shown(w.ActionText));
        EXPECT_FALSE(Shown(w.NameText));
        EXPECT_EQ(made, c.stars ? 2 : 0);
        EXPECT_EQ(Shown(w.Star1), c.stars);
        EXPECT_EQ(Shown(w.Star2), c.stars);
        s.Run(1.0f);
        if (c.stars) {
            // Half way out: one to the left, one to the right, larger and turning.
            EXPECT_LT(w.Star1->transform().localPosition.x, -40 - 100);
            EXPECT_GT(w.Star2->transform().localPosition.x, 40 + 100);
            EXPECT_GT(w.Star1->transform().localScale.x, 1.2f);
            EXPECT_GT(w.Star1->transform().localEulerAngles.z, 180.0f);
            EXPECT_TRUE(w.IsShowWinning);
        }
        s.Run(1.0f);
        // Done: the stars are back where they were made, hidden.
        EXPECT_FALSE(Shown(w.Star1));
        EXPECT_FALSE(Shown(w.Star2));
        // Position, scale and rotation must all be put back, or the next win would start from
        // where this one ended.
        EXPECT_EQ(w.Star1->transform().localPosition, platform::Vector3(-40, 10, 0));
        EXPECT_EQ(w.Star2->transform().localScale, platform::Vector3::one());
        EXPECT_EQ(w.Star2->transform().localEulerAngles.z, 0.0f);
        if (c.stars) {
            EXPECT_FALSE(w.IsShowWinning);
        }
        EXPECT_EQ(w.ActionText->text, text);  // the text stays until StopShowWinning
        // The result text covers the name, so the name does not return until this call is made.
        w.StopShowWinning();
        EXPECT_FALSE(Shown(w.ActionText));
        EXPECT_TRUE(Shown(w.NameText));
    }
}

// This is the case of a screen redrawn in the middle of a win: the stars are placed by elapsed
// time during the call, with no frame run.
TEST(PlayerProfile, AWinRedrawnLateJumpsToItsTimeAndStopsOnRequest) {
    ProfileScene s;
    PlayerProfile& w = *s.profile;
    const VORN_Player record = ProfileScene::Record("p1");
    w.ShowPlayer("test", &record, true);
    // The sequence factory is empty here, and the stars must still be placed. With true as the
    // last argument the text is the bare word, without the 800.
    w.ShowWinning({}, 800, 1.5f, true);
    EXPECT_EQ(w.ActionText->text, ScriptLocalization::WON());
    // The move is 1.5 seconds long: the stars are already out.
    EXPECT_FLOAT_EQ(w.Star1->transform().localPosition.x, -40 - PlayerProfile::kStarMoveDistance);
    EXPECT_FLOAT_EQ(w.Star2->transform().localPosition.x, 40 + PlayerProfile::kStarMoveDistance);
    EXPECT_TRUE(w.IsShowWinning);
    // Stopping before the effect has ended has to do the same clean-up as its normal end: stars
    // back at their start and hidden.
    w.StopShowWinning();
    EXPECT_FALSE(w.IsShowWinning);
    EXPECT_FALSE(Shown(w.Star1));
    EXPECT_EQ(w.Star1->transform().localPosition, platform::Vector3(-40, 10, 0));
    EXPECT_FALSE(Shown(w.ActionText));
}

TEST(PlayerProfile, TopBottomModeLeavesTheTextsToItsOwner) {
    ProfileScene s;
    PlayerProfile& w = *s.profile;
    w.UseTopBottomMode = true;
    // Both flags are set before the texts and the bind; they make ShowPlayer keep the owner's
    // texts instead of writing its own.
    w.IsKeepStateText = true;
    w.ShowTopText("Streak 3", Color::red());
    w.ShowBottomText("Win rate 60%", Color::green());
    // Green has no red part, so the later check for a red value of 1 proves that the bind redrew
    // the text in white.
    EXPECT_EQ(w.StateText->color.r, 0.0f);
    // The record is not playing, which would normally put the waiting text into StateText. Here
    // the owner's bottom text must stay.
    const VORN_Player record = ProfileScene::Record("p1", false);
    w.ShowPlayer("test", &record, true);
    EXPECT_EQ(w.NameText->text, "");
    EXPECT_EQ(w.AmountText->text, "");
    EXPECT_EQ(w.ActionText->text, "Streak 3");
    EXPECT_EQ(w.StateText->text, "Win rate 60%");
    // Kept texts are redrawn white.
    EXPECT_EQ(w.ActionText->color.b, 1.0f);
    EXPECT_EQ(w.StateText->color.r, 1.0f);
    EXPECT_TRUE(Shown(w.StateText));
    EXPECT_FALSE(Shown(w.AmountText));
}

TEST(PlayerProfile, TheRecycleLayerShowsUntilTheNextGameOrRecycle) {
    ProfileScene s;
    PlayerProfile& w = *s.profile;
    // Goes through pointers to two methods. The layer is shown again before each one, so each has
    // to hide it on its own.
    for (auto hide : {&PlayerProfile::NewGame, &PlayerProfile::RecycleCards}) {
        w.ShowRecycleCardLayer(true);
        EXPECT_TRUE(w.RecycleCardLayer->activeSelf());
        (w.*hide)();
        EXPECT_FALSE(w.RecycleCardLayer->activeSelf());
    }
    w.RecycleCardLayer = nullptr;
    w.ShowRecycleCardLayer(true);  // optional: nothing to show
}

TEST(PlayerProfile, TheSeatReadsAsOneLine) {
    ProfileScene s;
    PlayerProfile& w = *s.profile;
    VORN_Player record = ProfileScene::Record("p1");
    w.ShowPlayer("test", &record, true);
    EXPECT_EQ(w.SeatText(), "Nick p1, 12,345 chips");
    w.TimeoutSeconds = 10;
    w.ShowArc();
    // 10 - 2.5 leaves 7.5 seconds, which is rounded up to "8 s to act".
    s.Run(2.5f);
    EXPECT_EQ(w.SeatText(), "Nick p1, 12,345 chips, 8 s to act");
    record.IsLeaving = true;
    // The same player is bound again, so the running arc is kept and the time stays in the line,
    // now behind the state.
    w.ShowPlayer("test", &record, true);
    EXPECT_EQ(w.SeatText(), "Nick p1, 12,345 chips, " + ScriptLocalization::Exiting() + ", 8 s to act");
    w.StopShowArc();
    w.ShowNetWinString(-50);
    // The result goes between the name and the chips, and the line lists the chips even though the
    // state text hides them on the seat. The time is gone because the arc was stopped.
    EXPECT_EQ(w.SeatText(), "Nick p1, " + ScriptLocalization::LOST() + " -50, 12,345 chips, " +
                                ScriptLocalization::Exiting());
}

// ---- the picture ----

TEST(PlayerProfile, ASeatWithoutAnAddressShowsTheDefaultAvatarAndAsksForNothing) {
    ProfileScene s;
    PlayerProfile& w = *s.profile;
    VORN_Player record = ProfileScene::Record("p1");
    record.UseBuiltInPicture = false;
    record.PictureUrl.reset();
    w.ShowPlayer("test", &record, true);
    // Thirty seconds would cover the retries at 1, 3, 7 and 15 seconds, so a seat that wrongly
    // asked for a picture would be caught here.
    s.Run(30);
    EXPECT_EQ(w.Picture->sprite.name, "avatar_00");
    // The default avatar has to be opaque; the cleared seat it starts from has a picture color
    // with zero alpha.
    EXPECT_EQ(w.Picture->color.a, 1.0f);
    EXPECT_EQ(w.PhotoFailures(), 0);
    EXPECT_EQ(s.fetches, 0);
}

TEST(PlayerProfile, AFailedPictureIsAskedForAgainAfterAGrowingBoundedDelay) {
    ProfileScene s;
    PlayerProfile& w = *s.profile;
    const std::string url = "file://storage/p1.png";
    VORN_Player record = ProfileScene::Record("p1");
    record.UseBuiltInPicture = false;
    record.PictureUrl = url;
    w.ShowPlayer("test", &record, true);
    // Ends the first load without counting a frame, so the times below are measured from the first
    // request at zero.
    s.FinishLoad();
    ASSERT_EQ(s.fetches, 1);
    EXPECT_EQ(w.PhotoFailures(), 1);
    // Meanwhile the seat shows the default avatar.
    EXPECT_EQ(w.Picture->sprite.name, "avatar_00");
    EXPECT_EQ(w.Picture->color.a, 1.0f);

    // Requests at 1, 3, 7, 15, 31, 63 seconds after the first, then one a minute.
    struct Step {
        float until;  // seconds after the first request
        int fetches;
    };
    // The waits double from 1 to 32 seconds and then stay at 60. Most times sit a tenth of a
    // second before or after a due request, to catch one that is early or late. After the one at
    // 63 s come 123, 183 and so on up to 543, which makes 15 requests by 600 s.
    for (const Step step : {Step{0.9f, 1}, Step{1.1f, 2}, Step{2.9f, 2}, Step{3.1f, 3}, Step{6.9f, 3},
                            Step{7.1f, 4}, Step{15.1f, 5}, Step{31.1f, 6}, Step{62.9f, 6}, Step{63.1f, 7},
                            Step{122.9f, 7}, Step{123.1f, 8}, Step{183.1f, 9}, Step{600, 15}}) {
        s.RunTo(step.until);
        EXPECT_EQ(s.fetches, step.fetches) << "at " << step.until << " s";
    }
    // Every request so far has failed, so the failures equal the requests.
    EXPECT_EQ(w.PhotoFailures(), 15);
    EXPECT_LE(w.PhotoRetryWait(), PlayerProfile::kMaxRetrySeconds);

    // Once the storage has the picture, the next try loads it and the asking stops.
    const std::filesystem::path file = s.tp->DataFolder() / "p1.png";
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the storage names it. The length is given because the bytes are binary
        // data: the eight-byte PNG signature.
        std::ofstream(file, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
        std::lock_guard<std::mutex> lock(s.storageMutex);
        s.storage[url] = file;
    }
    // The last failed request was at 543 s and the wait is 60, so the next one falls due at 603 s.
    s.RunTo(603.1f);
    EXPECT_EQ(s.fetches, 16);
    EXPECT_TRUE(w.isPictureLoaded);
    EXPECT_EQ(w.PhotoFailures(), 0);
    EXPECT_EQ(w.Picture->sprite.name, "photo:" + platform::ImageLoader::AddressHash(url));
    // Five more requests would fit into these 300 seconds if the asking went on after a success.
    s.Run(300);
    EXPECT_EQ(s.fetches, 16);

    // Another player on the seat starts afresh, with no wait.
    VORN_Player other = record;
    // A new id with an address the storage does not have. The request goes out without any frame
    // being run, and the failure count is 1 for this player alone.
    other.Id = "p2";
    other.PictureUrl = "file://storage/p2.png";
    w.ShowPlayer("test", &other, true);
    s.FinishLoad();
    EXPECT_EQ(s.fetches, 17);
    EXPECT_EQ(w.PhotoFailures(), 1);
}

}  // namespace
