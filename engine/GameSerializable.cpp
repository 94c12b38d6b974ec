/*
 * Gives the base record its defaults: a fixed key, an empty table to write, and a read that
 * accepts any table and takes nothing from it.
 */
#include "engine/GameSerializable.h"

#include "platform/core/Value.h"

std::string GameSerializable::UniqueKey() const {
    return "GameSerializable";
}

std::optional<platform::Table> GameSerializable::Serialize() const {
    return platform::Table{};
}

bool GameSerializable::Deserialize(const platform::Table&) {
    return true;
}
