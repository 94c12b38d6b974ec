#pragma once
// Binds the seat avatars of a table screen to the table game's seated players and offers the
// sit-down buttons of the free seats while this user has no seat. Seats beyond the table's seat
// count are hidden. Redrawn every frame (a few seats: cheap); an avatar is bound again only when
// its occupant or his chips change.

#include <string>
#include <vector>

#include "platform/runtime/Component.h"

class GameServerBase;
class PlayerProfile;
class SitDownButton;

class TableSeatsUI : public platform::Cloneable<TableSeatsUI> {
public:
    struct Seat {
        platform::GameObject* Root = nullptr;
        PlayerProfile* Profile = nullptr;
        ::SitDownButton* SeatButton = nullptr;
    };

    GameServerBase* GameServer = nullptr;
    std::vector<Seat> Seats;  // seat numbers 1.. in order

    // Redraws every seat now.
    void Refresh();

    void Update() override { Refresh(); }
    void OnEnable() override { Refresh(); }
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "TableSeatsUI"; }
};
