#pragma once
// Fades every image and text below an object together: the images (inactive ones included) and the
// active texts get the alpha, their colour channels stay. Applied when the scene starts and on every
// set.

#include <string>

#include "platform/runtime/Component.h"

class AlphaController : public platform::Cloneable<AlphaController> {
public:
    float alpha = 1;
    bool IsImageEffect = true;
    bool IsTextEffect = true;

    float Alpha() const { return alpha; }
    void SetAlpha(float value);
    void CheckAlpha();

    void Start() override { CheckAlpha(); }
    std::string TypeName() const override { return "AlphaController"; }
};
