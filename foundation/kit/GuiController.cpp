/*
 * Turns window templates into live windows and follows each one until it closes. Showing a window
 * creates it under this controller, hands it an open and a close handler, and then tells it to
 * show itself; the handlers add it to PopupsList and later remove and destroy it. Message boxes
 * take the same path, with the user's answer mapped to one of three callbacks after the close
 * handling. Timed messages are message boxes closed by a coroutine. Windows and controller refer
 * to each other through weak references, so either side may disappear first.
 */
#include "foundation/kit/GuiController.h"

#include <algorithm>

#include "foundation/kit/GuiFader_v2.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

using platform::GameObject;

PopUpsController* GuiController::CreateWindow(const GameObject* windowTemplate, GameObject* parent) {
    if (!windowTemplate) return nullptr;
    // Without a parent the player has to come from Player::Require(), since there is no object to
    // ask for it.
    platform::Player& player = parent ? parent->player() : platform::Player::Require();
    GameObject* obj = player.Instantiate(*windowTemplate, parent);
    if (!obj) return nullptr;
    // Placement happens before any animation, because a Move in-animation starts from wherever the
    // panel's centre lies at that moment. Templates without a fader or a panel stay where
    // instantiation put them.
    if (GuiFader_v2* fader = obj->GetComponent<GuiFader_v2>(); fader && fader->guiPanel) {
        const WindowOpions& o = fader->winOptions;
        GameObject& panel = *fader->guiPanel;
        // CustomPosition is handled here because PanelTarget has no point for it and would return
        // the panel's present centre. The point is in world space with z set to 0.
        if (o.instantiatePosition == Position::CustomPosition)
            GuiFader_v2::PlaceCentre(panel, {o.position.x, o.position.y, 0});
        else if (o.instantiatePosition != Position::AsIs)
            GuiFader_v2::PlaceCentre(panel, GuiFader_v2::PanelTarget(*obj, panel, o.instantiatePosition));
    }
    PopUpsController* window = obj->GetComponent<PopUpsController>();
    if (window) window->SetControlActivity(false);
    return window;
}

PopUpsController* GuiController::ShowPopUp(const GameObject* windowTemplate) {
    if (!windowTemplate) return nullptr;
    PopUpsController* window = CreateWindow(windowTemplate, gameObject());
    if (!window) return nullptr;
    // The window holds these handlers for later, so they carry a weak reference; once the
    // controller is gone they do nothing.
    platform::Weak<GuiController> self(this);
    window->PopUpInit(
        [self](PopUpsController* w) {
            if (GuiController* c = self.get()) c->PopUpOpenEventHandler(w);
        },
        [self](PopUpsController* w) {
            if (GuiController* c = self.get()) c->PopUpCloseEventHandler(w);
        });
    // Shown last, so that both handlers are in place before the window can report that it opened
    // or closed.
    window->ShowWindow();
    return window;
}

WarningMessController* GuiController::CreateMessage(const GameObject* messageTemplate,
                                                    const std::string& caption, const std::string& message,
                                                    std::function<void()> yesCallBack,
                                                    std::function<void()> cancelCallBack,
                                                    std::function<void()> noCallBack) {
    PopUpsController* window = CreateWindow(messageTemplate, gameObject());
    if (!window) return nullptr;
    // Any window template can be passed in, but the caption, the buttons and the answer need a
    // WarningMessController.
    auto* box = dynamic_cast<WarningMessController*>(window);
    if (!box) {
        player().Destroy(window->gameObject());  // not a message box: nothing may stay behind
        return nullptr;
    }
    // Taken before the callbacks are moved into the close handler below; a moved-from
    // std::function no longer tells reliably whether it held a target. A callback that is null
    // here means its button is not requested from SetMessage.
    const bool hasYes = static_cast<bool>(yesCallBack), hasCancel = static_cast<bool>(cancelCallBack),
               hasNo = static_cast<bool>(noCallBack);
    platform::Weak<GuiController> self(this);
    box->PopUpInit(
        [self](PopUpsController* w) {
            if (GuiController* c = self.get()) c->PopUpOpenEventHandler(w);
        },
        [self, yes = std::move(yesCallBack), cancel = std::move(cancelCallBack),
         no = std::move(noCallBack)](PopUpsController* w) {
            // Runs ahead of the answer callback, so a callback that asks HasNoPopUp or opens
            // another window finds this one already out of the list. If the controller is gone
            // this step is skipped, but the answer callback still runs.
            if (GuiController* c = self.get()) c->PopUpCloseEventHandler(w);
            // The static cast relies on the handler being called with the box itself, whose type
            // was checked by the dynamic_cast above.
            auto* b = static_cast<WarningMessController*>(w);
            switch (b->Answer) {
                case MessageAnswer::Yes:
                    if (yes) yes();
                    break;
                case MessageAnswer::Cancel:
                    if (cancel) cancel();
                    break;
                case MessageAnswer::No:
                    if (no) no();
                    break;
                case MessageAnswer::None:
                    break;
            }
        });
    box->SetMessage(caption, message, hasYes, hasCancel, hasNo);
    box->ShowWindow();
    return box;
}

WarningMessController* GuiController::ShowMessageWithCloseButton(const std::string& caption,
                                                                 const std::string& message,
                                                                 std::function<void()> cancelCallBack) {
    // A null cancelCallBack yields a box without the cancel button, because CreateMessage derives
    // the buttons from the callbacks.
    return CreateMessage(MessageWindowPrefab, caption, message, nullptr, std::move(cancelCallBack), nullptr);
}

WarningMessController* GuiController::ShowMessageWithYesNoCloseButton(const GameObject* messageTemplate,
                                                                      const std::string& caption,
                                                                      const std::string& message,
                                                                      std::function<void()> yesCallBack,
                                                                      std::function<void()> cancelCallBack,
                                                                      std::function<void()> noCallBack) {
    return CreateMessage(messageTemplate, caption, message, std::move(yesCallBack), std::move(cancelCallBack),
                         std::move(noCallBack));
}

void GuiController::ShowMessage(const std::string& caption, const std::string& message, float showTime,
                                std::function<void()> completeCallBack) {
    ShowMessage(MessageWindowPrefab, caption, message, showTime, std::move(completeCallBack));
}

void GuiController::ShowMessage(const GameObject* messageTemplate, const std::string& caption,
                                const std::string& message, float showTime,
                                std::function<void()> completeCallBack) {
    // On an inactive or disabled controller the message is dropped: no box appears and
    // completeCallBack is not called.
    if (!isActiveAndEnabled()) return;
    StartCoroutine(
        ShowMessageRoutine(messageTemplate, caption, message, showTime, std::move(completeCallBack)));
}

// The texts and the callback are taken by value because the coroutine outlives the call that
// started it; references to the caller's strings would dangle after the wait.
platform::Routine GuiController::ShowMessageRoutine(const GameObject* messageTemplate, std::string caption,
                                                    std::string message, float showTime,
                                                    std::function<void()> completeCallBack) {
    // Held weakly, since the box may be closed and destroyed during the wait. If the box could not
    // be created, the reference is empty and the routine still waits and calls completeCallBack.
    platform::Weak<WarningMessController> box(
        CreateMessage(messageTemplate, caption, message, nullptr, nullptr, nullptr));
    co_await platform::WaitForSeconds{showTime};
    if (completeCallBack) completeCallBack();
    if (WarningMessController* b = box.get()) b->CloseWindow();
}

// Counts through OpenWindows, so entries whose window has been destroyed do not block it. A window
// that has not yet reported its opening is not counted either.
bool GuiController::HasNoPopUp() const {
    return OpenWindows().empty();
}

std::vector<PopUpsController*> GuiController::OpenWindows() const {
    std::vector<PopUpsController*> out;
    for (auto& w : PopupsList)
        if (PopUpsController* p = w.get()) out.push_back(p);
    return out;
}

void GuiController::PopUpOpenEventHandler(PopUpsController* window) {
    if (!window) return;
    // Drops entries of windows destroyed without passing through the close handler, then appends
    // the new one unless it is listed already. Appending at the end keeps the list in order of
    // opening.
    std::erase_if(PopupsList, [](const platform::Weak<PopUpsController>& w) { return !w; });
    if (std::none_of(PopupsList.begin(), PopupsList.end(), [&](auto& w) { return w == window; }))
        PopupsList.emplace_back(window);
}

void GuiController::PopUpCloseEventHandler(PopUpsController* window) {
    if (!window) return;
    std::erase_if(PopupsList, [&](const platform::Weak<PopUpsController>& w) { return !w || w == window; });
    // Destroyed also when it closed before its in-animation put it in the list.
    if (GameObject* go = window->gameObject()) player().Destroy(go);
}

void GuiController::Start() {
    PopupsList.clear();
}

void GuiController::RemapReferences(const platform::CloneMap& map) {
    // Window templates stay templates; only a message template inside the clone moves with it.
    map.RemapInPlace(MessageWindowPrefab);
    // A copied list would refer to the source controller's windows, which the clone did not open
    // and must not report as its own.
    PopupsList.clear();
}

}  // namespace Kesh
