/*
 * Joins a popup's OnClose to the back handler on the main canvas: Start hooks the event, and
 * doCloserJob unhooks it and runs the handler when asked to.
 */
#include "foundation/ui/VORN_PopupCloser.h"

#include "foundation/ui/VORN_BackHandler.h"
#include "foundation/ui/VORN_Popup.h"
#include "foundation/ui/VORN_PopupOpener.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

VORN_PopupCloser::VORN_PopupCloser(const VORN_PopupCloser& o)
    : platform::Cloneable<VORN_PopupCloser>(o), execCloserJob(o.execCloserJob) {}

void VORN_PopupCloser::Start() {
    popup = GetComponent<VORN_Popup>();
    platform::GameObject* canvas = player().FindWithTag(VORN_PopupOpener::POPUP_CONTAINER_TAG);
    // With any of them lacking, nothing is hooked and the popup closes as usual.
    if (!popup || !canvas) return;
    VORN_BackHandler* handler = canvas->GetComponent<VORN_BackHandler>();
    if (!handler) return;
    backHandler = handler;
    // It is true by default, and DestroyPopup would then not raise OnClose.
    popup->ignoreOnClose = false;
    m_listener = popup->OnClose.AddListener([self = platform::Weak<VORN_PopupCloser>(this)] {
        if (VORN_PopupCloser* closer = self.get()) closer->doCloserJob();
    });
}

void VORN_PopupCloser::doCloserJob() {
    if (popup) popup->OnClose.RemoveListener(m_listener);
    m_listener = 0;
    if (execCloserJob && backHandler) backHandler->ExecuteBack(false);
}
