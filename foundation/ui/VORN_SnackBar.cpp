/*
 * Shows queued messages one at a time on a bar that slides up, waits and slides down. ShowMessage
 * adds to the queue and asks for the next message on the main thread; NextMessage takes one, fills
 * the bar and starts the sequence, whose completion asks again until the queue is empty. The lock
 * guards the queue alone; the bar and its tweens belong to the main thread. The flag m_actionRan
 * keeps a message's action to one run.
 */
#include "foundation/ui/VORN_SnackBar.h"

#include <exception>
#include <utility>

#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "foundation/ui/VORN_GUIUtils.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"

using platform::Vector2;

// ---- MessageAction ----

VORN_SnackBar::MessageAction::MessageAction(std::function<void()> fn) {
    // An empty function leaves m_fn null, which makes the call do nothing. Copies share one
    // function object, which operator== relies on.
    if (fn) m_fn = std::make_shared<std::function<void()>>(std::move(fn));
}

void VORN_SnackBar::MessageAction::operator()() const {
    if (m_fn && *m_fn) (*m_fn)();
}

bool VORN_SnackBar::MessageAction::operator==(const MessageAction& o) const {
    // Two empty actions are equal, an empty and a set one are not. Without a target, only copies
    // of the same action match, so two identical lambdas wrapped separately differ.
    if (!*this || !o) return !*this && !o;
    if (m_fn == o.m_fn) return true;
    return m_target && m_target == o.m_target && m_operation == o.m_operation;
}

// ---- the bar ----

VORN_SnackBar::VORN_SnackBar(const VORN_SnackBar& o)
    : platform::Cloneable<VORN_SnackBar>(o),
      messageText(o.messageText),
      buttonText(o.buttonText),
      button(o.button),
      onClick(o.onClick),
      onNextMessage(o.onNextMessage),
      moveTime(o.moveTime),
      delayTime(o.delayTime),
      message(o.message),
      buttonCaption(o.buttonCaption),
      buttonColor(o.buttonColor) {}

void VORN_SnackBar::Awake() {
    m_self = this;
}

void VORN_SnackBar::Start() {
    SetMessage(message);
    SetButtonCaption(buttonCaption);
    SetButtonColor(buttonColor);
    if (button) {
        button->onClick.AddListener([this] {
            onClick.Invoke();
            HideMessage();
        });
    }
    // Out of view, unless a message queued before this start is already on its way.
    if (!IsShowing()) HideMessage();
}

void VORN_SnackBar::OnDestroy() {
    showSequence.Kill();
}

void VORN_SnackBar::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(messageText);
    map.RemapInPlace(buttonText);
    map.RemapInPlace(button);
    onClick.RemapReferences(map);
    onNextMessage.RemapReferences(map);
}

// ---- contents ----

void VORN_SnackBar::SetMessage(const std::string& value) {
    message = value;
    if (messageText) messageText->text = value;
}

void VORN_SnackBar::SetButtonCaption(const std::string& value) {
    buttonCaption = value;
    if (buttonText) buttonText->text = value;
    if (button) button->gameObject()->SetActive(!value.empty());
}

const char* VORN_SnackBar::ColorHtml(StackBarColor color) {
    switch (color) {
        case StackBarColor::RED:
            return "#FF5131";
        case StackBarColor::GREEN:
            return "#5efc82";
        case StackBarColor::BLUE:
            return "#768FFF";
        case StackBarColor::YELLOW:
            return "#FFFF52";
        default:
            return "";
    }
}

void VORN_SnackBar::SetButtonColor(StackBarColor value) {
    buttonColor = value;
    if (!button) return;
    platform::Color color = platform::Color::white();
    if (value != StackBarColor::WHITE && !VORN_GUIUtils::TryParseHtmlString(ColorHtml(value), color)) return;
    if (buttonText) buttonText->color = color;
}

// ---- queue ----

void VORN_SnackBar::ShowMessage(const std::string& text, const std::string& btnCaption, StackBarColor color,
                                MessageAction action, float slideTime, float waitTime, bool forcedExecution,
                                MessageAction beforeShowAction) {
    if (text.empty()) return;
    MessageInfo info{text,
                     btnCaption,
                     color,
                     std::move(action),
                     forcedExecution,
                     slideTime,
                     waitTime,
                     std::move(beforeShowAction)};
    {
        std::lock_guard lock(m_messagesLock);
        // Compares with the last waiting message only: A after A is dropped, A after A, B is kept.
        // The message now on the bar has already left the queue, so it can be queued once more.
        if (messages.empty() || !(messages.back() == info)) messages.push_back(std::move(info));
    }
    // Comes after the lock is released, since on the main thread NextMessage may run at once and
    // takes the same lock.
    RequestNextMessage();
}

size_t VORN_SnackBar::QueuedCount() const {
    std::lock_guard lock(m_messagesLock);
    return messages.size();
}

bool VORN_SnackBar::IsShowing() const {
    return showSequence && showSequence.IsPlaying();
}

void VORN_SnackBar::RequestNextMessage() {
    platform::Weak<VORN_SnackBar> self = m_self;
    Loom::QueueOnMainThread([self] {
        if (VORN_SnackBar* bar = self.get()) bar->NextMessage();
    });
}

void VORN_SnackBar::RunMessageAction(const MessageAction& action) {
    // One message runs its action once, by its button or at its end.
    if (m_actionRan || !action) return;
    m_actionRan = true;
    VORN_ActionHelper::CallNextAction(VORN_ActionHelper::Action([action] { action(); }));
}

void VORN_SnackBar::NextMessage() {
    if (IsShowing()) return;  // its completion asks again
    // A sequence left paused (all tweens paused) must not fight the next one over the bar.
    if (showSequence.IsActive() && !showSequence.IsComplete()) showSequence.Kill();
    // Raised before the queue is checked, so listeners also hear of it when nothing is left to
    // show.
    onNextMessage.Invoke();
    MessageInfo info;
    {
        std::lock_guard lock(m_messagesLock);
        if (messages.empty()) return;
        info = std::move(messages.front());
        messages.pop_front();
    }
    SetMessage(info.message);
    SetButtonCaption(info.btnCaption);
    SetButtonColor(info.color);
    moveTime = info.moveTime;
    delayTime = info.waitTime;
    // Runs at the end of the slide down unless the button already ran it. An action with neither
    // this flag nor a button caption never runs.
    ForcedExecutionAction = info.forcedExecution ? info.action : MessageAction();
    m_shownAction = info.action;
    m_actionRan = false;
    // Drops every listener, also ones added from outside, which therefore last until the next
    // message at most.
    onClick.RemoveAllListeners();
    if (!info.btnCaption.empty()) onClick.AddListener([this] { RunMessageAction(m_shownAction); });
    if (info.beforeShowAction)
        VORN_ActionHelper::CallNextAction(
            VORN_ActionHelper::Action([before = info.beforeShowAction] { before(); }));
    Show();
}

void VORN_SnackBar::Show() {
    platform::GameObject* bar = gameObject();
    bar->SetActive(true);
    platform::RectTransform& rt = bar->transform();
    const float x = rt.anchoredPosition().x;
    const float height = rt.size().y;
    // Starts one bar height below its shown place at y 0. With moveTime 0.3 and delayTime 2 the
    // sequence lasts 0.3 + 2 + 0.3 = 2.6 s.
    rt.SetAnchoredPosition({x, -height});
    bar->SetAsLastSibling();
    moveUpTween = platform::Tweens::AnchorPos(rt, {x, 0}, moveTime);
    moveDownTween = platform::Tweens::AnchorPos(rt, {x, -height}, moveTime);
    showSequence = platform::Tweens::NewSequence();
    showSequence.Append(moveUpTween)
        .AppendInterval(delayTime)
        .Append(moveDownTween)
        .AppendCallback([this] { RunMessageAction(ForcedExecutionAction); })
        .OnComplete([this] { RequestNextMessage(); });
}

void VORN_SnackBar::HideMessage() {
    if (IsShowing()) {
        if (moveDownTween.Elapsed() > 0) return;
        const float elapsed = showSequence.Elapsed();
        // The start of the slide down. With moveTime 0.4, delayTime 2 and 0.1 s elapsed, to
        // becomes 2.4 + 0.3 = 2.7: the bar was about a quarter up, and three quarters into the
        // slide down it is about there again.
        float to = moveTime + delayTime;
        // Still moving up: start down from about the height reached.
        if (elapsed <= moveTime) to += moveTime - elapsed;
        // Jumps ahead and does not kill, so the forced action and the request for the next message
        // still come at the end.
        showSequence.Goto(to, true);
        return;
    }
    platform::RectTransform& rt = transform();
    rt.SetAnchoredPosition({rt.anchoredPosition().x, -rt.size().y});
}
