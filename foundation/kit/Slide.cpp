/*
 * Steps a rectangle left through a list of anchored positions, either at once or with a tween.
 * Both forms lower the index and wrap it below zero through Wrapped before moving the rectangle.
 * The index changes before the tween starts, so during the travel it already names the
 * destination.
 */
#include "foundation/kit/Slide.h"

#include <algorithm>

#include "foundation/kit/SimpleTween.h"
#include "platform/runtime/GameObject.h"

namespace Kesh {

Slide::Slide(platform::GameObject* rT_, int position_, std::vector<platform::Vector2> positions_)
    : rT(rT_), position(position_), positions(std::move(positions_)) {
    if (positions.empty()) return;
    position = std::clamp(position, 0, static_cast<int>(positions.size()) - 1);
    Place(position);
}

// With 4 entries, -1 becomes 2, not 3, because the last entry stands for the same place as the
// first. With one entry n - 2 is -1, which the clamp brings back to 0.
int Slide::Wrapped(int index) const {
    const int n = static_cast<int>(positions.size());
    if (index < 0) index = n - 2;
    return std::clamp(index, 0, std::max(0, n - 1));
}

void Slide::Place(int index) {
    if (rT && index >= 0 && index < static_cast<int>(positions.size()))
        rT->transform().SetAnchoredPosition(positions[static_cast<size_t>(index)]);
}

void Slide::MoveLeft() {
    if (positions.empty()) return;
    position = Wrapped(position - 1);
    Place(position);
}

void Slide::MoveLeft(float time, std::function<void()> completeCallBack) {
    if (positions.empty() || !rT) {
        if (completeCallBack) completeCallBack();
        return;
    }
    const int n = static_cast<int>(positions.size());
    position = std::clamp(position, 0, n - 1);
    float startX = positions[static_cast<size_t>(position)].x;
    const float y = positions[static_cast<size_t>(position)].y;
    --position;
    if (position < 0) {
        // From index 0 of 4, jump to entry 3 and tween from there to entry 2, so the travel stays
        // one step long.
        Place(n - 1);
        startX = positions[static_cast<size_t>(n - 1)].x;
        position = Wrapped(-1);
    }
    const float endX = positions[static_cast<size_t>(position)].x;
    // Held weakly because the object may be gone when the tween reports.
    platform::Weak<platform::GameObject> target(rT);
    SimpleTween::Value(rT, startX, endX, time)
        .SetOnUpdate([target, y](float x) {
            if (platform::GameObject* g = target.get()) g->transform().SetAnchoredPosition({x, y});
        })
        .AddCompleteCallBack(std::move(completeCallBack));
}

}  // namespace Kesh
