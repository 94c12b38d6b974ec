#pragma once
// The in-animation of a kit window: an alpha fade, a move or a scale of the window's panel, run by
// the kit's tween engine with tweens owned by the window's object. Destroying the window cancels
// them without completion; deactivating it does not stop them.

#include <functional>
#include <string>

#include "foundation/kit/EaseAnim.h"
#include "foundation/kit/FaderObjectsRec.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

enum class WinAnimType { AlphaFade = 0, Move = 1, Scale = 2 };

// Where a panel's centre goes; R is the window root's world rectangle.
enum class Position {
    LeftMiddleOut = 0,
    RightMiddleOut = 1,
    MiddleBottomOut = 2,
    MiddleTopOut = 3,
    LeftMiddleIn = 4,
    RightMiddleIn = 5,
    MiddleBottomIn = 6,
    MiddleTopIn = 7,
    CustomPosition = 8,
    AsIs = 9,
    Center = 10,
};

enum class ScaleType { CenterXY = 0, CenterX = 1, CenterY = 2, Top = 3, Bottom = 4, Left = 5, Right = 6 };

struct MoveAnim {
    Position toPosition = Position::AsIs;
    float time = 0.2f;
    platform::Vector3 customPosition;
    bool useMask = false;
};

struct ScaleAnim {
    ScaleType scaleType = ScaleType::CenterXY;
    float time = 0.2f;
};

struct FadeAnim {
    float time = 0.2f;
};

struct WindowOpions {
    WinAnimType inAnim = WinAnimType::AlphaFade;
    MoveAnim inMoveAnim;
    ScaleAnim inScaleAnim;
    FadeAnim inFadeAnim;
    Position instantiatePosition = Position::AsIs;
    platform::Vector2 position;
    EaseAnim inEase = EaseAnim::EaseLinear;
};

// An object's rectangle in world space.
struct WorldRect {
    float left = 0, right = 0, bottom = 0, top = 0;
    float width() const { return right - left; }
    float height() const { return top - bottom; }
    float centreX() const { return (left + right) / 2; }
    float middleY() const { return (bottom + top) / 2; }
    static WorldRect Of(const platform::GameObject& obj);
};

class GuiFader_v2 : public platform::Cloneable<GuiFader_v2> {
public:
    WindowOpions winOptions;
    platform::GameObject* backGround = nullptr;  // dimming background, optional
    platform::GameObject* guiPanel = nullptr;    // the panel that moves, scales or fades
    platform::GameObject* guiMask = nullptr;     // optional
    platform::Event<> completeCallback_in;
    bool initialised = false;
    FaderObjectsRec fObjectR;
    platform::Vector3 startPosition;

    // Starts a new in-animation after tweenDelay seconds; completeCallBack runs at its end.
    void FadeIn(float tweenDelay, std::function<void()> completeCallBack = nullptr);

    // The world position at which the panel's centre lies at `pos` of the table, R = `root`.
    static platform::Vector3 PanelTarget(const platform::GameObject& root, const platform::GameObject& panel,
                                         Position pos);
    // Moves the panel so that its centre lies at the world point (its depth kept).
    static void PlaceCentre(platform::GameObject& panel, platform::Vector3 centre);
    static platform::Vector3 CentreOf(const platform::GameObject& panel);

    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::GuiFader_v2"; }

private:
    void Complete(const std::function<void()>& completeCallBack);
};

}  // namespace Kesh
