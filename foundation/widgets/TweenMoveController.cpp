/*
 * Starts position tweens on its object and keeps the saved position that they can return to.
 * DoMoveTween picks a move by type; only the yoyo is held in `tweener`, so StopTween and the
 * settings check act on it and not on the other moves. Start launches the yoyo, Update restarts it
 * when needed, and OnDisable and OnEnable stop and resume it. A position must be saved before
 * RestorePosition is used, which Awake sees to.
 */
#include "foundation/widgets/TweenMoveController.h"

#include <exception>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/tween/Tweens.h"

// The tweener is left out of this list, so the clone holds no handle to the source's tween.
// isSaved and originalPosition are copied together: a clone of an object that has already saved
// keeps the source's starting position.
TweenMoveController::TweenMoveController(const TweenMoveController& o)
    : platform::Cloneable<TweenMoveController>(o),
      _targetLocation(o._targetLocation),
      _moveDuration(o._moveDuration),
      _moveEase(o._moveEase),
      _IsRelative(o._IsRelative),
      _tweenMoveType(o._tweenMoveType),
      isSaved(o.isSaved),
      RepeatCheckX(o.RepeatCheckX),
      isEverPlayTween(false),
      originalPosition(o.originalPosition),
      cachedTargetLocation(o.cachedTargetLocation),
      cachedMoveDuration(o.cachedMoveDuration),
      cachedMoveEase(o.cachedMoveEase),
      RestorePositionOnEnable(o.RestorePositionOnEnable),
      UseLocalPosition(o.UseLocalPosition) {}

platform::Vector3 TweenMoveController::CurrentPosition() const {
    return UseLocalPosition ? transform().localPosition : transform().position();
}

void TweenMoveController::RestorePosition() {
    if (UseLocalPosition)
        transform().localPosition = originalPosition;
    else
        transform().SetPosition(originalPosition);
}

void TweenMoveController::SaveOriginalValues() {
    if (isSaved) return;
    originalPosition = CurrentPosition();
    isSaved = true;
}

void TweenMoveController::Awake() {
    SaveOriginalValues();
}

void TweenMoveController::OnEnable() {
    if (RestorePositionOnEnable) {
        // Without a saved position, RestorePosition would write the field's default value.
        SaveOriginalValues();
        RestorePosition();
    }
    // On a first enable isEverPlayTween is still false, so the yoyo is left to Start; later
    // enables resume what OnDisable stopped.
    if (_tweenMoveType == TweenMoveType::MovementYoyo && isEverPlayTween) DoYoyoTween();
}

void TweenMoveController::OnDisable() {
    if (_tweenMoveType == TweenMoveType::MovementYoyo && isEverPlayTween) StopTween();
}

void TweenMoveController::Start() {
    StartCoroutine(YoyoAtEndOfFrame());
}

platform::Routine TweenMoveController::YoyoAtEndOfFrame() {
    co_await platform::WaitForEndOfFrame{};
    // For types other than the yoyo this returns at once.
    DoYoyoTween();
}

void TweenMoveController::Update() {
    try {
        if (RepeatCheckX && UseLocalPosition) {
            if (transform().localPosition.x != originalPosition.x) {
                RestorePosition();
                DoYoyoTween();
            }
            return;
        }
        CheckCachedValue();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "TweenMoveController.Update");
    }
}

void TweenMoveController::CheckCachedValue() {
    // Settings changed while no yoyo runs start nothing; the next DoYoyoTween reads them anyway.
    if (!tweener.IsActive()) return;
    if (!(cachedTargetLocation == _targetLocation) || cachedMoveDuration != _moveDuration ||
        cachedMoveEase != _moveEase)
        DoYoyoTween();
}

void TweenMoveController::StopTween() {
    if (!tweener.IsActive()) return;
    tweener.Kill();
    tweener = platform::Tween();
    RestorePosition();
}

void TweenMoveController::DoYoyoTween() {
    if (_tweenMoveType != TweenMoveType::MovementYoyo) return;
    try {
        // Stopping also puts the object back, which matters because the move is relative: with
        // start x 0 and target x 10, a restart from x 4 would swing between 4 and 14.
        StopTween();
        tweener = platform::Tweens::Move(transform(), _targetLocation, _moveDuration)
                      .SetRelative(true)
                      .SetEase(_moveEase)
                      .SetLoops(-1, platform::LoopType::Yoyo);
        isEverPlayTween = true;
        // CheckCachedValue compares against these copies; if they were not refreshed, a changed
        // setting would restart the yoyo on each frame.
        cachedTargetLocation = _targetLocation;
        cachedMoveDuration = _moveDuration;
        cachedMoveEase = _moveEase;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "TweenMoveController.DoYoyoTween");
    }
}

platform::Tween TweenMoveController::MoveOneWay() {
    return platform::Tweens::Move(transform(), _targetLocation, _moveDuration)
        .SetRelative(_IsRelative)
        .SetEase(_moveEase);
}

void TweenMoveController::DoMoveTween() {
    switch (_tweenMoveType) {
        case TweenMoveType::MovementYoyo:
            DoYoyoTween();
            break;
        case TweenMoveType::MovementOneWay:
            // Going back first makes a relative move begin at the saved place; the type that moves
            // from the current position skips this step.
            RestorePosition();
            MoveOneWay();
            break;
        case TweenMoveType::MovementOneWay_FromCurrentPosition:
            MoveOneWay();
            break;
        case TweenMoveType::MovementTwoWay:
            // The return trip needs a coroutine, so an inactive or disabled component does not
            // move at all.
            if (isActiveAndEnabled()) StartCoroutine(MoveWithBothWays());
            break;
        default:
            break;
    }
}

platform::Routine TweenMoveController::MoveWithBothWays() {
    // The way back goes to the remembered place in the space it was read in (a local position
    // taken for a world one would send the object elsewhere under a moved parent).
    const platform::Vector3 from = CurrentPosition();
    MoveOneWay();
    // The wait equals the length of the outward move, so the way back starts about when that move
    // ends.
    co_await platform::WaitForSeconds{_moveDuration};
    if (UseLocalPosition)
        platform::Tweens::LocalMove(transform(), from, _moveDuration).SetEase(_moveEase);
    else
        platform::Tweens::Move(transform(), {from.x, from.y, 0}, _moveDuration).SetEase(_moveEase);
}
