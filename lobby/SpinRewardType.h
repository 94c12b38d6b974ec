#pragma once
// What a fortune-wheel spin pays for: a day of the daily login reward or one of the three
// missions. The shell passes it through to the wheel screen.

#include <cstdint>

enum class SpinRewardType : int32_t {
    NONE = 0,
    LOGIN_1 = 1,
    LOGIN_2 = 2,
    LOGIN_3 = 3,
    LOGIN_4 = 4,
    LOGIN_5 = 5,
    LOGIN_6 = 6,
    LOGIN_7 = 7,
    USER_NICKNAME = 10,
    USER_UPLOAD_PHOTO = 11,
    PLAYER_PLAY_100_ROUNDS = 20,
};
