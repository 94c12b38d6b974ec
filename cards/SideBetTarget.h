#pragma once
// What a spectator of the NiuNiu side-bet table bets on: which side wins (group 1), the winning
// hand's pattern (group 2) or its point (group 3). One target per group at a time.

#include <cstdint>
#include <string>

enum class SideBetTarget : int32_t {
    NONE = 0,
    LEFT_WIN = 1,
    RIGHT_WIN = 2,
    TIE = 3,
    ULTIMATE_NIUNIU = 11,
    NIUNIU = 12,
    BIGPOINT = 13,
    SMALLPOINT = 14,
    HIGHCARD = 15,
    POINT9 = 21,
    POINT8 = 22,
    POINT7 = 23,
    POINT6 = 24,
    POINT5 = 25,
    POINT4 = 26,
    POINT3 = 27,
    POINT2 = 28,
    POINT1 = 29,
};

// 1 for targets 1 to 3, 2 for 11 to 15, 3 for 21 to 29, 0 for any other value.
int32_t SideBetTargetGroup(int32_t target);
inline int32_t SideBetTargetGroup(SideBetTarget target) {
    return SideBetTargetGroup(static_cast<int32_t>(target));
}
// "LEFT_WIN"; the decimal number for a value without a name.
std::string SideBetTargetName(SideBetTarget target);
