/*
 * Builds sprite objects through overloads that pass the work down to the simplest one and then add
 * their own settings to the renderer it returns. A small component beside them keeps its object
 * across scene loads, from Awake on.
 */
#include "foundation/kit/Creator.h"

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {

SpriteRenderer* Creator::CreateSprite(platform::GameObject* parent, const platform::Sprite& sprite,
                                      platform::Vector3 position) {
    // With a parent, the new object is created by the parent's own player; only a parentless
    // sprite needs Player::Require.
    platform::Player& player = parent ? parent->player() : platform::Player::Require();
    // A sprite that tests false still gets an object and a renderer, under the fallback name.
    platform::GameObject* go = player.CreateObject(sprite ? sprite.name : "sprite");
    if (parent) {
        // Its world scale becomes the parent's: under the parent that is a local scale of one.
        go->SetParent(parent, true);
        go->transform().localScale = platform::Vector3::one();
    }
    // Set after parenting, so the given position holds in the world whatever the parent's
    // transform is.
    go->transform().SetPosition(position);
    SpriteRenderer* r = go->AddComponent<SpriteRenderer>();
    r->sprite = sprite;
    return r;
}

SpriteRenderer* Creator::CreateSprite(platform::GameObject* parent, const platform::Sprite& sprite,
                                      platform::Vector3 position, int sortingLayerID, int sortingOrder) {
    SpriteRenderer* r = CreateSprite(parent, sprite, position);
    r->sortingLayerID = sortingLayerID;
    r->sortingOrder = sortingOrder;
    return r;
}

SpriteRenderer* Creator::CreateSprite(platform::GameObject* parent, const platform::Sprite& sprite,
                                      const std::string& material, platform::Vector3 position,
                                      int sortingLayerID, int sortingOrder) {
    SpriteRenderer* r = CreateSprite(parent, sprite, position, sortingLayerID, sortingOrder);
    if (!material.empty()) r->material = material;
    return r;
}

void DontDestroyObj::Awake() {
    gameObject()->DontDestroyOnLoad();
}

}  // namespace Kesh
