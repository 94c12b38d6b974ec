#include "engine/TableSeatsUI.h"

#include "engine/GameServerBase.h"
#include "engine/SitDownButton.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_PlayerManager.h"

namespace {

void SetText(platform::Text* t, const std::string& text) {
    if (t && t->text != text) t->text = text;
}

}  // namespace

void TableSeatsUI::Refresh() {
    VORN_PlayerManager* pm = GameServer ? GameServer->playerManager : nullptr;
    const int32_t seatCount = GameServer ? GameServer->GetMaxSeatCount() : 0;
    const bool seated = pm && pm->GetLocalPlayer() != nullptr;
    for (size_t i = 0; i < Seats.size(); ++i) {
        const Seat& s = Seats[i];
        const int32_t seatNo = static_cast<int32_t>(i) + 1;
        if (s.Root) s.Root->SetActive(seatNo <= seatCount);
        if (seatNo > seatCount) continue;
        const VORN_PlayerManager::PlayerPtr p = pm ? pm->FindGamePlayer(seatNo) : nullptr;
        if (p) {
            SetText(s.NameText, p->Nickname.empty() ? ScriptLocalization::NO_NAME() : p->Nickname);
            SetText(s.ChipsText, GameUtils::FormatGrouped(p->ChipAmount));
        } else {
            SetText(s.NameText, ScriptLocalization::UI_EMPTY_SEAT());
            SetText(s.ChipsText, "");
        }
        const bool offer = !p && !seated && pm && (pm->PendingSeatNo() == 0 || pm->PendingSeatNo() == seatNo);
        if (s.SeatButton) {
            const SitDownStatus status = offer ? SitDownStatus::SHOW_ALLOW_SITDOWN : SitDownStatus::HIDE;
            if (s.SeatButton->Status() != status) s.SeatButton->SetStatus(status);
        } else if (s.SitDownButton) {
            if (s.SitDownButton->gameObject()->activeSelf() != offer)
                s.SitDownButton->gameObject()->SetActive(offer);
        }
    }
}

void TableSeatsUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(GameServer);
    for (Seat& s : Seats) {
        map.RemapInPlace(s.Root);
        map.RemapInPlace(s.NameText);
        map.RemapInPlace(s.ChipsText);
        map.RemapInPlace(s.SitDownButton);
        map.RemapInPlace(s.SeatButton);
    }
}
