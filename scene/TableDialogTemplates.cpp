// The two dialogs the table games open through the shell: the bring-in dialog (amount, its steps,
// the refill toggles, the count-down, sit down and close) and the leave dialog (stand up, switch
// table, back to the lobby, close).

#include "engine/VORN_BringinChipsPicker.h"
#include "engine/VORN_StandUpPicker.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

// Makes each dialog as a template instead of placing it under the screens, and stores the picker
// component in the shell, so parts.shell must exist first. The two blocks keep their own P, t and
// picker, which lets both use the same short names.
void BuildTableDialogTemplates(MainSceneParts& parts) {
    {
        using P = VORN_BringinChipsPicker;
        platform::GameObject* t = parts.player.CreateTemplate("BringInChipsPicker");
        P* picker = t->AddComponent<P>();
        SceneKit::Label(t, "Title", ScriptLocalization::UI_BRING_IN());
        // The range, amount and count-down stay blank here, since their values depend on the table
        // the dialog is opened for.
        picker->RangeText = SceneKit::Label(t, "RangeText", "");
        picker->AmountText = SceneKit::Label(t, "AmountText", "");
        picker->CountDownText = SceneKit::Label(t, "CountDownText", "");
        // The four step buttons only call the picker. They are not stored in it, unlike the labels
        // and toggles it has to read or change later.
        SceneKit::Bind(SceneKit::Button(t, "Min", "<<"), picker, &P::OnMin);
        SceneKit::Bind(SceneKit::Button(t, "Less", "-"), picker, &P::OnLess);
        SceneKit::Bind(SceneKit::Button(t, "More", "+"), picker, &P::OnMore);
        SceneKit::Bind(SceneKit::Button(t, "Max", ">>"), picker, &P::OnMax);
        // Both refill toggles start switched on.
        picker->RefillEachRoundToggle =
            SceneKit::Toggle(t, "RefillEachRound", ScriptLocalization::UI_REFILL_EACH_ROUND(), true);
        picker->RefillOnZeroToggle =
            SceneKit::Toggle(t, "RefillOnZero", ScriptLocalization::UI_REFILL_ON_ZERO(), true);
        // Sitting down goes through the picker's save handler, while Close has a handler of its
        // own.
        SceneKit::Bind(SceneKit::Button(t, "SitDown", ScriptLocalization::UI_SIT_DOWN()), picker, &P::OnSave);
        SceneKit::Bind(SceneKit::Button(t, "Close", ScriptLocalization::UI_CLOSE()), picker, &P::OnClose);
        parts.shell->BringinChipsPickerTemplate = picker;
    }
    {
        using P = VORN_StandUpPicker;
        platform::GameObject* t = parts.player.CreateTemplate("StandUpPicker");
        P* picker = t->AddComponent<P>();
        // The three action buttons are kept in the picker as well as bound, so it can still reach
        // them after the build. Close is only bound.
        picker->StandUpButton = SceneKit::Button(t, "StandUp", ScriptLocalization::UI_STAND_UP());
        SceneKit::Bind(picker->StandUpButton, picker, &P::OnStandUp);
        picker->SwitchRoomButton = SceneKit::Button(t, "SwitchRoom", ScriptLocalization::UI_SWITCH_ROOM());
        SceneKit::Bind(picker->SwitchRoomButton, picker, &P::OnSwitchRoom);
        picker->BackToLobbyButton =
            SceneKit::Button(t, "BackToLobby", ScriptLocalization::UI_BACK_TO_LOBBY());
        SceneKit::Bind(picker->BackToLobbyButton, picker, &P::OnBackToLobby);
        SceneKit::Bind(SceneKit::Button(t, "Close", ScriptLocalization::UI_CLOSE()), picker, &P::OnClose);
        // Stored last, once the buttons are in place and bound.
        parts.shell->StandUpPickerTemplate = picker;
    }
}
