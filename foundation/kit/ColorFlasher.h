#pragma once
// Pulses the alpha of a set of texts, sprites and images: full, down to 0 at half the period and
// back, over and over, with a cycled tween on its owner. Cancel restores the recorded colours.

#include <map>
#include <memory>
#include <vector>

#include "foundation/kit/SpriteRenderer.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class ColorFlasher {
public:
    ColorFlasher(platform::GameObject* owner, const std::vector<TextMesh*>& textMeshes,
                 const std::vector<platform::Text*>& texts, const std::vector<SpriteRenderer*>& sprites,
                 const std::vector<platform::Image*>& images, float period);
    ~ColorFlasher();
    ColorFlasher(const ColorFlasher&) = delete;
    ColorFlasher& operator=(const ColorFlasher&) = delete;

    void FlashingAlpha();
    void Cancel();

    bool useTM = false, useT = false, useS = false, useI = false;
    float period = 1;

private:
    void Apply(float m);

    template <class T>
    using ColourMap = std::map<T*, std::pair<platform::Weak<T>, platform::Color>>;
    ColourMap<TextMesh> rendTM;
    ColourMap<platform::Text> rendT;
    ColourMap<SpriteRenderer> rendS;
    ColourMap<platform::Image> rendI;
    platform::Weak<platform::GameObject> m_owner;
    int m_tweenId = -1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace Kesh
