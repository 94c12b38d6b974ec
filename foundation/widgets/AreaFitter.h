#pragma once
// Scales a piece of UI (Target) to fit its own area when one of four marker rectangles lies past
// the area's edges. Runs when the scene starts and whenever its own rectangle changes size (checked
// once per frame update, since no layout pass reports it).

#include <string>
#include <string_view>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

class AreaFitter : public platform::Cloneable<AreaFitter> {
public:
    platform::GameObject* m_AreaRect = nullptr;  // own rectangle, looked up on first use
    platform::GameObject* LeftBorder = nullptr;
    platform::GameObject* RightBorder = nullptr;
    platform::GameObject* TopBorder = nullptr;
    platform::GameObject* BottomBorder = nullptr;
    platform::GameObject* Target = nullptr;

    // Left: LeftBorder's corner 0 x < the area's; right: RightBorder's corner 2 x > the area's; top:
    // TopBorder's corner 1 y > the area's; bottom: BottomBorder's corner 3 y < the area's. When any
    // holds, Target's local scale becomes (s, s, 0) with s the smaller of the area's width
    // and height over Target's. A missing marker's test does not hold.
    void UpdateRect(std::string_view debugTitle);

    void Start() override;
    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "AreaFitter"; }

private:
    platform::GameObject* Area();
    platform::Vector2 m_lastSize;
    bool m_sizeSeen = false;
};
