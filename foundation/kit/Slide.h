#pragma once
// One step record of a carousel: a rectangle that moves left through a list of anchored positions.
// The wrap shows no jump only when the last position repeats the first.

#include <functional>
#include <vector>

#include "platform/runtime/Math.h"

namespace platform {
class GameObject;
}

namespace Kesh {

class Slide {
public:
    platform::GameObject* rT = nullptr;
    int position = 0;
    std::vector<platform::Vector2> positions;

    // Places rT at positions[position] (an index outside the list is kept within it).
    Slide(platform::GameObject* rT, int position, std::vector<platform::Vector2> positions);

    // One step left, placed at once; below 0 it wraps to the last but one entry.
    void MoveLeft();
    // One step left over `time` seconds with a tween on rT's object.
    void MoveLeft(float time, std::function<void()> completeCallBack);

private:
    int Wrapped(int index) const;
    void Place(int index);
};

}  // namespace Kesh
