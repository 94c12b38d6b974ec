/*
 * Pulses alpha by multiplying recorded colours with a cosine factor. The constructor records the
 * colours, FlashingAlpha starts a cycled tween whose updates go through Apply, and Cancel applies
 * a factor of 1. Since each write starts from the recorded colour, fades do not add up, but a
 * colour set elsewhere after construction is overwritten.
 */
#include "foundation/kit/ColorFlasher.h"

#include <cmath>

#include "foundation/kit/SimpleTween.h"
#include "platform/runtime/Player.h"

namespace Kesh {

namespace {
constexpr float kTwoPi = 6.2831855f;

template <class T, class M>
void Record(const std::vector<T*>& list, M& map, bool& use) {
    for (T* r : list)
        if (r) map[r] = {platform::Weak<T>(r), r->color};
    use = !map.empty();
}

template <class M>
void Restore(M& map, float m) {
    // The weak reference is used, not the raw key, so an object destroyed since recording is
    // skipped.
    for (auto& [key, entry] : map)
        if (auto* r = entry.first.get()) r->color = entry.second.WithAlpha(entry.second.a * m);
}
}  // namespace

ColorFlasher::ColorFlasher(platform::GameObject* owner, const std::vector<TextMesh*>& textMeshes,
                           const std::vector<platform::Text*>& texts,
                           const std::vector<SpriteRenderer*>& sprites,
                           const std::vector<platform::Image*>& images, float period_)
    : period(period_), m_owner(owner) {
    Record(textMeshes, rendTM, useTM);
    Record(texts, rendT, useT);
    Record(sprites, rendS, useS);
    Record(images, rendI, useI);
}

// The flag goes false first, so a tween update that still arrives does not call into the destroyed
// flasher.
ColorFlasher::~ColorFlasher() {
    *m_alive = false;
    if (m_tweenId >= 0 && platform::Player::Current()) SimpleTween::Cancel(m_tweenId, false);
}

void ColorFlasher::Apply(float m) {
    if (useTM) Restore(rendTM, m);
    if (useT) Restore(rendT, m);
    if (useS) Restore(rendS, m);
    if (useI) Restore(rendI, m);
}

void ColorFlasher::FlashingAlpha() {
    // Restarting restores the full colours before the new tween begins.
    Cancel();
    // Without its owner a cycled tween could never be cancelled.
    platform::GameObject* owner = m_owner.get();
    if (!owner) return;
    std::weak_ptr<bool> alive = m_alive;
    m_tweenId = SimpleTween::Value(owner, 0.0f, kTwoPi, period)
                    .SetCycled()
                    .SetOnUpdate([this, alive](float v) {
                        // The factor is 1 at v = 0, 0 at pi and 1 again at two pi, so cycles join
                        // without a jump.
                        if (auto a = alive.lock(); a && *a) Apply((std::cos(v) + 1) / 2);
                    })
                    .ID();
}

void ColorFlasher::Cancel() {
    if (platform::GameObject* o = m_owner.get(); o && platform::Player::Current())
        SimpleTween::Cancel(o, false);
    Apply(1);
}

}  // namespace Kesh
