#pragma once
// A stand-in for the Java side of the native alert plugin, for Players that run off a phone (the
// desktop player, tests). Installed on a Player's Java bridge under the plugin's class name, it
// takes the calls the Android form makes: "start" names the object that receives answers and makes
// the plugin object of the static field "instance"; toasts go to the Player's device record; the
// spinner is a flag with its message; an alert is answered with the message
// "AlertDidFinishWithResult" and the chosen button's title, queued on the bridge (so it arrives in a
// later frame, as from a Java thread).
//
// Thread-safe. The fake refers to its Player's bridge and device: use it while that Player lives.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class DeviceRecorder;
class JavaBridge;
class Player;
}  // namespace platform

class AlertJavaFake {
public:
    // How an alert is closed: at once by its first button, at once by its cancel button, or left
    // open until Choose.
    enum class Answer { FirstButton, CancelButton, Manual };

    struct AlertRecord {
        std::string title, message, buttonTitle, cancelButtonTitle;
        bool operator==(const AlertRecord&) const = default;
    };

    // Registers a new fake on the Player's bridge (replacing any class of that name).
    static std::shared_ptr<AlertJavaFake> Install(platform::Player& player,
                                                  Answer answer = Answer::FirstButton);

    AlertJavaFake(platform::JavaBridge& bridge, platform::DeviceRecorder& device, Answer answer);

    void SetAnswer(Answer answer);
    // Closes the oldest open alert with this button title; false when none is open.
    bool Choose(const std::string& buttonTitle);

    // The name "start" was last called with; empty before.
    std::string Receiver() const;
    int StartCount() const;
    // Every alert shown, and those still open, oldest first.
    std::vector<AlertRecord> Alerts() const;
    std::vector<AlertRecord> OpenAlerts() const;
    bool ProgressShown() const;
    std::string ProgressMessage() const;

private:
    void Start(const std::string& receiver);
    void ShowAlert(AlertRecord alert);
    void SetProgress(bool shown, const std::string& message);

    platform::JavaBridge& m_bridge;
    platform::DeviceRecorder& m_device;
    mutable std::mutex m_mutex;
    Answer m_answer;
    std::string m_receiver;
    int m_starts = 0;
    std::vector<AlertRecord> m_alerts;
    std::vector<AlertRecord> m_open;
    bool m_progressShown = false;
    std::string m_progressMessage;
};
