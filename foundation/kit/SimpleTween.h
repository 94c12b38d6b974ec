#pragma once
// The kit's own tween engine. One updater per Player advances every tween record once per frame on
// the scaled frame clock. Records are pooled: a finished or cancelled record is rebuilt in place for
// the next tween, and its id changes, so an id held by a caller never names a reused record.
// Records belong to a scene object so that everything of one object can be cancelled at once.
//
//     SimpleTween::Value(go, 0.0f, 1.0f, 0.3f)
//         .SetEase(EaseAnim::EaseOutBack)
//         .SetOnUpdate([](float v) { ... })
//         .AddCompleteCallBack([] { ... });
//
// A returned record reference is meant for chaining setters at once; keep its ID() for later.
// Main thread only; callbacks run inside the frame update and may start or cancel tweens.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/kit/EaseAnim.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"

namespace platform {
class GameObject;
}

namespace Kesh {

enum class STT { FloatTween = 0, Vector3Tween = 1, Vector3TweenMove = 2 };

class SimpleTweenObject {
public:
    SimpleTweenObject() = default;
    SimpleTweenObject(const SimpleTweenObject&) = delete;
    SimpleTweenObject& operator=(const SimpleTweenObject&) = delete;

    SimpleTweenObject& SetEase(EaseAnim ease);
    SimpleTweenObject& SetDelay(float seconds);
    SimpleTweenObject& SetOnUpdate(std::function<void(float)> onUpdate);
    SimpleTweenObject& SetOnUpdate(std::function<void(platform::Vector3)> onUpdate);
    // Appended after the earlier ones; an empty callback is ignored.
    SimpleTweenObject& AddCompleteCallBack(std::function<void()> callBack);
    SimpleTweenObject& SetCycled();

    int ID() const { return m_id; }
    bool IsFree() const { return m_isFree; }
    bool IsCycled() const { return m_isCycled; }
    STT stt() const { return m_stt; }
    EaseAnim easeAnim() const { return m_easeAnim; }
    float currValue() const { return m_currValue; }
    platform::Vector3 currPosition() const { return m_currPosition; }
    float currTime() const { return m_currTime; }
    float delay() const { return m_delay; }
    float tweenTime() const { return m_tweenTime; }
    // The owner, or null once it has been destroyed.
    platform::GameObject* gameObject() const { return m_owner.get(); }
    bool OwnedBy(const platform::GameObject* obj) const;

    // Advances the record by dt seconds (a free record does nothing).
    void Update(float dt);
    // Frees a running record where it stands, reporting its value once more; with complete, runs
    // the completion too. A free record does nothing.
    void CancelTween(bool complete);

    // (Re)builds the record for a new float or vector tween.
    void Build(platform::GameObject* owner, float from, float to, float time, int id);
    void Build(platform::GameObject* owner, platform::Vector3 from, platform::Vector3 to, float time,
               bool move, int id);

private:
    void Reset(platform::GameObject* owner, float time, int id);
    void Report();
    void RunComplete();

    platform::Weak<platform::GameObject> m_owner;
    uint64_t m_ownerId = 0;
    int m_id = 0;
    EaseAnim m_easeAnim = EaseAnim::EaseLinear;
    EaseFunction m_easeFunc = nullptr;
    bool m_isFree = true;
    bool m_isCycled = false;
    bool m_timeLeft = false;
    STT m_stt = STT::FloatTween;
    float m_startValue = 0, m_endValue = 0, m_dValue = 0, m_currValue = 0;
    platform::Vector3 m_startPosition, m_endPosition, m_dPosition, m_currPosition;
    float m_tweenTime = 0;
    float m_currTime = 0;
    float m_delay = 0;
    // Shared so that a callback that rebuilds its own record does not destroy the running function.
    std::shared_ptr<const std::function<void(float)>> m_onUpdate;
    std::shared_ptr<const std::function<void(platform::Vector3)>> m_onUpdateV3;
    std::vector<std::shared_ptr<const std::function<void()>>> m_complete;
};

// The updater component; reached only through the class-wide operations.
class SimpleTween : public platform::Component {
public:
    static constexpr float PI = Ease::PI;
    static constexpr float PId2 = Ease::PId2;
    // Above this many records the list sheds one free record per frame.
    static constexpr int kKeepRecords = 50;

    static SimpleTweenObject& Value(platform::GameObject* owner, float from, float to, float time);
    static SimpleTweenObject& Value(platform::GameObject* owner, platform::Vector3 from, platform::Vector3 to,
                                    float time);
    // A vector tween that also sets the owner's world position.
    static SimpleTweenObject& Move(platform::GameObject* owner, platform::Vector3 from, platform::Vector3 to,
                                   float time);
    // Cancels every record of the object (a null object does nothing).
    static void Cancel(platform::GameObject* owner, bool complete);
    static void Cancel(int id, bool complete);

    // The running record with this id, or null.
    static SimpleTweenObject* Find(int id);
    // Running (not free) records of the object.
    static int CountRunning(const platform::GameObject* owner);
    // All records of the current Player, free ones included.
    static const std::vector<std::unique_ptr<SimpleTweenObject>>& tweenObjects();
    // The updater of the current Player, made on first use.
    static SimpleTween* Instance();

    // One frame of the updater: advances the records that existed at its start by dt.
    static void Advance(float dt);

    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::SimpleTween"; }

    int length = 0;
    int freeInd = -1;

private:
    static SimpleTweenObject& Take();
};

}  // namespace Kesh
