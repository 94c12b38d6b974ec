#pragma once
// The status of one mission of the user record.

#include <cstdint>

enum class MISSION_STATUS : int32_t {
    NONE = 0,
    NOT_READY = 1,
    READY = 2,      // the reward can be taken
    COMPLETED = 3,  // the reward was taken
};
