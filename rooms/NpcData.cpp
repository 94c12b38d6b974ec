/*
 * Formats a bot identity as text, such as "Ann-->7".
 */
#include "rooms/NpcData.h"

std::string NpcData::ToString() const {
    return Nickname + "-->" + std::to_string(PictureIndex);
}
