/*
 * Carries out text commands against a Player and steps its frames in wall time. Execute splits a
 * line into a command word and its arguments, checks them, and passes them to the player's input,
 * to the waiting loops or, for provider, outbox and follow, to the app's sign-in objects and cloud
 * backend. Frames are stepped through RunFrame alone, so m_lastFrame is the one time base for
 * waits and input commands. ReportDevice remembers how much it has printed, so a report holds only
 * what is new. SetApp has to come before the three app commands, which otherwise fail with a
 * message.
 */
#include "app/TerminalPlayer.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/AppInstance.h"
#include "app/ScreenPrinter.h"
#include "platform/cloud/Backend.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Widgets.h"
#include "platform/sdk/FacebookLogin.h"
#include "platform/sdk/GoogleSignIn.h"

namespace {

// The first word of `line` and the rest with its leading blanks removed.
std::pair<std::string, std::string> SplitWord(const std::string& line) {
    // A blank line gives two empty strings, which Execute takes as nothing to do.
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const size_t end = line.find_first_of(" \t", start);
    std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest;
    if (end != std::string::npos) {
        const size_t r = line.find_first_not_of(" \t", end);
        if (r != std::string::npos) rest = line.substr(r);
    }
    // Trailing blanks and a carriage return go, but inner blanks stay: "type Name a  b \r" leaves
    // the rest "Name a  b". A typed text or password can therefore hold spaces but not end in one.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return {word, rest};
}

// Matching is exact and case-sensitive. A missing or unknown word gives nullopt, so Provider can
// refuse it before changing any setting.
std::optional<platform::sdk::Answer> AnswerNamed(const std::string& name) {
    using platform::sdk::Answer;
    if (name == "accept") return Answer::Accept;
    if (name == "cancel") return Answer::Cancel;
    if (name == "fail") return Answer::Fail;
    if (name == "never") return Answer::Never;
    return std::nullopt;
}

std::string MailKind(const std::string& kind) {
    if (kind == "password_reset") return "password reset";
    if (kind == "verify_email") return "address verification";
    return kind;
}

// The mail's link as the person would see it in the mail.
std::string MailLink(const platform::cloud::MailRecord& mail) {
    // Any kind but password_reset gets the verification mode, the same split Follow makes. The
    // link is for display: Follow works from the mail's code and does not parse this text.
    const char* mode = mail.kind == "password_reset" ? "resetPassword" : "verifyEmail";
    return std::string("https://auth.vorn.local/action?mode=") + mode + "&code=" + mail.code;
}

}  // namespace

// The clock starts here, so the first RunFrame measures its delta from construction.
TerminalPlayer::TerminalPlayer(platform::Player& player, std::ostream& out, std::ostream& err)
    : m_player(player), m_out(out), m_err(err), m_lastFrame(Clock::now()) {}

void TerminalPlayer::SetApp(AppInstance* app) {
    m_app = app;
    m_appleResponder = nullptr;
    // The backend's responder is kept before a provider command can replace it; "accept" after
    // "cancel" puts this one back. Calling SetApp after a cancel would keep the cancelling
    // responder instead.
    if (app && app->services().cloud) m_appleResponder = app->services().cloud->GetFederatedResponder();
}

bool TerminalPlayer::Provider(const std::string& args) {
    auto [name, answerName] = SplitWord(args);
    const std::optional<platform::sdk::Answer> answer = AnswerNamed(answerName);
    if (!answer) {
        m_err << "provider: expected facebook, google or apple and accept, cancel, fail or never\n";
        return false;
    }
    if (name == "facebook" || name == "google") {
        if (!m_app) {
            m_err << "provider: the app has no " << name << " sign-in\n";
            return false;
        }
        if (name == "facebook")
            m_app->facebook().SetLoginAnswer(*answer);
        else
            m_app->google().SetAnswer(*answer);
    } else if (name == "apple") {
        platform::cloud::Backend* cloud = m_app ? m_app->services().cloud.get() : nullptr;
        if (!cloud) {
            m_err << "provider: the app has no cloud backend\n";
            return false;
        }
        using platform::sdk::Answer;
        // Refused before the backend is touched, so the previous apple setting stays in force.
        if (*answer == Answer::Never) {
            m_err << "provider: apple answers accept, cancel or fail\n";
            return false;
        }
        // Drops the rule an earlier "fail" injected; otherwise it would still be in place after a
        // change to accept or cancel.
        cloud->ClearFaults();
        if (*answer == Answer::Cancel) {
            // Cancelling is modelled as a provider that returns no identity, whatever the request.
            cloud->SetFederatedResponder(
                [](const platform::cloud::FederatedProviderRequest&, const std::string&) {
                    return std::optional<platform::cloud::FederatedIdentity>();
                });
        } else {
            // Both accept and fail restore the kept responder. For fail this undoes an earlier
            // cancel, so the failure comes from the rule below.
            cloud->SetFederatedResponder(m_appleResponder);
        }
        if (*answer == Answer::Fail) {
            // The rule is narrowed to auth requests under Apple's sign-in path, so other requests
            // do not match it.
            platform::cloud::FaultRule rule;
            rule.kind = platform::cloud::RequestKind::Auth;
            rule.pathPrefix = "/auth/signin/apple.com";
            rule.action = platform::cloud::FaultAction::Fail;
            rule.times = -1;
            cloud->InjectFault(rule);
        }
    } else {
        m_err << "provider: expected facebook, google or apple, got '" << name << "'\n";
        return false;
    }
    m_out << "-- " << name << " sign-ins now answer " << answerName << '\n';
    m_out.flush();
    return true;
}

bool TerminalPlayer::Outbox() {
    platform::cloud::Backend* cloud = m_app ? m_app->services().cloud.get() : nullptr;
    if (!cloud) {
        m_err << "outbox: the app has no cloud backend\n";
        return false;
    }
    const std::vector<platform::cloud::MailRecord> mails = cloud->Outbox();
    m_out << "== outbox (" << mails.size() << (mails.size() == 1 ? " mail)\n" : " mails)\n");
    // Mails are numbered from 1 by their place in the list, and Follow takes the same number
    // against a freshly fetched list.
    for (size_t i = 0; i < mails.size(); ++i) {
        const platform::cloud::MailRecord& m = mails[i];
        m_out << "  " << i + 1 << ". to " << m.recipient << ": " << MailKind(m.kind) << "\n     "
              << MailLink(m)
              << (m.kind == "password_reset" ? "  (follow " + std::to_string(i + 1) + " NEWPASSWORD)"
                                             : "  (follow " + std::to_string(i + 1) + ")")
              << '\n';
    }
    m_out << "--\n";
    m_out.flush();
    return true;
}

bool TerminalPlayer::Follow(const std::string& args) {
    platform::cloud::Backend* cloud = m_app ? m_app->services().cloud.get() : nullptr;
    if (!cloud) {
        m_err << "follow: the app has no cloud backend\n";
        return false;
    }
    auto [number, password] = SplitWord(args);
    const std::vector<platform::cloud::MailRecord> mails = cloud->Outbox();
    size_t n = 0;
    const char* b = number.data();
    const char* e = b + number.size();
    auto [p, ec] = std::from_chars(b, e, n);
    // The whole word must be a number in range: "2x" stops early and leaves p short of e, "-1"
    // does not parse as unsigned, and "0" is below 1. With no mails every number fails, so the
    // index n - 1 below stays inside the list.
    if (number.empty() || ec != std::errc() || p != e || n < 1 || n > mails.size()) {
        m_err << "follow: expected a mail number from 1 to " << mails.size() << ", got '" << number << "'\n";
        return false;
    }
    const platform::cloud::MailRecord& mail = mails[n - 1];
    platform::cloud::Outcome outcome;
    if (mail.kind == "password_reset") {
        // Checked before the backend is called, so a forgotten password sends no request with the
        // mail's code.
        if (password.empty()) {
            m_err << "follow: a reset link needs the new password (follow " << n << " NEWPASSWORD)\n";
            return false;
        }
        outcome = cloud->ConfirmPasswordReset(mail.code, password);
    } else {
        outcome = cloud->ApplyActionCode(mail.code);
    }
    if (!outcome.Ok()) {
        m_err << "follow: " << outcome.message << '\n';
        return false;
    }
    m_out << "-- " << (mail.kind == "password_reset" ? "new password set for " : "address verified: ")
          << mail.recipient << '\n';
    m_out.flush();
    return true;
}

double TerminalPlayer::FrameSeconds() const {
    // Asked anew for each frame, so a changed rate counts from the next one. A rate of 60 gives
    // about 0.0167 s; zero or a negative rate falls back to 1/30 s.
    const int fps = m_player.TargetFrameRate();
    return fps > 0 ? 1.0 / fps : kFrameSeconds;
}

void TerminalPlayer::RunFrame() {
    // The due time counts from the start of the previous step, so work done since then is part of
    // the period: at 30 frames a second, 10 ms of work leaves about 23 ms of sleep. A late frame
    // does not sleep at all.
    const auto due = m_lastFrame + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(FrameSeconds()));
    const auto now = Clock::now();
    if (now < due) std::this_thread::sleep_until(due);
    // The clock is read again because the sleep may end late; the step gets the time that really
    // passed.
    const auto t = Clock::now();
    float dt = std::chrono::duration<float>(t - m_lastFrame).count();
    m_lastFrame = t;
    // m_lastFrame already holds the true time, so what the cap cuts off is dropped, not caught up:
    // a 2 s stall steps 1/3 s and the next frame is measured afresh.
    if (dt > kMaxDelta) dt = kMaxDelta;
    m_player.Step(dt);
}

void TerminalPlayer::Wait(double seconds) {
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The end is checked between frames, so the wait may overrun by a frame. A quit request cuts
    // it short.
    do {
        RunFrame();
    } while (Clock::now() < end && !Stopped());
    ReportDevice();
}

bool TerminalPlayer::WaitFor(double seconds, const std::string& text) {
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool shown = false;
    // The text is looked for before the clock is checked, so one already shown succeeds without a
    // frame, and one that appears in the last frame still counts. With 0 seconds the screen is
    // looked at just once.
    while (!(shown = ScreenPrinter::Describe(m_player).find(text) != std::string::npos) &&
           Clock::now() < end && !Stopped())
        RunFrame();
    ReportDevice();
    return shown;
}

void TerminalPlayer::ReportDevice() {
    platform::DeviceRecorder& device = m_player.Device();
    const auto urls = device.OpenedUrls();
    // The recorder's lists are read as growing at the end: entries from the seen count onward are
    // new. The toasts below work the same way.
    for (size_t i = m_urlsSeen; i < urls.size(); ++i) m_out << "-- opened " << urls[i] << '\n';
    m_urlsSeen = urls.size();
    const auto toasts = device.Toasts();
    for (size_t i = m_toastsSeen; i < toasts.size(); ++i)
        m_out << "-- toast \"" << toasts[i].message << "\"\n";
    m_toastsSeen = toasts.size();
    const int vibrations = device.VibrateCount();
    // Several vibrations since the last report give a single line.
    if (vibrations > m_vibrationsSeen) m_out << "-- the phone vibrates\n";
    m_vibrationsSeen = vibrations;
    m_out.flush();
}

void TerminalPlayer::PrintScreen() {
    // Device events come out before the screen, and the closing "--" marks where the printed block
    // ends.
    ReportDevice();
    m_out << ScreenPrinter::Describe(m_player) << "--\n";
    m_out.flush();
}

void TerminalPlayer::Stop() {
    // Quit is sent once however often this is called, so main can call it after a quit command.
    if (m_stopped) return;
    m_player.Quit();
    m_stopped = true;
}

bool TerminalPlayer::Execute(const std::string& line) {
    auto [cmd, rest] = SplitWord(line);
    // Skipped lines count as success and do not affect the exit status.
    if (cmd.empty() || cmd[0] == '#') return true;
    if (cmd == "screen") {
        PrintScreen();
        return true;
    }
    if (cmd == "scene") {
        m_out << platform::DescribeScene(m_player) << "--\n";
        m_out.flush();
        return true;
    }
    if (cmd == "wait") {
        double seconds = 0;
        const char* b = rest.data();
        const char* e = b + rest.size();
        auto [p, ec] = std::from_chars(b, e, seconds);
        // from_chars also reads "inf" and "nan", hence the finite check. Text left over, as in
        // "5s", is refused, and the upper bound keeps the later conversion to clock ticks in
        // range.
        if (ec != std::errc() || p != e || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
            m_err << "wait: expected seconds (0 to 86400), got '" << rest << "'\n";
            return false;
        }
        Wait(seconds);
        return true;
    }
    if (cmd == "until") {
        // Only the first word is the number, so "until 5 Game over" waits for "Game over". An
        // empty text is refused below because it would be found in any screen.
        auto [number, text] = SplitWord(rest);
        double seconds = 0;
        const char* b = number.data();
        const char* e = b + number.size();
        auto [p, ec] = std::from_chars(b, e, seconds);
        if (ec != std::errc() || p != e || !std::isfinite(seconds) || seconds < 0 || seconds > 86400 ||
            text.empty()) {
            m_err << "until: expected seconds (0 to 86400) and a text, got '" << rest << "'\n";
            return false;
        }
        if (!WaitFor(seconds, text)) {
            m_err << "until: no '" << text << "' on the screen within " << number << " s\n";
            return false;
        }
        return true;
    }
    if (cmd == "quit") {
        Stop();
        return true;
    }
    if (cmd == "back") {
        // The frame lets the player act on the key before anything is printed. The report is
        // needed when echo is off; with echo, PrintScreen reports again and finds nothing new.
        m_player.Input().PressBack();
        RunFrame();
        ReportDevice();
        if (m_echo) PrintScreen();
        return true;
    }
    if (cmd == "tap") {
        if (rest.empty()) {
            m_err << "tap: expected a button name\n";
            return false;
        }
        // A failed tap returns before the frame, so it does not advance the app.
        if (!m_player.Input().Tap(rest)) {
            m_err << "tap: no active button '" << rest << "'\n";
            return false;
        }
        RunFrame();
        ReportDevice();
        if (m_echo) PrintScreen();
        return true;
    }
    if (cmd == "type") {
        auto [name, text] = SplitWord(rest);
        if (name.empty()) {
            m_err << "type: expected an input name and text\n";
            return false;
        }
        // Only the name is required; without a text the field is given an empty string.
        if (!m_player.Input().Type(name, text)) {
            m_err << "type: no active input field '" << name << "'\n";
            return false;
        }
        RunFrame();
        ReportDevice();
        if (m_echo) PrintScreen();
        return true;
    }
    // These three run no frame themselves; the app moves on with the next command or idle frame
    // that steps it.
    if (cmd == "provider") return Provider(rest);
    if (cmd == "outbox") return Outbox();
    if (cmd == "follow") return Follow(rest);
    m_err << "unknown command '" << cmd
          << "' (screen, scene, tap, type, back, wait, until, provider, outbox, follow, quit)\n";
    return false;
}
