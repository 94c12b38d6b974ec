#pragma once
// The app's one-line message bar. A message slides the bar up into view, stays, and slides it back
// down; messages queue and show one at a time in the order they came. A message may carry a button
// whose action runs when it is pressed (then the bar goes down) and, when forced, at the end of the
// message if the button did not run it.
//
// The bar is anchored so that an anchored y of 0 is its shown place and minus its height is out of
// view. Main thread, except that ShowMessage may be called from any thread whose current Player is
// the bar's.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Tween.h"

// The colour of the button caption.
enum class StackBarColor : int32_t { WHITE = 0, RED = 1, GREEN = 2, BLUE = 3, YELLOW = 4 };

class VORN_SnackBar : public platform::Cloneable<VORN_SnackBar> {
public:
    // A callback that can be compared, so that a repeated message is recognised. Two actions are
    // equal when both are empty, when one is a copy of the other, or when both were bound to the
    // same operation of the same object.
    class MessageAction {
    public:
        MessageAction() = default;
        MessageAction(std::nullptr_t) {}
        MessageAction(std::function<void()> fn);
        template <class T>
        static MessageAction Bind(T* target, void (T::*operation)()) {
            MessageAction a;
            if (!target || !operation) return a;
            a.m_fn = std::make_shared<std::function<void()>>([target, operation] { (target->*operation)(); });
            a.m_target = target;
            a.m_operation.assign(reinterpret_cast<const char*>(&operation), sizeof operation);
            a.m_operation += typeid(T).name();
            return a;
        }

        explicit operator bool() const { return m_fn && *m_fn; }
        void operator()() const;
        bool operator==(const MessageAction& o) const;

    private:
        std::shared_ptr<std::function<void()>> m_fn;
        const void* m_target = nullptr;  // with m_operation: the bound operation
        std::string m_operation;
    };

    struct MessageInfo {
        std::string message;
        std::string btnCaption;  // empty: no button
        StackBarColor color = StackBarColor::WHITE;
        MessageAction action;  // the button's action, and the end's when forced
        bool forcedExecution = false;
        float moveTime = 0;  // each slide
        float waitTime = 0;  // the stay between the slides
        MessageAction beforeShowAction;

        bool operator==(const MessageInfo& o) const = default;
    };

    platform::Text* messageText = nullptr;
    platform::Text* buttonText = nullptr;
    platform::Button* button = nullptr;
    platform::Event<> onClick;        // its run-time listeners are replaced for every message
    platform::Event<> onNextMessage;  // raised whenever the bar is idle and looks for the next message
    float moveTime = 0.5f;
    float delayTime = 3;
    MessageAction ForcedExecutionAction;

    VORN_SnackBar() = default;
    VORN_SnackBar(const VORN_SnackBar& o);

    // Queues a message (an empty text is ignored, one equal to the last queued one is dropped) and
    // asks for the next message to be shown.
    void ShowMessage(const std::string& message, const std::string& btnCaption, StackBarColor color,
                     MessageAction action, float moveTime, float waitTime, bool forcedExecution,
                     MessageAction beforeShowAction);
    // Ends the message on screen early: during the stay the bar goes down at once, during the move
    // up it turns round where it is; during the move down, or idle, nothing visible changes.
    void HideMessage();

    const std::string& Message() const { return message; }
    void SetMessage(const std::string& value);
    const std::string& ButtonCaption() const { return buttonCaption; }
    void SetButtonCaption(const std::string& value);
    StackBarColor ButtonColor() const { return buttonColor; }
    void SetButtonColor(StackBarColor value);

    // The HTML colour of a caption colour ("" for WHITE and for values outside the enumeration).
    static const char* ColorHtml(StackBarColor color);

    bool IsShowing() const;
    size_t QueuedCount() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_SnackBar"; }

private:
    void RequestNextMessage();
    void NextMessage();
    void Show();
    void RunMessageAction(const MessageAction& action);

    std::string message;
    std::string buttonCaption;
    StackBarColor buttonColor = StackBarColor::WHITE;
    platform::Sequence showSequence;
    platform::Tween moveUpTween;
    platform::Tween moveDownTween;
    mutable std::mutex m_messagesLock;
    std::deque<MessageInfo> messages;
    MessageAction m_shownAction;  // the action of the message on screen
    bool m_actionRan = false;     // that action already ran (by the button or at the end)
    platform::Weak<VORN_SnackBar> m_self;
};
