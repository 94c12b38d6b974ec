/*
 * Writes the alpha straight into the colours of the images and texts found below its object,
 * searching anew on each call, so a child added later keeps its own alpha until the next call.
 */
#include "foundation/widgets/AlphaController.h"

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"

void AlphaController::SetAlpha(float value) {
    alpha = value;
    CheckAlpha();
}

void AlphaController::CheckAlpha() {
    platform::GameObject* go = gameObject();
    if (!go) return;
    if (IsImageEffect)
        for (platform::Image* image : go->GetComponentsInChildren<platform::Image>(true))
            image->color.a = alpha;
    if (IsTextEffect)
        for (platform::Text* text : go->GetComponentsInChildren<platform::Text>()) text->color.a = alpha;
}
