#pragma once
// One bot identity of the bot pool: a nickname and an avatar picture index.

#include <cstdint>
#include <string>

class NpcData {
public:
    std::string Nickname;
    int32_t PictureIndex = 0;

    NpcData() = default;
    NpcData(std::string nickname, int32_t pictureIndex)
        : Nickname(std::move(nickname)), PictureIndex(pictureIndex) {}

    // "{Nickname}-->{PictureIndex}"
    std::string ToString() const;

    bool operator==(const NpcData&) const = default;
};
