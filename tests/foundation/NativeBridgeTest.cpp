/*
 * Drives the alert component, the plugin controller and the mail sender on a TestPlayer and checks
 * what arrives at the fake Java class, the device records and the log. Calls go out from C++ to
 * Java at once, while answers come back as messages addressed by object name and method name,
 * delivered in a later frame. The fixture collects those answers through a listener on the alert.
 * A test that wants the Java side present has to install the fake before it calls Load, since the
 * alert makes its "start" call during loading. The mail tests need no fixture and read the
 * addresses that were opened.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/VORN_User.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/native/Alert.h"
#include "foundation/native/AlertJavaFake.h"
#include "foundation/native/Alert_Editor.h"
#include "foundation/native/JavaMessageDispatcher.h"
#include "foundation/native/VORN_MailSender.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/widgets/SafeAreaController.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Log.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

using platform::GameObject;
using platform::Player;
using platform::ToastRecord;
using Vorn::Plugins::Alert;

namespace {

// The component pointers stay null until Load has run. The objects belong to the Player inside tp,
// so the fixture frees nothing itself.
class NativeBridges : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    Alert* alert = nullptr;
    VORN_NativePlugController* native = nullptr;
    std::vector<std::string> answers;

    // Called by each test itself rather than from SetUp, because the fake class or the expected
    // error has to be in place first.
    void Load() {
        tp.Load([this](Player& p) {
            p.CreateObject("Messages")->AddComponent<JavaMessageDispatcher>();
            alert = p.CreateObject("AlertDemo")->AddComponent<Alert>();
            native = p.CreateObject("NativePlug")->AddComponent<VORN_NativePlugController>();
        });
        // Added before the first frame, so that no answer delivered by a frame can be missed.
        alert->alertDidFinishWithResult.AddListener([this](std::string title) { answers.push_back(title); });
        tp.Frames(1);
    }
};

// Follows one answer all the way round: Show reaches the fake, the fake picks a button, a message
// goes to "AlertDemo", and the alert's event fills answers.
TEST_F(NativeBridges, AnAndroidAlertComesBackThroughTheJavaClassToItsObject) {
    auto fake = AlertJavaFake::Install(*tp);
    Load();
    EXPECT_EQ(fake->Receiver(), "AlertDemo");  // "start" named the component's own object
    alert->text.title = "Title";
    alert->text.message = "Body";

    alert->Show();
    // The test sets only the title and the message, so "Ok" and "Cancel" are the captions the
    // component has by itself.
    EXPECT_EQ(fake->Alerts(), (std::vector<AlertJavaFake::AlertRecord>{{"Title", "Body", "Ok", "Cancel"}}));
    EXPECT_TRUE(answers.empty());  // the answer is a message, delivered in a frame
    tp.Frames(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"Ok"}));
    EXPECT_TRUE(tp->Log().Contains("Button 'Ok' selected."));

    // The demonstration alternates: short toast and spinner, then long toast and no spinner.
    EXPECT_EQ(tp->Device().Toasts(), (std::vector<ToastRecord>{{"訊息測試", true}}));
    EXPECT_TRUE(fake->ProgressShown());
    EXPECT_EQ(fake->ProgressMessage(), "載入中...");
    // A little over the 5 seconds, so that the hiding does not depend on how the frame times add
    // up.
    tp.Run(5.1f);
    EXPECT_FALSE(fake->ProgressShown());  // hidden after 5 seconds
    // From here the fake leaves the alert open until Choose is called, which lets the test tell an
    // open alert from an answered one.
    fake->SetAnswer(AlertJavaFake::Answer::Manual);
    alert->Show();
    EXPECT_EQ(tp->Device().Toasts().back(), (ToastRecord{"訊息測試", false}));
    EXPECT_EQ(Alert::index(), 2);
    tp.Frames(2);
    EXPECT_EQ(answers.size(), 1u);  // still open
    // Choosing only queues the message; the frame after it brings "Cancel" to the listener.
    ASSERT_TRUE(fake->Choose("Cancel"));
    tp.Frames(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"Ok", "Cancel"}));
}

// Without the plugin's Java class (as on a desktop), the Android form's start fails with an error line.
constexpr const char* kNoJavaClass = "java.lang.ClassNotFoundException: com.vornlabs.plugins.Alert";

TEST_F(NativeBridges, TheEditorFormAnswersAtOnceWithTheFirstButton) {
    // Has to stand before Load, because loading without the fake is what raises the error.
    testing_support::ExpectErrors noJava(kNoJavaClass);
    Load();
    // Replaces the form the component made for itself. The object name must match the alert's own
    // object, as the answer is addressed by it.
    alert->plugin = Vorn::Plugins::Alert_Base::Make<Vorn::Plugins::Alert_Editor>(*tp, "AlertDemo");
    alert->Show();
    // No frame runs between Show and this check, so the answer cannot have waited in the message
    // queue.
    EXPECT_EQ(answers, (std::vector<std::string>{"Ok"}));
}

TEST_F(NativeBridges, TheControllerMakesItsPluginOnceAndGivesTheFullScreen) {
    auto fake = AlertJavaFake::Install(*tp);
    Load();
    const int startsBefore = fake->StartCount();  // the demonstration component's own
    // Stopping must not create a plugin just to stop it, which the unchanged start count shows.
    native->StopNativeSpinner();                  // no plugin yet: nothing
    EXPECT_EQ(fake->StartCount(), startsBefore);

    tp->System().SetScreenSize(2400, 1080);
    tp->System().SetSafeArea({80, 0, 2240, 1080});
    // The safe area set above begins 80 pixels in, yet the controller answers with the whole 2400
    // x 1080 screen. This is also the first call that needs the plugin, so the receiver is now
    // "NativePlug".
    EXPECT_EQ(native->GetSafeArea(), (platform::PixelRect{0, 0, 2400, 1080}));
    EXPECT_EQ(fake->Receiver(), "NativePlug");
    native->ShowToast("Saved", true);
    native->ShowNativeSpinner("Wait");
    EXPECT_TRUE(fake->ProgressShown());
    native->StopNativeSpinner();
    EXPECT_FALSE(fake->ProgressShown());
    // One start for the four calls since GetSafeArea: the plugin is kept and used again.
    EXPECT_EQ(fake->StartCount(), startsBefore + 1);
    EXPECT_EQ(tp->Device().Toasts(), (std::vector<ToastRecord>{{"Saved", true}}));
    native->Vibrate();
    EXPECT_EQ(tp->Device().VibrateCount(), 1);
}

TEST_F(NativeBridges, WithoutTheJavaClassAFailingCallStaysInItsStep) {
    testing_support::ExpectErrors noJava(kNoJavaClass, 3);  // the start, the controller, the safe area
    Load();  // no fake: the Android form's calls throw, as on a desktop
    // The component lets the Java exception out to its caller, whereas the controller's ShowToast
    // below returns normally and leaves no toast.
    EXPECT_THROW(alert->Show(), platform::JavaException);
    native->ShowToast("Saved", true);
    EXPECT_TRUE(tp->Device().Toasts().empty());
    EXPECT_GE(tp->Log().Count(platform::LogLevel::Exception), 1u);
    // The layout helpers then fall back to the full screen.
    EXPECT_EQ(SafeAreaController::ReadSafeArea(*tp), (platform::PixelRect{0, 0, 1920, 1080}));
}

TEST_F(NativeBridges, MessagesForMissingObjectsAreDroppedAndOthersStillArrive) {
    testing_support::ExpectErrors noJava(kNoJavaClass);
    Load();
    // The two undeliverable messages go first, so the arrival of "Later" proves that neither of
    // them stops the rest of the queue.
    tp->Java().SendMessage("Nobody", "AlertDidFinishWithResult", "Ok");
    tp->Java().SendMessage("AlertDemo", "SomethingElse", "x");
    tp->Java().SendMessage("AlertDemo", "AlertDidFinishWithResult", "Later");
    tp.Frames(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"Later"}));
    EXPECT_TRUE(tp->Log().Contains("no object named 'Nobody'"));
    EXPECT_TRUE(tp->Log().Contains("SomethingElse has no receiver"));
    // Dropped messages are taken off the queue as well, not kept for another try.
    EXPECT_TRUE(tp->Java().PendingMessages().empty());
}

TEST(MailSender, EscapesBlanksAndPlusSignsApartAndKeepsLineBreaks) {
    struct Case {
        std::string text, escaped;
    };
    // A blank becomes %20 and a real plus %2B, so "a + b" gives "a%20%2B%20b" and the two stay
    // distinct. Escaping works on UTF-8 bytes, which is why "é" gives two groups.
    const std::vector<Case> cases = {
        {"a b", "a%20b"},
        {"a+b", "a%2Bb"},
        {"a + b", "a%20%2B%20b"},
        {"100%", "100%25"},
        {"x&y=z?", "x%26y%3Dz%3F"},
        {"-_.*", "-_.*"},
        {"~/", "%7E%2F"},
        {"\n", "%0A"},
        {"é", "%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VORN_MailSender::EscapeText(c.text), c.escaped) << c.text;
    }
    // A missing text stays missing and is not turned into an empty one.
    EXPECT_EQ(VORN_MailSender::EscapeText(std::nullopt), std::nullopt);

    testing_support::TestPlayer tp;
    // The break tag turns into a line feed before escaping, so it ends up as %0A. Escaped first,
    // it would come out as %3Cbr%2F%3E, as in the third mail's subject.
    VORN_MailSender::Send("help@vorn.example", "Hi there+", "Line 1<br/>Line 2");
    // A missing subject or body still leaves its parameter in the address, with nothing after the
    // equals sign.
    VORN_MailSender::Send("help@vorn.example", std::nullopt, "a<br/>b");
    VORN_MailSender::Send("a b@x", "x<br/>y", std::nullopt);  // the address as it is; <br/> only in the body
    EXPECT_EQ(
        tp->Device().OpenedUrls(),
        (std::vector<std::string>{"mailto:help@vorn.example?subject=Hi%20there%2B&body=Line%201%0ALine%202",
                                  "mailto:help@vorn.example?subject=&body=a%0Ab",
                                  "mailto:a b@x?subject=x%3Cbr%2F%3Ey&body="}));
}

// SendContact takes no arguments, so the version, model, screen size and user it writes are the
// ones set on this Player.
TEST(MailSender, TheSupportMailCarriesTheDeviceAndTheTicket) {
    testing_support::TestPlayer tp;
    tp->System().SetAppVersion("2.3.4");
    tp->System().SetDeviceModel("Pixel 7");
    tp->System().SetScreenSize(2400, 1080);
    VORN_User* user = nullptr;
    tp.Load([&](Player& p) { user = p.CreateObject("User")->AddComponent<VORN_User>(); });
    user->MemberId = "20240305100000123456";
    user->UserId = "u42";
    VORN_MailSender::SendContact();
    ASSERT_EQ(tp->Device().OpenedUrls().size(), 1u);
    const std::string url = tp->Device().OpenedUrls()[0];
    const std::string subject = ScriptLocalization::App_Name() + "(2.3.4)";
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the address begins with this prefix.
    EXPECT_EQ(url.rfind("mailto:" + VORN_ConfigController::SERVICE_EMAIL_ADDR() +
                            "?subject=" + *VORN_MailSender::EscapeText(subject) + "&body=",
                        0),
              0u)
        << url;
    const std::string ticket = *VORN_MailSender::EscapeText(user->ServiceTicket());
    // The parts are looked for in escaped form: "2400 x 1080" appears as "2400%20x%201080".
    for (const std::string& part : {std::string("Pixel%207"), std::string("2400%20x%201080"), ticket})
        EXPECT_NE(url.find(part), std::string::npos) << part << " in " << url;
    // The ticket holds the member id and the user id, each followed by a semicolon, which is
    // escaped to %3B.
    EXPECT_NE(ticket.find("20240305100000123456%3Bu42%3B"), std::string::npos) << ticket;
    EXPECT_EQ(url.find('+'), std::string::npos);
}

TEST(MailSender, FormatsFillPlaceholdersAndRefuseBadOnes) {
    EXPECT_EQ(VORN_MailSender::FormatText("{0}({1})", {"App", "1.0"}), "App(1.0)");
    // Doubled braces give single ones, so "{{{0}}}" becomes "{a}". The width in "{1,5}" is
    // accepted but adds no padding, and a missing argument gives empty text, which leaves the
    // final blank.
    EXPECT_EQ(VORN_MailSender::FormatText("{{{0}}} {1,5} {2:N0}", {"a", "b", std::nullopt}), "{a} b ");
    // With one argument only index 0 exists, so "{3}" is out of range; the others are unpaired
    // braces or have no number.
    for (const char* bad : {"{3}", "{", "}", "{x}", "{}"})
        EXPECT_THROW(VORN_MailSender::FormatText(bad, {"a"}), std::invalid_argument) << bad;
}

}  // namespace
