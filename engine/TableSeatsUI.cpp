/*
 * Compares each seat's widgets with the table's current players and writes only the differences,
 * since the redraw runs every frame. The entry at index i of Seats belongs to seat number i + 1.
 */
#include "engine/TableSeatsUI.h"

#include "engine/GameServerBase.h"
#include "engine/PlayerProfile.h"
#include "engine/SitDownButton.h"
#include "platform/runtime/GameObject.h"
#include "rooms/VORN_PlayerManager.h"

void TableSeatsUI::Refresh() {
    VORN_PlayerManager* pm = GameServer ? GameServer->playerManager : nullptr;
    // Without a table game the count is 0, so each seat root is hidden and the loop goes no
    // further for it.
    const int32_t seatCount = GameServer ? GameServer->GetMaxSeatCount() : 0;
    const bool seated = pm && pm->GetLocalPlayer() != nullptr;
    for (size_t i = 0; i < Seats.size(); ++i) {
        const Seat& s = Seats[i];
        const int32_t seatNo = static_cast<int32_t>(i) + 1;
        if (s.Root && s.Root->activeSelf() != (seatNo <= seatCount)) s.Root->SetActive(seatNo <= seatCount);
        if (seatNo > seatCount) continue;
        const VORN_PlayerManager::PlayerPtr p = pm ? pm->FindGamePlayer(seatNo) : nullptr;
        if (PlayerProfile* profile = s.Profile) {
            const bool shown = profile->gameObject()->activeSelf();
            if (!p && shown)
                profile->ShowPlayer("TableSeatsUI", nullptr, false);
            else if (p && (!shown || profile->PlayerId != p->Id ||
                           profile->PlayerChipAmount != p->ChipAmount || profile->PlayerName != p->Nickname))
                profile->ShowPlayer("TableSeatsUI", p.get(), true);
        }
        // A pending seat number of 0 offers each free seat; with seat 3 pending, only seat 3 can
        // keep its button. A user who already has a seat is offered none.
        const bool offer = !p && !seated && pm && (pm->PendingSeatNo() == 0 || pm->PendingSeatNo() == seatNo);
        if (s.SeatButton) {
            const SitDownStatus status = offer ? SitDownStatus::SHOW_ALLOW_SITDOWN : SitDownStatus::HIDE;
            // SetStatus refreshes the widgets each time, so it is called only on a change.
            if (s.SeatButton->Status() != status) s.SeatButton->SetStatus(status);
        }
    }
}

void TableSeatsUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(GameServer);
    for (Seat& s : Seats) {
        map.RemapInPlace(s.Root);
        map.RemapInPlace(s.Profile);
        map.RemapInPlace(s.SeatButton);
    }
}
