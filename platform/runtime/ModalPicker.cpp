/*
 * Carries out a dialog's single ending: BeginEnd admits the first caller, the opener's callback
 * runs with its exceptions logged, and Close destroys the object.
 */
#include "platform/runtime/ModalPicker.h"

namespace platform {

GameObject* ModalPickerBase::Container(Player& player) {
    return player.FindWithTag(CONTAINER_TAG);
}

bool ModalPickerBase::BeginEnd() {
    if (!m_open || m_ended) return false;
    // Set before any callback runs, so a callback that calls Cancel or Confirm again returns at
    // once.
    m_ended = true;
    return true;
}

void ModalPickerBase::Cancel() {
    if (!BeginEnd()) return;
    CallCancel();
    Close();
}

void ModalPickerBase::Close() {
    try {
        BeforeClose();
    } catch (const std::exception& e) {
        player().LogException(e, "picker close");
    }
    if (GameObject* o = gameObject()) player().Destroy(o);
}

void ModalPickerBase::RunCallback(const std::function<void()>& call, const char* what) {
    try {
        call();
    } catch (const std::exception& e) {
        player().LogException(e, what);
    } catch (...) {
        player().LogError(std::string(what) + ": a callback threw");
    }
}

}  // namespace platform
