/*
 * Plays the plugin's Java class in memory, recording what it is asked to do and answering alerts
 * over the bridge. Install registers a class whose "start" stores the receiver's name and
 * publishes an instance object, and the methods of that object lead back into the fake. Depending
 * on m_answer, ShowAlert replies at once or parks the alert in m_open until Choose. One mutex
 * guards the recorded state and is released before a message is sent.
 */
#include "foundation/native/AlertJavaFake.h"

#include <optional>

#include "foundation/native/Alert_Android.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Player.h"

using platform::JavaArgs;
using platform::JavaValue;

namespace {

// Must equal the name that Alert::ReceiveJavaMessage compares with, or the answer is refused
// there.
constexpr const char* kAnswerMessage = "AlertDidFinishWithResult";

// Argument `i` as text; a Java caller passing anything else gets the exception Java would raise.
std::string TextArg(const JavaArgs& args, size_t i) {
    if (i >= args.size()) throw platform::JavaException("IllegalArgumentException: missing argument");
    // Null is a valid String reference in Java, so it reads as empty text, while a missing
    // argument or another type throws.
    if (args[i].IsNull()) return {};
    const std::string* s = args[i].AsString();
    if (!s) throw platform::JavaException("IllegalArgumentException: argument is not a String");
    return *s;
}

// A missing argument and one that yields no boolean end in the same exception; there is no default
// value.
bool BoolArg(const JavaArgs& args, size_t i) {
    std::optional<bool> b = i < args.size() ? args[i].AsBool() : std::nullopt;
    if (!b) throw platform::JavaException("IllegalArgumentException: argument is not a boolean");
    return *b;
}

}  // namespace

std::shared_ptr<AlertJavaFake> AlertJavaFake::Install(platform::Player& player, Answer answer) {
    auto fake = std::make_shared<AlertJavaFake>(player.Java(), player.Device(), answer);
    // The "start" method is stored inside this class object, so it captures the class weakly; a
    // strong capture would be a cycle that keeps both alive for good.
    auto cls = std::make_shared<platform::JavaClass>(Vorn::Plugins::Alert_Android::kJavaClassName);
    // The class (held by the bridge) keeps the fake alive; the plugin object refers back weakly.
    cls->DefineStaticMethod("start", [fake,
                                      cls = std::weak_ptr<platform::JavaClass>(cls)](const JavaArgs& a) {
        // The receiver is stored before the instance is published, so an alert shown through the
        // new instance already has a name to answer to. Each further "start" builds a fresh object
        // and replaces the field.
        fake->Start(TextArg(a, 0));
        if (auto c = cls.lock()) {
            auto instance =
                std::make_shared<platform::JavaObject>(Vorn::Plugins::Alert_Android::kJavaClassName);
            std::weak_ptr<AlertJavaFake> self = fake;
            instance->DefineMethod("showAlertWithAttributes", [self](const JavaArgs& args) {
                // The arguments are read only while the fake lives; after that the call returns an
                // empty value and does not check them.
                if (auto f = self.lock())
                    f->ShowAlert({TextArg(args, 0), TextArg(args, 1), TextArg(args, 2), TextArg(args, 3)});
                return JavaValue();
            });
            instance->DefineMethod("ShowToast", [self](const JavaArgs& args) {
                if (auto f = self.lock()) f->m_device.ShowToast(TextArg(args, 0), BoolArg(args, 1));
                return JavaValue();
            });
            instance->DefineMethod("ShowProgressDialog", [self](const JavaArgs& args) {
                if (auto f = self.lock()) f->SetProgress(true, TextArg(args, 0));
                return JavaValue();
            });
            instance->DefineMethod("HideProgressDialog", [self](const JavaArgs&) {
                if (auto f = self.lock()) f->SetProgress(false, {});
                return JavaValue();
            });
            c->SetStaticField("instance", instance);
        }
        return JavaValue();
    });
    // Registered once "start" is defined, so a caller that finds the class can use it at once.
    player.Java().RegisterClass(Vorn::Plugins::Alert_Android::kJavaClassName, cls);
    return fake;
}

AlertJavaFake::AlertJavaFake(platform::JavaBridge& bridge, platform::DeviceRecorder& device, Answer answer)
    : m_bridge(bridge), m_device(device), m_answer(answer) {}

// Applies to alerts shown from now on; those already open still wait for Choose.
void AlertJavaFake::SetAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
}

void AlertJavaFake::Start(const std::string& receiver) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The latest name wins, also for alerts that are already open, since Choose reads it at the
    // time of the answer.
    m_receiver = receiver;
    ++m_starts;
}

void AlertJavaFake::ShowAlert(AlertRecord alert) {
    std::string receiver, answer;
    {
        // The lock covers only this block. Receiver and answer are copied out so that the bridge
        // is called without the mutex, which is not recursive and would block a call back into the
        // fake.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored as a copy, because the titles are still needed below. The history gets the alert
        // in each answer mode.
        m_alerts.push_back(alert);
        receiver = m_receiver;
        switch (m_answer) {
            case Answer::FirstButton:
                answer = alert.buttonTitle;
                break;
            case Answer::CancelButton:
                answer = alert.cancelButtonTitle;
                break;
            // Returns from inside the block, so nothing is sent now; the lock is released on the
            // way out.
            case Answer::Manual:
                m_open.push_back(std::move(alert));
                return;
        }
    }
    m_bridge.SendMessage(receiver, kAnswerMessage, answer);
}

// The title is passed on as given and not compared with the alert's own buttons. With alerts A and
// B open, the first call closes A, the second B, and a third returns false.
bool AlertJavaFake::Choose(const std::string& buttonTitle) {
    std::string receiver;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open.empty()) return false;
        m_open.erase(m_open.begin());
        receiver = m_receiver;
    }
    m_bridge.SendMessage(receiver, kAnswerMessage, buttonTitle);
    return true;
}

// Flag and message change under one lock. Hiding passes an empty message, so no old text remains
// after the spinner is gone.
void AlertJavaFake::SetProgress(bool shown, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressShown = shown;
    m_progressMessage = message;
}

std::string AlertJavaFake::Receiver() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_receiver;
}

int AlertJavaFake::StartCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

// Returns a copy made under the lock, so the caller can walk it while another thread adds alerts.
std::vector<AlertJavaFake::AlertRecord> AlertJavaFake::Alerts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alerts;
}

std::vector<AlertJavaFake::AlertRecord> AlertJavaFake::OpenAlerts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

// This and ProgressMessage lock separately, so a change from another thread may fall between the
// two calls.
bool AlertJavaFake::ProgressShown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progressShown;
}

std::string AlertJavaFake::ProgressMessage() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progressMessage;
}
