/*
 * Records the widgets of a subtree once and later writes alphas to them through weak references.
 * Objects added to the tree afterwards are not covered. SetAlpha leaves initAlpha alone, so
 * repeated calls of SetAlphaK do not compound.
 */
#include "foundation/kit/FaderObjectsRec.h"

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

FaderObject::FaderObject(platform::GameObject* g) : gOb(g) {
    if (!g) return;
    platform::Image* img = g->GetComponent<platform::Image>();
    platform::Text* txt = g->GetComponent<platform::Text>();
    image = img;
    text = txt;
    // With both widgets the text's alpha wins, and SetAlpha then writes the same value to the
    // image. With neither, the alpha stays 1.
    if (txt)
        initAlpha = txt->color.a;
    else if (img)
        initAlpha = img->color.a;
    currAlpha = initAlpha;
}

void FaderObject::SetAlpha(float alpha) {
    currAlpha = alpha;
    if (platform::Image* img = image.get()) img->color.a = alpha;
    if (platform::Text* txt = text.get()) txt->color.a = alpha;
}

FaderObjectsRec::FaderObjectsRec(platform::GameObject* root) {
    if (root) root->ForEachInTree([this](platform::GameObject& g) { fObjects.emplace_back(&g); });
}

void FaderObjectsRec::SetAlpha(float alpha) {
    for (auto& f : fObjects) f.SetAlpha(alpha);
}

void FaderObjectsRec::SetAlphaK(float k) {
    for (auto& f : fObjects) f.SetAlpha(f.initAlpha * k);
}

void FaderObjectsRec::Add(const FaderObjectsRec& other) {
    fObjects.insert(fObjects.end(), other.fObjects.begin(), other.fObjects.end());
}

}  // namespace Kesh
