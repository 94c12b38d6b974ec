/*
 * Draws one card and runs its motion. Setters store a value and push it to the image or the
 * transform; CheckImage picks the sprite from the back flag, suit and rank through the manager.
 * The flip calls set a target angle and a status, and Update then turns the card frame by frame,
 * swapping the back flag on the way. Raising and lowering use a tween around a rest position saved
 * at the first move or drag.
 */
#include "engine/PokerCard.h"

#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "engine/PokerCardManager.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/widgets/DragSwipeInput.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"

namespace {

// The angle from a to b at t, the short way round; an exact half turn goes towards larger angles.
float LerpAngle(float a, float b, float t) {
    // From 180 to 0 the difference is -180, which becomes 180, so the card turns on to 360 rather
    // than back to 0. From 350 to 10 it is -340, which becomes 20.
    float delta = std::fmod(b - a, 360.0f);
    if (delta < 0) delta += 360;
    if (delta > 180) delta -= 360;
    return a + delta * platform::math::Clamp01(t);
}

// Whether a lands on the target (or a full turn from it), allowing for float rounding on the way.
bool OnAngle(float a, float target) {
    // A turn that ends at 360 for a target of 0 leaves a remainder of 0; 360 - d catches one just
    // under a full turn, such as 359.9999.
    const float d = std::fmod(std::fabs(a - target), 360.0f);
    return d < 1e-3f || 360 - d < 1e-3f;
}

const char* SuitSymbol(int32_t suit) {
    switch (suit) {
        case CS_SPADE:
            return "\u2660";
        case CS_HEART:
            return "\u2665";
        case CS_DIAMOND:
            return "\u2666";
        case CS_CLUB:
            return "\u2663";
        default:
            return nullptr;
    }
}

}  // namespace

PokerCardManager* PokerCard::Manager() {
    if (!manager) manager = PokerCardManager::Instance();
    return manager;
}

// Leaves the back flag alone, so a card lying face down takes the new suit and rank without
// showing them until it is turned.
void PokerCard::SetCard(const Card& card) {
    try {
        cardSuit = card.Suit;
        cardRank = card.Rank;
        CheckImage();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PokerCard.Card");
    }
}

void PokerCard::SetCard(const CardPtr& card) {
    SetCard(card ? *card : Card(CS_BACK, CR_NONE));
}

void PokerCard::SetCardSuit(CardSuit suit) {
    cardSuit = suit;
    CheckImage();
}

void PokerCard::SetCardRank(CardRank rank) {
    cardRank = rank;
    CheckImage();
}

void PokerCard::SetShowBack(bool back) {
    showBack = back;
    CheckImage();
}

void PokerCard::CheckImage() {
    try {
        if (!cardImage) cardImage = GetComponent<platform::Image>();
        PokerCardManager* m = Manager();
        if (!cardImage || !m) return;
        cardImage->sprite = m->GetSprite(showBack, cardSuit, cardRank);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PokerCard.CheckImage");
    }
}

std::string PokerCard::FaceText() const {
    // The tests follow the order in PokerCardManager::GetSprite so that text and picture agree;
    // change both together. The joker comes before the rank because it needs none.
    if (showBack || cardSuit == CS_BACK) return "back";
    if (cardSuit == CS_JOKER) return "Joker";
    if (cardRank == CR_NONE) return "";
    const char* symbol = SuitSymbol(cardSuit);
    if (!symbol || cardRank < CR_MIN || cardRank > CR_MAX) return "back";
    return Card::GetRankName(cardRank) + symbol;
}

void PokerCard::SetCardScale(float scale) {
    cardScale = scale;
    transform().localScale = {scale, scale, 1};
}

void PokerCard::SetRotateDegree(float degree) {
    rotateDegree = degree;
    transform().localEulerAngles.z = degree;
}

void PokerCard::SetFlipDegree(float degree) {
    flipDegree = degree;
    transform().localEulerAngles.y = degree;
}

void PokerCard::CheckValue() {
    SetCardScale(cardScale);
    SetRotateDegree(rotateDegree);
}

void PokerCard::Start() {
    if (!cardImage) cardImage = GetComponent<platform::Image>();
    Manager();
    CheckImage();
    CheckValue();
}

void PokerCard::Show(bool isFace) {
    ClearFlip();
    showBack = !isFace;
    CheckImage();
    SetFlipDegree(0);
    gameObject()->SetActive(true);
}

void PokerCard::Flip(const std::string& debugTitle, bool clearStatus) {
    (void)debugTitle;
    (void)clearStatus;
    if (IsFlipping() || !showBack) return;
    CheckImage();
    gameObject()->SetAsLastSibling();
    // BeginFlip takes this degree as its start, so it must be set first. The target is then 0,
    // reached through 270 as 360.
    SetFlipDegree(180);
    gameObject()->SetActive(true);
    BeginFlip(false);
}

void PokerCard::FlipRight(const std::string& debugTitle, bool clearStatus) {
    BeginFlipWithStatusCheck(debugTitle, clearStatus, true);
}

void PokerCard::FlipLeft(const std::string& debugTitle, bool clearStatus) {
    BeginFlipWithStatusCheck(debugTitle, clearStatus, false);
}

void PokerCard::BeginFlipWithStatusCheck(const std::string& debugTitle, bool clearStatus, bool isFlipRight) {
    (void)debugTitle;
    // Without clearStatus a running flip goes on and this call is dropped; with it the new flip
    // starts from the angle reached so far.
    if (IsFlipping()) {
        if (!clearStatus) return;
        ClearFlip();
    }
    BeginFlip(isFlipRight);
}

void PokerCard::BeginFlip(bool isFlipRight) {
    // Truncates to a half turn, so a card caught between two still gets a multiple of 180 as
    // target: from 200, right gives 360 and left gives 0.
    const float base = std::trunc(flipDegree / 180) * 180;
    minAngle = flipDegree;
    maxAngle = isFlipRight ? base + 180 : base - 180;
    flipTime = 0;
    flipStatus = isFlipRight ? 1 : 2;
}

float PokerCard::FlipDuration() const {
    return 1 / FlipSpeed;
}

void PokerCard::ClearFlip() {
    flipStatus = 0;
    flipTime = 0;
}

void PokerCard::Update() {
    if (!IsFlipping()) return;
    try {
        // The update that brings the time to 1 still has to place the card on its target, so the
        // flip ends one update later and IsFlipping stays true until then.
        if (flipTime >= 1) {
            flipStatus = 0;
            return;
        }
        flipTime += player().DeltaTime() * FlipSpeed;
        const float a = LerpAngle(minAngle, maxAngle, flipTime);
        // Quarter turns decide the swap: going from 0 to 180, 85 is quarter 0 and 95 is quarter 1,
        // so the flag changes there. Landing on 180 enters quarter 2, where a second swap would
        // undo the first. flipDegree must still hold the previous angle here.
        const int32_t edge = static_cast<int32_t>(a) / 90;
        const int32_t oldEdge = static_cast<int32_t>(flipDegree) / 90;
        const bool onTarget = OnAngle(a, maxAngle);
        if (edge != oldEdge && !onTarget) {
            // The flag, not the picture: without card artwork loaded every sprite is blank, and the
            // card must still turn over.
            showBack = !showBack;
            CheckImage();
        }
        SetFlipDegree(a);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PokerCard.Update");
    }
}

void PokerCard::ReadyToRecycle() {
    ClearFlip();
    SetFlipDegree(0);
    SetShowBack(true);
}

void PokerCard::ResetValue() {
    SetCardScale(1);
    SetRotateDegree(0);
    SetFlipDegree(0);
    ClearFlip();
    SetShowBack(false);
}

void PokerCard::InitValueWithCard(const PokerCard& card) {
    SetCardScale(card.cardScale);
    SetRotateDegree(card.rotateDegree);
    SetFlipDegree(card.flipDegree);
    SetShowBack(card.showBack);
}

void PokerCard::CopyFrom(const PokerCard& src, float scaleFactor) {
    // Written directly, because SetShowBack below redraws the image with suit, rank and flag
    // together.
    cardSuit = src.cardSuit;
    cardRank = src.cardRank;
    SetCardScale(src.cardScale * scaleFactor);
    SetRotateDegree(src.rotateDegree);
    SetFlipDegree(src.flipDegree);
    SetShowBack(src.showBack);
    gameObject()->SetActive(src.gameObject()->activeSelf());
    transform().SetPosition(src.transform().position());
}

void PokerCard::SaveOriginalOnce() {
    // Saving again would take a raised card's height as its rest height, and the card would climb
    // further with each raise.
    if (isOriginalSaved) return;
    originalPosition = transform().localPosition;
    isOriginalSaved = true;
}

// Moves to the saved position raised by `raise`; only the height changes.
void PokerCard::StartMove(float raise) {
    if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlayToggle();
    // Stopped first so that two tweens do not drive one position; the rest position was saved
    // before that tween began. Targets are absolute: with rest height 0 and distance 125, a second
    // MoveUp still ends at 125.
    if (m_moveTween.IsActive())
        m_moveTween.Kill();
    else
        SaveOriginalOnce();
    platform::Vector3 to = originalPosition;
    to.y += raise;
    m_moveTween = platform::Tweens::LocalMove(transform(), to, _moveDuration);
    m_moveTween.SetEase(_moveEase);
}

void PokerCard::MoveUp() {
    StartMove(std::fabs(_moveDistance));
    // Set before the event so that listeners read the new direction; the event comes as the move
    // starts, not when it ends.
    isMovingUp = true;
    onMoveUpDown.Invoke(this);
}

void PokerCard::MoveDown() {
    StartMove(0);
    isMovingUp = false;
    onMoveUpDown.Invoke(this);
}

void PokerCard::ToggleMove() {
    if (isMovingUp)
        MoveDown();
    else
        MoveUp();
}

void PokerCard::ResetMove() {
    // The tween goes first, or it could move the card away again. Unlike MoveDown, this jumps back
    // without sound or event.
    if (m_moveTween.IsActive()) m_moveTween.Kill();
    if (isOriginalSaved) transform().localPosition = originalPosition;
    isMovingUp = false;
}

bool PokerCard::IsMoving() const {
    return m_moveTween.IsActive();
}

void PokerCard::OnDrag(DragSwipeEventData data) {
    DragMove(data.DragOffset);
}

void PokerCard::DragMove(platform::Vector2 offset) {
    if (!IsDragAvail) return;
    SaveOriginalOnce();
    // With rest height 0 and distance 125, dragging up by 200 from rest stops at 125 and dragging
    // down by 10 stays at 0. The sideways offset is ignored.
    const float low = originalPosition.y;
    const float high = originalPosition.y + std::fabs(_moveDistance);
    platform::Vector3 p = transform().localPosition;
    p.y = std::clamp(p.y + offset.y, low, high);
    transform().localPosition = p;
}

std::string PokerCard::ToString() const {
    return fmt::format(
        "FlipDegree={0}, RotateDegree={1}, CardScale={2}, FlipDegree={3}, ShowBack={4}, "
        "transform.localPosition={5}, transform.localEulerAngles={6}",
        flipDegree, rotateDegree, cardScale, flipDegree, showBack, transform().localPosition.ToString(),
        transform().localEulerAngles.ToString());
}

void PokerCard::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(cardImage);
    map.RemapInPlace(manager);
    map.RemapInPlace(animMovingCard);
    onMoveUpDown.RemapReferences(map);
}
