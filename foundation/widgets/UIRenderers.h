#pragma once
// Drawing state that the runtime's widgets do not carry and the popups set: the sorting layer of a
// canvas (beside its order), the raycaster that lets a canvas's own controls take touches, and the
// renderer of a particle effect. State only; tests and scene dumps read it.

#include <string>

#include "platform/runtime/Component.h"

// The sorting layer of the Canvas on the same object.
class CanvasSortingLayer : public platform::Cloneable<CanvasSortingLayer> {
public:
    std::string sortingLayerName = "Default";
    std::string TypeName() const override { return "CanvasSortingLayer"; }
};

// Marks a canvas whose controls receive touches.
class GraphicRaycaster : public platform::Cloneable<GraphicRaycaster> {
public:
    std::string TypeName() const override { return "GraphicRaycaster"; }
};

// The renderer of a particle effect: where it is drawn among the canvases.
class ParticleRenderer : public platform::Cloneable<ParticleRenderer> {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    std::string TypeName() const override { return "ParticleRenderer"; }
};
