#pragma once
// Runs a Player against the wall clock, at the frame rate the app asks for (30 frames a second when
// it asks for none), and carries out text commands:
//   screen            print what the user sees (ScreenPrinter)
//   scene             print the whole active scene tree
//   tap NAME          click the named button (or toggle), then run a frame
//   type NAME TEXT    fill the named input field and end the edit, then run a frame
//   back              press the back key, then run a frame
//   wait SECONDS      run frames for that long
//   until SECONDS TEXT  run frames until the screen shows TEXT; fails when it has not within SECONDS
//   provider NAME ANSWER   how a sign-in provider (facebook, google, apple) answers from the next
//                     request on: accept, cancel, fail or never (apple: accept, cancel or fail)
//   outbox            print the mails the cloud has sent (address, kind, link)
//   follow N [PASSWORD]  follow the link of mail N: a reset mail sets PASSWORD, a verification
//                     mail verifies the address
//   quit              send the quit message and stop
// provider, outbox and follow need the app (SetApp).
// Blank lines and lines starting with '#' are skipped.

#include <chrono>
#include <iosfwd>
#include <string>

#include "platform/cloud/CloudTypes.h"
#include "platform/runtime/Player.h"

class AppInstance;

class TerminalPlayer {
public:
    static constexpr double kFrameSeconds = 1.0 / 30;  // when the app sets no target frame rate
    static constexpr float kMaxDelta = 1.0f / 3;       // a stall does not make one frame jump further

    TerminalPlayer(platform::Player& player, std::ostream& out, std::ostream& err);

    // With echo, the screen is printed after every tap, type and back (for a person at the
    // terminal; scripts ask with `screen`).
    void SetEcho(bool echo) { m_echo = echo; }
    // The app whose sign-in providers and cloud mails the provider, outbox and follow commands
    // reach; not owned.
    void SetApp(AppInstance* app);
    void PrintScreen();
    // Prints what the phone was asked to do since the last report: pages opened in the browser,
    // native toasts, vibrations.
    void ReportDevice();

    // Carries out one command line. False when it failed (unknown command, bad argument, no such
    // widget); the message went to the error stream.
    bool Execute(const std::string& line);
    // Runs frames until `seconds` of wall time have passed (at least one frame).
    void Wait(double seconds);
    // Runs frames until the printed screen contains `text`, at most `seconds` of wall time. False
    // when it did not show.
    bool WaitFor(double seconds, const std::string& text);
    // Runs one frame with the wall time since the previous one, after sleeping to hold the rate.
    void RunFrame();
    // The length of a frame: 1 / the Player's target frame rate, else kFrameSeconds.
    double FrameSeconds() const;
    bool Stopped() const { return m_stopped || m_player.QuitRequested(); }
    void Stop();

private:
    using Clock = std::chrono::steady_clock;

    bool Provider(const std::string& args);
    bool Outbox();
    bool Follow(const std::string& args);

    platform::Player& m_player;
    std::ostream& m_out;
    std::ostream& m_err;
    Clock::time_point m_lastFrame;
    bool m_stopped = false;
    bool m_echo = false;
    AppInstance* m_app = nullptr;
    platform::cloud::FederatedResponder m_appleResponder;  // the backend's own, for "accept"
    size_t m_urlsSeen = 0;
    size_t m_toastsSeen = 0;
    int m_vibrationsSeen = 0;
};
