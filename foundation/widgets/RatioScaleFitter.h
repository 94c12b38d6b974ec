#pragma once
// Scales its own object so that a measured object (Target) of any size shows as one of the
// reference size would: the scale is the smaller of Target's width and height over the reference's,
// or 1 when Target has the reference size. Runs whenever its own rectangle changes size (checked
// once per frame update, the first check included, since no layout pass reports it).

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

class RatioScaleFitter : public platform::Cloneable<RatioScaleFitter> {
public:
    platform::GameObject* m_Rect = nullptr;  // own rectangle, looked up on first use
    platform::GameObject* Target = nullptr;
    float TargetWidth = 1360;
    float TargetHeight = 600;
    bool m_IsUpdating = false;

    void UpdateRect();
    void SetDirty() { UpdateRect(); }

    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "RatioScaleFitter"; }

private:
    platform::GameObject* Rect();
    platform::Vector2 m_lastSize;
    bool m_sizeSeen = false;
};
