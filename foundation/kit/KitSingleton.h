#pragma once
// The kit's scene singletons: the first one of a Player records itself when it loads; a later one
// destroys its own object.

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

// The recorded instance of the current Player, or null (reported when no Player is current).
template <class T>
T* RecordedInstance() {
    return platform::CurrentRecorded<T>();
}

// For the load hook: records `self` when no other instance is recorded and returns true; else
// destroys self's object and returns false.
template <class T>
bool RecordFirstInstance(T* self) {
    platform::Player& player = self->player();
    auto& reg = player.Registry();
    if (T* first = reg.template Recorded<T>(); first && first != self) {
        player.Destroy(self->gameObject());
        return false;
    }
    reg.template SetInstance<T>(self);
    return true;
}

}  // namespace Kesh
