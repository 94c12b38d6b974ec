#pragma once
// The fade records of a window: every object of a subtree with its image and text, and the alpha
// each had when the records were built, so a fade can run as a share of that alpha.

#include <vector>

#include "platform/runtime/Object.h"

namespace platform {
class GameObject;
class Image;
class Text;
}  // namespace platform

namespace Kesh {

struct FaderObject {
    platform::Weak<platform::GameObject> gOb;
    platform::Weak<platform::Image> image;
    platform::Weak<platform::Text> text;
    float initAlpha = 1;  // the text's alpha when it has a text, else the image's
    float currAlpha = 1;

    explicit FaderObject(platform::GameObject* g);
    void SetAlpha(float alpha);
};

class FaderObjectsRec {
public:
    FaderObjectsRec() = default;
    // The root and each of its descendants, depth first; null gives an empty record.
    explicit FaderObjectsRec(platform::GameObject* root);

    void SetAlpha(float alpha);
    // alpha = initAlpha * k on every object.
    void SetAlphaK(float k);
    void Add(const FaderObjectsRec& other);

    std::vector<FaderObject> fObjects;
};

}  // namespace Kesh
