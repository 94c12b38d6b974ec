#include "app/TerminalPlayer.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/ScreenPrinter.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Widgets.h"

namespace {

// The first word of `line` and the rest with its leading blanks removed.
std::pair<std::string, std::string> SplitWord(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const size_t end = line.find_first_of(" \t", start);
    std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest;
    if (end != std::string::npos) {
        const size_t r = line.find_first_not_of(" \t", end);
        if (r != std::string::npos) rest = line.substr(r);
    }
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return {word, rest};
}

}  // namespace

TerminalPlayer::TerminalPlayer(platform::Player& player, std::ostream& out, std::ostream& err)
    : m_player(player), m_out(out), m_err(err), m_lastFrame(Clock::now()) {}

double TerminalPlayer::FrameSeconds() const {
    const int fps = m_player.TargetFrameRate();
    return fps > 0 ? 1.0 / fps : kFrameSeconds;
}

void TerminalPlayer::RunFrame() {
    const auto due = m_lastFrame + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(FrameSeconds()));
    const auto now = Clock::now();
    if (now < due) std::this_thread::sleep_until(due);
    const auto t = Clock::now();
    float dt = std::chrono::duration<float>(t - m_lastFrame).count();
    m_lastFrame = t;
    if (dt > kMaxDelta) dt = kMaxDelta;
    m_player.Step(dt);
}

void TerminalPlayer::Wait(double seconds) {
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    do {
        RunFrame();
    } while (Clock::now() < end && !Stopped());
    ReportDevice();
}

void TerminalPlayer::ReportDevice() {
    platform::DeviceRecorder& device = m_player.Device();
    const auto urls = device.OpenedUrls();
    for (size_t i = m_urlsSeen; i < urls.size(); ++i) m_out << "-- opened " << urls[i] << '\n';
    m_urlsSeen = urls.size();
    const auto toasts = device.Toasts();
    for (size_t i = m_toastsSeen; i < toasts.size(); ++i)
        m_out << "-- toast \"" << toasts[i].message << "\"\n";
    m_toastsSeen = toasts.size();
    const int vibrations = device.VibrateCount();
    if (vibrations > m_vibrationsSeen) m_out << "-- the phone vibrates\n";
    m_vibrationsSeen = vibrations;
    m_out.flush();
}

void TerminalPlayer::PrintScreen() {
    ReportDevice();
    m_out << ScreenPrinter::Describe(m_player) << "--\n";
    m_out.flush();
}

void TerminalPlayer::Stop() {
    if (m_stopped) return;
    m_player.Quit();
    m_stopped = true;
}

bool TerminalPlayer::Execute(const std::string& line) {
    auto [cmd, rest] = SplitWord(line);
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
        if (ec != std::errc() || p != e || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
            m_err << "wait: expected seconds (0 to 86400), got '" << rest << "'\n";
            return false;
        }
        Wait(seconds);
        return true;
    }
    if (cmd == "quit") {
        Stop();
        return true;
    }
    if (cmd == "back") {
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
        if (!m_player.Input().Type(name, text)) {
            m_err << "type: no active input field '" << name << "'\n";
            return false;
        }
        RunFrame();
        ReportDevice();
        if (m_echo) PrintScreen();
        return true;
    }
    m_err << "unknown command '" << cmd << "' (screen, scene, tap, type, back, wait, quit)\n";
    return false;
}
