#pragma once
// Makes sprite objects at run time.

#include <string>

#include "foundation/kit/SpriteRenderer.h"
#include "platform/runtime/Math.h"

namespace Kesh {

class Creator {
public:
    // A new object at the world position showing the sprite; under a parent it shows at the
    // parent's scale.
    static SpriteRenderer* CreateSprite(platform::GameObject* parent, const platform::Sprite& sprite,
                                        platform::Vector3 position);
    static SpriteRenderer* CreateSprite(platform::GameObject* parent, const platform::Sprite& sprite,
                                        platform::Vector3 position, int sortingLayerID, int sortingOrder);
    // An empty material keeps the default.
    static SpriteRenderer* CreateSprite(platform::GameObject* parent, const platform::Sprite& sprite,
                                        const std::string& material, platform::Vector3 position,
                                        int sortingLayerID, int sortingOrder);
};

// Keeps its object alive across scene changes.
class DontDestroyObj : public platform::Cloneable<DontDestroyObj> {
public:
    void Awake() override;
    std::string TypeName() const override { return "Kesh::DontDestroyObj"; }
};

}  // namespace Kesh
