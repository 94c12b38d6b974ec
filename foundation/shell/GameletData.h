#pragma once
// One game kind as data: its game code (the first part of every table-room name of the kind and
// the game property of a room) and which extra table lists the lobby offers for it.

#include <string>

#include "foundation/shell/GameletType.h"

struct GameletData {
    ::GameletType GameletType = ::GameletType::NONE;
    std::string GameCode;
    bool HasSideBetTable = false;
    bool HasRoundsTable = false;

    bool operator==(const GameletData&) const = default;
};
