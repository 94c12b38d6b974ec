#pragma once
// The seats of a table screen as text: per seat the occupant's name and table chips, or an empty
// seat with its sit-down button while this user has no seat. Seats beyond the table's seat count
// are hidden. Redrawn every frame from the table game's player manager (a few seats: cheap).

#include <string>
#include <vector>

#include "platform/runtime/Component.h"

namespace platform {
class Button;
class Text;
}  // namespace platform
class GameServerBase;
class SitDownButton;

class TableSeatsUI : public platform::Cloneable<TableSeatsUI> {
public:
    struct Seat {
        platform::GameObject* Root = nullptr;
        platform::Text* NameText = nullptr;
        platform::Text* ChipsText = nullptr;
        platform::Button* SitDownButton = nullptr;
        // The seat's button control; when set, the seat's offer goes through its status.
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
