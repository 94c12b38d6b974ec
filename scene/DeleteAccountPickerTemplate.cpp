// The delete-account confirmation template: the question, the delete button and a close button.

#include "account/VORN_DeleteAccountPicker.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

void BuildDeleteAccountPickerTemplate(MainSceneParts& parts) {
    platform::GameObject* t = parts.player.CreateTemplate("DeleteAccountPicker");
    // The component comes before the buttons because both of them bind their clicks to it.
    VORN_DeleteAccountPicker* picker = t->AddComponent<VORN_DeleteAccountPicker>();
    SceneKit::Label(t, "Title", ScriptLocalization::TITLE_DELETE_ACCOUNT());
    // The button shows the same localized text as the title, so a change to that string alters
    // both.
    SceneKit::Bind(SceneKit::Button(t, "Delete", ScriptLocalization::TITLE_DELETE_ACCOUNT()), picker,
                   &VORN_DeleteAccountPicker::OnDeleteAccount);
    SceneKit::Bind(SceneKit::Button(t, "Close", ScriptLocalization::UI_CLOSE()), picker,
                   &VORN_DeleteAccountPicker::OnClose);
    // The shell keeps the picker component, not the template's GameObject.
    parts.shell->DeleteAccountPickerTemplate = picker;
}
