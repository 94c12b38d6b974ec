/*
 * Maps target numbers to their group and to a printable name. Both functions accept any int32
 * value: the gaps between the ranges fall into group 0 and are printed as plain numbers.
 */
#include "cards/SideBetTarget.h"

int32_t SideBetTargetGroup(int32_t target) {
    if (target >= 1 && target <= 3) return 1;
    if (target >= 11 && target <= 15) return 2;
    if (target >= 21 && target <= 29) return 3;
    return 0;
}

std::string SideBetTargetName(SideBetTarget target) {
    switch (target) {
        case SideBetTarget::NONE:
            return "NONE";
        case SideBetTarget::LEFT_WIN:
            return "LEFT_WIN";
        case SideBetTarget::RIGHT_WIN:
            return "RIGHT_WIN";
        case SideBetTarget::TIE:
            return "TIE";
        case SideBetTarget::ULTIMATE_NIUNIU:
            return "ULTIMATE_NIUNIU";
        case SideBetTarget::NIUNIU:
            return "NIUNIU";
        case SideBetTarget::BIGPOINT:
            return "BIGPOINT";
        case SideBetTarget::SMALLPOINT:
            return "SMALLPOINT";
        case SideBetTarget::HIGHCARD:
            return "HIGHCARD";
        default:
            break;
    }
    // Points count down as the values go up, so 21 gives 30 - 21 = 9, POINT9, and 29 gives POINT1;
    // 16 is printed as 16.
    int32_t v = static_cast<int32_t>(target);
    if (v >= 21 && v <= 29) return "POINT" + std::to_string(30 - v);
    return std::to_string(v);
}
