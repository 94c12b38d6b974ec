/*
 * Runs time-based value and position tweens from a pool of records, one pool per Player. Value and
 * Move take a free record, build it under a new id and return it for further setup. The single
 * updater object, created on first use, advances the records each frame. Callbacks may start or
 * cancel tweens while a record is being processed, so the code compares ids to notice that a
 * record now belongs to another tween.
 */
#include "foundation/kit/SimpleTween.h"

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace Kesh {
namespace {

// Class-wide state of the tween engine, one per Player.
struct TweenStatics {
    // Records are held by pointer, so references to them stay valid when the vector grows.
    std::vector<std::unique_ptr<SimpleTweenObject>> tweenObjects;
    platform::Weak<SimpleTween> instance;
    int lastID = 1;  // the first record gets 2
};

TweenStatics& Statics() {
    return platform::CurrentStatics<TweenStatics>();
}

}  // namespace

// ---- SimpleTweenObject ----

SimpleTweenObject& SimpleTweenObject::SetEase(EaseAnim ease) {
    int v = static_cast<int>(ease);
    m_easeAnim = ease;
    // Values outside 1 to kEaseAnimCount - 1 run with the linear curve, though m_easeAnim keeps
    // the value given.
    m_easeFunc = Ease::Func(v >= 1 && v < kEaseAnimCount ? ease : EaseAnim::EaseLinear);
    return *this;
}

SimpleTweenObject& SimpleTweenObject::SetDelay(float seconds) {
    m_delay = seconds;
    return *this;
}

SimpleTweenObject& SimpleTweenObject::SetOnUpdate(std::function<void(float)> onUpdate) {
    // An empty function is stored as null, so Report can test the pointer alone.
    m_onUpdate = onUpdate ? std::make_shared<const std::function<void(float)>>(std::move(onUpdate)) : nullptr;
    return *this;
}

SimpleTweenObject& SimpleTweenObject::SetOnUpdate(std::function<void(platform::Vector3)> onUpdate) {
    m_onUpdateV3 = onUpdate
                       ? std::make_shared<const std::function<void(platform::Vector3)>>(std::move(onUpdate))
                       : nullptr;
    return *this;
}

SimpleTweenObject& SimpleTweenObject::AddCompleteCallBack(std::function<void()> callBack) {
    if (callBack) m_complete.push_back(std::make_shared<const std::function<void()>>(std::move(callBack)));
    return *this;
}

SimpleTweenObject& SimpleTweenObject::SetCycled() {
    m_isCycled = true;
    return *this;
}

bool SimpleTweenObject::OwnedBy(const platform::GameObject* obj) const {
    // Ownership is compared by id, so it does not depend on the owner still being alive. Id 0
    // marks a tween without an owner, which matches no object.
    return obj && m_ownerId != 0 && obj->InstanceId() == m_ownerId;
}

// Clears everything the previous tween left in a reused record, callbacks included. Delay, ease
// and callbacks must therefore be set after Build.
void SimpleTweenObject::Reset(platform::GameObject* owner, float time, int id) {
    m_owner = owner;
    m_ownerId = owner ? owner->InstanceId() : 0;
    m_tweenTime = time;
    m_id = id;
    m_easeAnim = EaseAnim::EaseLinear;
    m_easeFunc = Ease::Func(EaseAnim::EaseLinear);
    m_isFree = false;
    m_isCycled = false;
    m_timeLeft = false;
    m_complete.clear();
    m_onUpdate.reset();
    m_onUpdateV3.reset();
    m_currTime = 0;
    m_delay = 0;
}

void SimpleTweenObject::Build(platform::GameObject* owner, float from, float to, float time, int id) {
    Reset(owner, time, id);
    m_stt = STT::FloatTween;
    m_startValue = from;
    m_endValue = to;
    m_dValue = to - from;
    m_currValue = from;
}

void SimpleTweenObject::Build(platform::GameObject* owner, platform::Vector3 from, platform::Vector3 to,
                              float time, bool move, int id) {
    Reset(owner, time, id);
    m_stt = move ? STT::Vector3TweenMove : STT::Vector3Tween;
    m_startPosition = from;
    m_endPosition = to;
    m_dPosition = to - from;
    m_currPosition = from;
}

void SimpleTweenObject::Report() {
    if (m_stt == STT::FloatTween) {
        // The local copy keeps the function alive while it runs, even if it rebuilds this record
        // and resets the member.
        if (auto cb = m_onUpdate) (*cb)(m_currValue);
        return;
    }
    if (m_stt == STT::Vector3TweenMove) {
        // A destroyed owner only stops the position change; the update callback still runs.
        if (platform::GameObject* o = m_owner.get()) o->transform().SetPosition(m_currPosition);
    }
    if (auto cb = m_onUpdateV3) (*cb)(m_currPosition);
}

void SimpleTweenObject::RunComplete() {
    if (m_complete.empty()) return;
    auto callbacks = m_complete;  // a callback may rebuild this record
    for (auto& cb : callbacks) (*cb)();
}

void SimpleTweenObject::Update(float dt) {
    if (m_isFree) return;
    // With a delay of 0.25 and frames of 0.1 the rest goes 0.15, 0.05, -0.05, and the fourth frame
    // is the first to move the value.
    if (m_delay > 0) {
        m_delay -= dt;  // the rest of the frame that ends the delay is not carried over
        return;
    }
    m_currTime += dt;
    // Despite its name this is true once the time is used up. A duration of 0 ends on the first
    // undelayed update without calling the curve, and the exact end value is set whatever the
    // curve would give.
    m_timeLeft = m_currTime >= m_tweenTime;
    if (m_stt == STT::FloatTween) {
        m_currValue = m_timeLeft ? m_endValue : m_startValue + m_easeFunc(m_currTime, m_dValue, m_tweenTime);
    } else if (m_timeLeft) {
        m_currPosition = m_endPosition;
    } else {
        m_currPosition = {m_startPosition.x + m_easeFunc(m_currTime, m_dPosition.x, m_tweenTime),
                          m_startPosition.y + m_easeFunc(m_currTime, m_dPosition.y, m_tweenTime),
                          m_startPosition.z + m_easeFunc(m_currTime, m_dPosition.z, m_tweenTime)};
    }
    // Reuse always brings a new id, so a changed id after a callback means this record's fields
    // belong to another tween and must be left alone.
    const int id = m_id;
    Report();
    if (!m_timeLeft || m_id != id || m_isFree) return;
    RunComplete();
    if (m_id != id) return;  // a callback cancelled this record and a new tween took it over
    // A cycled tween runs its completion callbacks at the end of each round, then restarts from
    // the start value; time past the end is dropped and the delay is not repeated. Cancelling from
    // a callback clears m_isCycled, so the record is then freed instead.
    if (m_isCycled) {
        m_currValue = m_startValue;
        m_dValue = m_endValue - m_startValue;
        m_currPosition = m_startPosition;
        m_dPosition = m_endPosition - m_startPosition;
        m_currTime = 0;
        m_delay = 0;
        m_isFree = false;
    } else {
        m_isFree = true;
    }
}

void SimpleTweenObject::CancelTween(bool complete) {
    if (m_isFree) return;
    // Freed before the callbacks run, so a nested cancel of the same tween does nothing. A
    // callback may also take this record for a new tween, hence the id check before completion.
    m_isFree = true;
    m_isCycled = false;
    const int id = m_id;
    // Reports the value reached so far, not the end value, even when completion is requested.
    Report();
    if (complete && m_id == id) RunComplete();
}

// ---- SimpleTween ----

SimpleTween* SimpleTween::Instance() {
    TweenStatics& s = Statics();
    if (SimpleTween* t = s.instance.get()) return t;
    platform::Player& player = platform::Player::Require();
    platform::GameObject* go = player.CreateObject("SimpleTween");
    go->DontDestroyOnLoad();
    // Records left from an earlier updater are dropped, so their tweens do not continue under the
    // new one.
    s.tweenObjects.clear();
    SimpleTween* t = go->AddComponent<SimpleTween>();
    s.instance = t;
    return t;
}

const std::vector<std::unique_ptr<SimpleTweenObject>>& SimpleTween::tweenObjects() {
    return Statics().tweenObjects;
}

SimpleTweenObject& SimpleTween::Take() {
    // Must come first, since creating the updater empties the record list.
    Instance();
    TweenStatics& s = Statics();
    // The record stays marked free until Build, so callers build it at once; otherwise the next
    // Take would return the same one.
    for (auto& r : s.tweenObjects)
        if (r->IsFree()) return *r;
    s.tweenObjects.push_back(std::make_unique<SimpleTweenObject>());
    return *s.tweenObjects.back();
}

SimpleTweenObject& SimpleTween::Value(platform::GameObject* owner, float from, float to, float time) {
    SimpleTweenObject& r = Take();
    r.Build(owner, from, to, time, ++Statics().lastID);
    return r;
}

SimpleTweenObject& SimpleTween::Value(platform::GameObject* owner, platform::Vector3 from,
                                      platform::Vector3 to, float time) {
    SimpleTweenObject& r = Take();
    r.Build(owner, from, to, time, false, ++Statics().lastID);
    return r;
}

SimpleTweenObject& SimpleTween::Move(platform::GameObject* owner, platform::Vector3 from,
                                     platform::Vector3 to, float time) {
    SimpleTweenObject& r = Take();
    r.Build(owner, from, to, time, true, ++Statics().lastID);
    return r;
}

void SimpleTween::Cancel(platform::GameObject* owner, bool complete) {
    if (!owner || !platform::Player::Current()) return;
    // Collect first: callbacks may start new tweens while the matches are cancelled.
    std::vector<int> ids;
    for (auto& r : Statics().tweenObjects)
        if (!r->IsFree() && r->OwnedBy(owner)) ids.push_back(r->ID());
    // Ids rather than pointers are kept, so a record reused by a callback in the meantime is not
    // cancelled by mistake.
    for (int id : ids) Cancel(id, complete);
}

void SimpleTween::Cancel(int id, bool complete) {
    if (!platform::Player::Current()) return;
    auto& list = Statics().tweenObjects;
    // An index loop, because a completion callback may add records and invalidate iterators. Free
    // records keep their last id, and CancelTween ignores them.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->ID() == id) list[i]->CancelTween(complete);
}

SimpleTweenObject* SimpleTween::Find(int id) {
    for (auto& r : Statics().tweenObjects)
        if (!r->IsFree() && r->ID() == id) return r.get();
    return nullptr;
}

// Tweens still waiting out their delay count as running.
int SimpleTween::CountRunning(const platform::GameObject* owner) {
    int n = 0;
    for (auto& r : Statics().tweenObjects)
        if (!r->IsFree() && r->OwnedBy(owner)) ++n;
    return n;
}

void SimpleTween::Advance(float dt) {
    SimpleTween* self = Instance();
    auto& list = Statics().tweenObjects;
    // The length is fixed before the pass, so records appended by callbacks first run in the next
    // one.
    self->length = static_cast<int>(list.size());
    if (self->length == 0) return;
    self->freeInd = -1;
    for (int i = 0; i < self->length; ++i) {
        SimpleTweenObject& r = *list[i];
        r.Update(dt);
        if (r.IsFree()) self->freeInd = i;
    }
    if (self->length > kKeepRecords && self->freeInd >= 0) list.erase(list.begin() + self->freeInd);
}

void SimpleTween::Update() {
    TweenStatics& s = Statics();
    if (s.instance.get() != this) return;  // a stray second updater does nothing
    Advance(player().DeltaTime());
}

void SimpleTween::OnDestroy() {
    TweenStatics& s = Statics();
    // Only the recorded updater clears the entry; destroying a stray one leaves the active updater
    // in place.
    if (s.instance.get() == this) s.instance.reset();
}

}  // namespace Kesh
