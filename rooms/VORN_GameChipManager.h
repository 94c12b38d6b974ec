#pragma once
// Tops up the table chips of seated occupants after each game, by the refill choice each made at
// sit-down: every round back to the bring-in, or only once the chips are gone. A refill is taken
// only when the occupant's account covers the bring-in, every refill so far and this one; it is
// settled with the account when the occupant stands up. A scene component of the table screen.

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "platform/runtime/Component.h"

class VORN_PlayerList;

class VORN_GameChipManager : public platform::Cloneable<VORN_GameChipManager> {
public:
    std::string TypeName() const override;

    void RefillChips(VORN_PlayerList& players);
};
