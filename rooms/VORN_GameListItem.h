#pragma once
// The value of the game-kind picker: the kind the user chose (NONE until a choice).

#include <string>

#include "foundation/shell/GameletType.h"

class VORN_GameListItem {
public:
    GameletType LobbyType = GameletType::NONE;

    // The fields as a JSON object: {"LobbyType":1}.
    std::string ToString() const;
};
