#pragma once
// One card on a table screen: shows a face or the back, turns over with a flip run in its own
// per-frame update (no tween per flip), and for the local hand can be raised, lowered and dragged.
// A flip swaps face and back when the card passes edge-on (a multiple of 90 degrees), never on the
// frame that lands on the target.

#include <cstdint>
#include <string>

#include "cards/Card.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

class PokerCardManager;
struct DragSwipeEventData;

class PokerCard : public platform::Cloneable<PokerCard> {
public:
    bool showBack = false;
    CardSuit cardSuit = CS_BACK;
    CardRank cardRank = CR_NONE;
    platform::Image* cardImage = nullptr;  // the image on this object when not set
    PokerCardManager* manager = nullptr;   // looked up in the scene when not set
    float cardScale = 1;
    float rotateDegree = 0;               // about the view axis (local z)
    float flipDegree = 0;                 // about the vertical axis (local y); 0 faces the viewer
    PokerCard* animMovingCard = nullptr;  // the flying card paired with this slot during a deal
    bool IsLocal = false;
    int32_t IndexOnHand = 0;

    // Flip state: 0 idle, 1 flipping right, 2 flipping left.
    int32_t flipStatus = 0;
    float flipTime = 0;   // 0 to 1
    float FlipSpeed = 4;  // flips per second
    float minAngle = 0, maxAngle = 0;

    // Raise and lower.
    float _moveDuration = 0.35f;
    platform::Ease _moveEase = platform::Ease::OutQuad;
    float _moveDistance = 125;
    platform::Vector3 originalPosition;
    bool isOriginalSaved = false;
    bool isMovingUp = false;
    platform::Event<PokerCard*> onMoveUpDown;  // on every raise and lower

    bool IsDragAvail = false;
    float DealCardScale = 0;     // used while dealing when positive
    float RecycleCardScale = 0;  // used while recycling when positive

    // ---- the card shown ----
    Card GetCard() const { return Card(cardSuit, cardRank); }
    void SetCard(const Card& card);
    void SetCard(const CardPtr& card);  // none shows a face-down card
    CardSuit GetCardSuit() const { return cardSuit; }
    void SetCardSuit(CardSuit suit);
    CardRank GetCardRank() const { return cardRank; }
    void SetCardRank(CardRank rank);
    bool ShowBack() const { return showBack; }
    void SetShowBack(bool back);
    // Sets the image's sprite from the manager.
    void CheckImage();
    // What the card shows, as a person reads it: "A♠", "10♥", "Joker", or "back" (also for a value
    // that names no card); empty for a view with no card set.
    std::string FaceText() const;

    // ---- transform ----
    float CardScale() const { return cardScale; }
    void SetCardScale(float scale);
    float RotateDegree() const { return rotateDegree; }
    void SetRotateDegree(float degree);
    float FlipDegree() const { return flipDegree; }
    void SetFlipDegree(float degree);
    // Applies scale and rotation to the transform again.
    void CheckValue();

    // ---- showing and flipping ----
    // Stops any flip, shows the face (or the back), flip degree 0, activates the view.
    void Show(bool isFace);
    // Turns a face-down, idle view face up (180 degrees, flipping left); nothing otherwise.
    void Flip(const std::string& debugTitle, bool clearStatus = false);
    void FlipRight(const std::string& debugTitle, bool clearStatus = false);
    void FlipLeft(const std::string& debugTitle, bool clearStatus = false);
    void BeginFlip(bool isFlipRight);
    void BeginFlipWithStatusCheck(const std::string& debugTitle, bool clearStatus, bool isFlipRight);
    bool IsFlipping() const { return flipStatus != 0; }
    float FlipDuration() const;
    void ClearFlip();
    void ReadyToRecycle();
    void ResetValue();
    // Scale, rotation, flip degree and the face flag of another view.
    void InitValueWithCard(const PokerCard& card);
    // The card, scale x scaleFactor, rotation, flip degree, face flag, active state and world position.
    void CopyFrom(const PokerCard& src, float scaleFactor = 1);

    // ---- raising, lowering, dragging ----
    void MoveUp();
    void MoveDown();
    void ToggleMove();
    void ResetMove();
    bool IsMoving() const;
    void OnDrag(DragSwipeEventData data);
    void DragMove(platform::Vector2 offset);

    virtual std::string ToString() const;

    void Start() override;
    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "PokerCard"; }

private:
    PokerCardManager* Manager();
    void SaveOriginalOnce();
    void StartMove(float raise);

    platform::Tween m_moveTween;
};
