#pragma once
// Runs work on a component from any thread: at once when called on the component's main thread,
// else through Loom. Another thread may not touch the component, so the queued run finds it again
// by its id on the main thread, and does nothing when it is gone by then.

#include <cstdint>

#include "foundation/core/Loom.h"
#include "platform/runtime/Player.h"

template <class T, class F>
void RunOnMainThread(T& component, F work) {
    platform::Player& player = component.player();
    if (platform::Player::Current() == &player && player.IsMainThread()) {
        work(component);
        return;
    }
    const uint64_t id = component.InstanceId();
    Loom::QueueOnMainThread([id, work] {
        platform::Player* p = platform::Player::Current();
        if (!p) return;
        for (T* c : p->FindObjectsOfType<T>(true))
            if (c->InstanceId() == id) {
                work(*c);
                return;
            }
    });
}
