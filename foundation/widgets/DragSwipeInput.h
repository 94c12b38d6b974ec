#pragma once
// Turns pointer events on its object into drags (with the offset since the previous drag event),
// vertical swipes and clicks. A release level with the press counts as a click even after a drag.

#include <string>

#include "platform/runtime/Input.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Widgets.h"

struct DragSwipeEventData {
    platform::PointerEventData* PointerData = nullptr;  // valid during the event only
    platform::Vector2 DragOffset;
};

class DragSwipeInput : public platform::Cloneable<DragSwipeInput>,
                       public platform::IPointerDownHandler,
                       public platform::IPointerUpHandler,
                       public platform::IBeginDragHandler,
                       public platform::IDragHandler,
                       public platform::IEndDragHandler {
public:
    platform::Event<DragSwipeEventData> onDrag;
    platform::Event<> onSwipeUp;
    platform::Event<> onSwipeDown;
    platform::Event<> onClicked;
    bool isEverDrag = false;
    platform::Vector3 lastDragPosition;

    void OnPointerDown(platform::PointerEventData& e) override;
    void OnBeginDrag(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;
    void OnEndDrag(platform::PointerEventData& e) override;
    void OnPointerUp(platform::PointerEventData& e) override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "DragSwipeInput"; }
};
