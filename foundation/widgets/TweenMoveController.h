#pragma once
// A move-tween driver for a screen object: an endless back-and-forth move (yoyo), a one-way move,
// or a move there and back, all of the object's world position with the tweening library. At
// most one yoyo tween runs at a time; it is restarted when its settings change and when the
// object is enabled again, and stopped (the object put back where it started) when it is disabled.
// Failures of the frame step and of starting the yoyo go to the failure hook.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Routine.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

enum class TweenMoveType : int32_t {
    MovementYoyo = 0,
    MovementOneWay = 1,
    MovementTwoWay = 2,
    MovementTwoWayWithSequence = 3,         // starts nothing
    MovementOneWayColorChange = 4,          // starts nothing
    MovementOneWayColorChangeAndScale = 5,  // starts nothing
    MovementOneWay_FromCurrentPosition = 6,
};

class TweenMoveController : public platform::Cloneable<TweenMoveController> {
public:
    platform::Vector3 _targetLocation;
    float _moveDuration = 1;
    platform::Ease _moveEase = platform::Ease::Linear;
    bool _IsRelative = true;
    TweenMoveType _tweenMoveType = TweenMoveType::MovementOneWay;
    bool isSaved = false;
    bool RepeatCheckX = false;
    platform::Tween tweener;  // the running yoyo tween
    bool isEverPlayTween = false;
    platform::Vector3 originalPosition;
    platform::Vector3 cachedTargetLocation;
    float cachedMoveDuration = 1;
    platform::Ease cachedMoveEase = platform::Ease::Linear;
    bool RestorePositionOnEnable = false;
    bool UseLocalPosition = false;

    TweenMoveController() = default;
    // A clone starts without a running tween.
    TweenMoveController(const TweenMoveController& o);

    // By type: the yoyo; a one-way move from the saved position (or from where the object is); the
    // move there and back. The other types start nothing.
    void DoMoveTween();
    // Yoyo type only: an endless relative back-and-forth move by _targetLocation.
    void DoYoyoTween();
    // Kills the yoyo tween, if one runs, and puts the object back at its saved position.
    void StopTween();
    // Moves one way, then after _moveDuration back to where it was.
    platform::Routine MoveWithBothWays();
    // Restarts the yoyo when its target, duration or ease differ from those it was started with.
    void CheckCachedValue();
    // Remembers the starting position, once.
    void SaveOriginalValues();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    std::string TypeName() const override { return "TweenMoveController"; }

private:
    platform::Vector3 CurrentPosition() const;
    void RestorePosition();
    // The one-way move from where the object is.
    platform::Tween MoveOneWay();
    platform::Routine YoyoAtEndOfFrame();
};
