/*
 * Computes panel placements in world space and plays a window's in-animation. FadeIn switches the
 * window's parts on, prepares the start state at once and hands the change over time to a tween;
 * the tween's end leads to Complete, which runs the caller's callback and then the shared event.
 * Move and placement work on the centre of the panel's rectangle, so they give the same result for
 * any pivot, while Scale works on local scale and position. Tween callbacks hold weak references,
 * because the fader or its panel can vanish before the tween ends.
 */
#include "foundation/kit/GuiFader_v2.h"

#include "foundation/kit/SimpleTween.h"
#include "platform/runtime/GameObject.h"

namespace Kesh {

using platform::GameObject;
using platform::Vector3;

// The object's position is its pivot, so the edges are found by stepping back the pivot's share of
// the scaled size. With x = 100, sizeDelta.x = 40, scale 2 and pivot 0.5, w is 80, left is 60 and
// right is 140. Rotation is not taken into account.
WorldRect WorldRect::Of(const GameObject& obj) {
    const platform::RectTransform& t = obj.transform();
    Vector3 p = t.position();
    Vector3 s = t.lossyScale();
    float w = t.sizeDelta.x * s.x;
    float h = t.sizeDelta.y * s.y;
    WorldRect r;
    r.left = p.x - t.pivot.x * w;
    r.right = r.left + w;
    r.bottom = p.y - t.pivot.y * h;
    r.top = r.bottom + h;
    return r;
}

Vector3 GuiFader_v2::CentreOf(const GameObject& panel) {
    WorldRect r = WorldRect::Of(panel);
    return {r.centreX(), r.middleY(), panel.transform().position().z};
}

void GuiFader_v2::PlaceCentre(GameObject& panel, Vector3 centre) {
    Vector3 pos = panel.transform().position();
    // The offset from pivot to centre is removed from the target, because SetPosition moves the
    // pivot. For a panel 100 wide with pivot.x = 0 the offset is 50, so a centre of 200 puts the
    // pivot at 150. The depth is taken from centre.z as given; callers that want the panel's own
    // depth pass it in, as CentreOf and PanelTarget do.
    Vector3 offset = CentreOf(panel) - pos;
    panel.transform().SetPosition({centre.x - offset.x, centre.y - offset.y, centre.z});
}

Vector3 GuiFader_v2::PanelTarget(const GameObject& root, const GameObject& panel, Position pos) {
    WorldRect R = WorldRect::Of(root);
    WorldRect P = WorldRect::Of(panel);
    // Half sizes turn a root edge into a centre: the Out cases put the panel just beyond the edge,
    // the In cases just inside it. With R.left = -400 and a panel 200 wide, LeftMiddleOut gives x
    // = -500 and LeftMiddleIn gives -300.
    float hw = P.width() / 2, hh = P.height() / 2;
    Vector3 c = CentreOf(panel);
    switch (pos) {
        case Position::LeftMiddleOut:
            return {R.left - hw, R.middleY(), c.z};
        case Position::RightMiddleOut:
            return {R.right + hw, R.middleY(), c.z};
        case Position::MiddleBottomOut:
            return {R.centreX(), R.bottom - hh, c.z};
        case Position::MiddleTopOut:
            return {R.centreX(), R.top + hh, c.z};
        case Position::LeftMiddleIn:
            return {R.left + hw, R.middleY(), c.z};
        case Position::RightMiddleIn:
            return {R.right - hw, R.middleY(), c.z};
        case Position::MiddleBottomIn:
            return {R.centreX(), R.bottom + hh, c.z};
        case Position::MiddleTopIn:
            return {R.centreX(), R.top - hh, c.z};
        case Position::Center:
            return {R.centreX(), R.middleY(), c.z};
        // Neither names a place relative to the root, so the present centre is returned; a Move to
        // AsIs therefore runs its full time without shifting the panel.
        case Position::CustomPosition:
        case Position::AsIs:
            break;
    }
    return c;
}

void GuiFader_v2::Complete(const std::function<void()>& completeCallBack) {
    if (completeCallBack) completeCallBack();
    completeCallback_in.Invoke();
}

void GuiFader_v2::FadeIn(float tweenDelay, std::function<void()> completeCallBack) {
    // With nothing to animate the caller is still told at once, so a window waiting for the end of
    // its animation does not hang. The delay is ignored and completeCallback_in is not invoked.
    if (!backGround && !guiPanel) {
        if (completeCallBack) completeCallBack();
        return;
    }
    if (!initialised) {
        // A template with a panel but no background fades its panel alone.
        fObjectR = FaderObjectsRec(backGround);
        if (guiPanel) fObjectR.Add(FaderObjectsRec(guiPanel));
        initialised = true;
    }
    if (guiMask) guiMask->SetActive(true);
    if (guiPanel) guiPanel->SetActive(true);
    if (backGround) backGround->SetActive(true);

    // The tweens belong to the window's object, the same one OnDestroy passes to Cancel; another
    // owner would let them run on past the window.
    GameObject* owner = gameObject();
    platform::Weak<GuiFader_v2> self(this);
    // If the fader is gone when the tween ends, the caller's callback is not run either.
    auto done = [self, completeCallBack]() {
        if (GuiFader_v2* f = self.get()) f->Complete(completeCallBack);
    };

    switch (winOptions.inAnim) {
        case WinAnimType::AlphaFade: {
            // Set now rather than left to the first tween update, so the window does not show at
            // full strength during tweenDelay.
            fObjectR.SetAlpha(0);
            SimpleTween::Value(owner, 0.0f, 1.0f, winOptions.inFadeAnim.time)
                .SetEase(winOptions.inEase)
                .SetDelay(tweenDelay)
                .SetOnUpdate([self](float k) {
                    if (GuiFader_v2* f = self.get()) f->fObjectR.SetAlphaK(k);
                })
                .AddCompleteCallBack(done);
            return;
        }
        case WinAnimType::Move: {
            // A window with just a background has nothing to move and completes immediately,
            // without waiting for tweenDelay.
            if (!guiPanel) {
                done();
                return;
            }
            platform::Weak<GameObject> panel(guiPanel);
            startPosition = guiPanel->transform().position();
            const MoveAnim& m = winOptions.inMoveAnim;
            Vector3 fromCentre = CentreOf(*guiPanel);
            Vector3 toCentre;
            // useMask takes the mask's position as target and falls back to customPosition when
            // there is no mask. Both are world points whose z counts, so the panel's depth moves
            // towards theirs as well.
            if (m.toPosition == Position::CustomPosition)
                toCentre = m.useMask && guiMask ? guiMask->transform().position() : m.customPosition;
            else
                toCentre = PanelTarget(*owner, *guiPanel, m.toPosition);
            // Start and target are fixed here; a root that moves or changes size during the tween
            // is not followed.
            SimpleTween::Value(owner, fromCentre, toCentre, m.time)
                .SetEase(winOptions.inEase)
                .SetDelay(tweenDelay)
                .SetOnUpdate([panel](Vector3 c) {
                    if (GameObject* p = panel.get()) PlaceCentre(*p, c);
                })
                .AddCompleteCallBack(done);
            return;
        }
        case WinAnimType::Scale: {
            if (!guiPanel) {
                done();
                return;
            }
            platform::Weak<GameObject> panel(guiPanel);
            platform::RectTransform& t = guiPanel->transform();
            const ScaleType type = winOptions.inScaleAnim.scaleType;
            // The present scale is taken as the goal, so the panel must stand at its full scale
            // and resting position when FadeIn is called.
            const Vector3 finalScale = t.localScale;
            const float w = t.sizeDelta.x * finalScale.x, h = t.sizeDelta.y * finalScale.y;
            Vector3 p0 = t.localPosition;  // the shifted position that keeps the named edge
            Vector3 startScale;
            switch (type) {
                case ScaleType::CenterXY:
                    startScale = {0, 0, 0};
                    break;
                // CenterX keeps the x scale and opens the panel vertically; CenterY keeps the y
                // scale and opens it sideways.
                case ScaleType::CenterX:
                    startScale = {finalScale.x, 0, 0};
                    break;
                case ScaleType::CenterY:
                    startScale = {0, finalScale.y, 0};
                    break;
                case ScaleType::Top:
                    startScale = {finalScale.x, 0, 0};
                    // Moves from the centre to the edge that stays fixed, which for a panel with a
                    // centred pivot is half the final height away. The other three edges work the
                    // same way.
                    p0.y += h / 2;
                    break;
                case ScaleType::Bottom:
                    startScale = {finalScale.x, 0, 0};
                    p0.y -= h / 2;
                    break;
                case ScaleType::Left:
                    startScale = {0, finalScale.y, 0};
                    p0.x -= w / 2;
                    break;
                case ScaleType::Right:
                    startScale = {0, finalScale.y, 0};
                    p0.x += w / 2;
                    break;
            }
            t.localPosition = p0;
            // Unscaled sizes, because apply multiplies them by the current scale; using w and h
            // would count the final scale twice.
            const float height = t.sizeDelta.y, width = t.sizeDelta.x;
            // Captures by value, since the tween calls it after FadeIn has returned and its locals
            // are gone.
            auto apply = [panel, type, p0, width, height](Vector3 s) {
                GameObject* p = panel.get();
                if (!p) return;
                platform::RectTransform& tr = p->transform();
                tr.localScale = s;
                switch (type) {
                    case ScaleType::Top:
                        // Keeps the top edge still while the panel grows. With height 200, final
                        // scale 1, a centred pivot and a resting y of 0, p0.y is 100; at s.y = 0.5
                        // the centre is at 50 and the top at 50 + 50 = 100, and at s.y = 1 the
                        // centre is back at 0.
                        tr.localPosition.y = p0.y - height * s.y / 2;
                        break;
                    case ScaleType::Bottom:
                        tr.localPosition.y = p0.y + height * s.y / 2;
                        break;
                    case ScaleType::Left:
                        tr.localPosition.x = p0.x + width * s.x / 2;
                        break;
                    case ScaleType::Right:
                        tr.localPosition.x = p0.x - width * s.x / 2;
                        break;
                    default:
                        break;
                }
            };
            // Collapses the panel before the delay begins; otherwise it would stand at full size,
            // at the shifted position, until the tween starts.
            apply(startScale);
            SimpleTween::Value(owner, startScale, finalScale, winOptions.inScaleAnim.time)
                .SetEase(winOptions.inEase)
                .SetDelay(tweenDelay)
                .SetOnUpdate(std::function<void(Vector3)>(apply))
                .AddCompleteCallBack(done);
            return;
        }
    }
    // Any other animation kind: nothing further, and no completion.
}

void GuiFader_v2::OnDestroy() {
    SimpleTween::Cancel(gameObject(), false);
}

// Leads the clone's references to its own parts; left as they are, its animation would drive the
// source window's panel.
void GuiFader_v2::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(backGround);
    map.RemapInPlace(guiPanel);
    map.RemapInPlace(guiMask);
    completeCallback_in.RemapReferences(map);
    // Records are built from the window's own objects on its first fade.
    fObjectR = FaderObjectsRec();
    initialised = false;
}

}  // namespace Kesh
