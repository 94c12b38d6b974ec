#pragma once
// One action waiting in Loom's delayed list for its due time.

#include <functional>
#include <string>

struct DelayedQueueItem {
    // Due time on the frame clock (Player::Time(), seconds since start as of the current frame).
    float time = 0;
    std::function<void()> action;
    // Optional key: at most one waiting item per non-empty name ("" stands for none).
    std::string name;
};
