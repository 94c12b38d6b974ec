/*
 * Sorts a press into drags and then a swipe or a click. The press clears isEverDrag, the start of
 * a drag sets it and stores the first position to measure from, and the release reads the flag, so
 * the handlers rely on that order of events.
 */
#include "foundation/widgets/DragSwipeInput.h"

void DragSwipeInput::OnPointerDown(platform::PointerEventData&) {
    isEverDrag = false;
}

void DragSwipeInput::OnBeginDrag(platform::PointerEventData& e) {
    isEverDrag = true;
    lastDragPosition = e.position;
}

void DragSwipeInput::OnDrag(platform::PointerEventData& e) {
    const platform::Vector2 offset = e.position - lastDragPosition.xy();
    onDrag.Invoke(DragSwipeEventData{&e, offset});
    lastDragPosition = e.position;
}

void DragSwipeInput::OnEndDrag(platform::PointerEventData&) {}

void DragSwipeInput::OnPointerUp(platform::PointerEventData& e) {
    // Measured from press to release, whatever the path between: pressed at y 100 and released at
    // 160 gives 60, a swipe up.
    const float dy = e.position.y - e.pressPosition.y;
    if (isEverDrag && dy != 0) {
        if (dy > 0)
            onSwipeUp.Invoke();
        else
            onSwipeDown.Invoke();
    } else if (e.button == 0) {
        onClicked.Invoke();
    }
}

void DragSwipeInput::RemapReferences(const platform::CloneMap& map) {
    onDrag.RemapReferences(map);
    onSwipeUp.RemapReferences(map);
    onSwipeDown.RemapReferences(map);
    onClicked.RemapReferences(map);
}
