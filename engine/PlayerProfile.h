#pragma once
// The avatar of one seat on a table screen: picture, name, table chips and state text, an action
// text shown in place of the name, the turn timer as a shrinking arc, two stars that fly out on a
// win, a running count of the chips after a settlement, and a layer marking a player who has put
// its cards away. The table game binds it to the seat's player record and drives it; the widget
// only draws, animates and loads the picture.
//
// Picture: a built-in avatar by index (an index that is not a built-in one shows the default
// avatar, so a peer can never make a seat show this user's own photo), or the record's address
// through the image loader, which checks it. A seat without an address shows the default avatar
// and asks for nothing. A failed load shows the default avatar and is tried again after a delay
// that doubles with each failure, from kFirstRetrySeconds up to kMaxRetrySeconds.
//
// Per-frame work (arc, running count, the retry's clock) allocates nothing once the widget is at
// rest.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Tween.h"

namespace platform {
class ImageLoader;
}  // namespace platform

class VORN_Player;

enum class PROFILE_STATE : int32_t { NONE = 0, BRING_IN_CHIPS = 1, JOIN_NEXT_ROUND = 2, EXIT_NEXT_ROUND = 3 };

class PlayerProfile : public platform::Cloneable<PlayerProfile> {
public:
    // Makes a new tween sequence, registered with the table so that a new round can kill it.
    using SequenceFactory = std::function<platform::Sequence()>;

    static constexpr float RunningAmountSeconds = 2.0f;
    static constexpr float kStarMoveDistance = 210.0f;
    static constexpr float kFirstRetrySeconds = 1.0f;
    static constexpr float kMaxRetrySeconds = 60.0f;

    // ---- bound player ----
    std::string PlayerName;
    std::string PlayerId;
    std::string PlayerAction;
    int64_t PlayerChipAmount = 0;
    std::string PlayerStateStr;
    int32_t PlayerPictureIndex = 0;
    std::string PlayerPictureUrl;
    bool UseBuiltInPicture = false;
    float alpha = 1;
    PROFILE_STATE state = PROFILE_STATE::NONE;
    bool isPictureLoaded = false;
    // The name, action, chip and state texts are driven from outside.
    bool UseTopBottomMode = false;
    // The image loader of the picture; when the scene gives none, one is added to the picture's object.
    platform::ImageLoader* PhotoLoader = nullptr;
    // Redraws the top and bottom texts on every state redraw.
    bool IsKeepStateText = false;
    bool isLoadingPhoto = false;
    bool IsShowWinning = false;
    platform::Vector3 Star1Position;
    platform::Vector3 Star2Position;
    platform::Sequence star1Sequence;
    platform::Sequence star2Sequence;
    std::string topText;
    std::string bottomText;
    bool showArc = false;

    // ---- screen objects (scene data) ----
    platform::Image* Picture = nullptr;
    platform::Text* ActionText = nullptr;
    platform::Text* NameText = nullptr;
    platform::Text* StateText = nullptr;
    platform::Text* AmountText = nullptr;
    platform::Image* YellowFrame = nullptr;
    platform::Image* GoldFrame = nullptr;
    platform::Image* Star1 = nullptr;
    platform::Image* Star2 = nullptr;
    // A filled image; its fill amount is the part of the turn left (1 to 0).
    platform::Image* ArcMask = nullptr;
    platform::GameObject* Frame = nullptr;
    platform::GameObject* RecycleCardLayer = nullptr;

    // Length of the current turn timer; the table game sets it.
    float TimeoutSeconds = 0;

    bool showRunningAmount = false;
    float elapsedRunningAmountTime = 0;
    int64_t runningStAmount = 0;
    int64_t runningEdAmount = 0;

    // ---- binding ----
    // Shows the widget bound to the player, or hides and resets it without one.
    void ShowPlayer(const std::string& debugTitle, const VORN_Player* player, bool showState);
    void Reset();
    PROFILE_STATE State() const { return state; }
    void State(PROFILE_STATE s);

    // ---- drawing ----
    void ShowState(const std::string& debugTitle);
    void ShowAmountText(int64_t amount);
    bool IsShowArc() const { return showArc; }
    void IsShowArc(bool show);
    void ShowArc();
    void StopShowArc();
    // The part of the turn left, 0 to 1 (0 without an arc image).
    float Arc() const;
    // Resumes a running turn: 1 - elapsed / time-out.
    void Arc(float fraction);

    void ShowWinning(const SequenceFactory& createSequence, int64_t netWinAmount, float elapsedSeconds,
                     bool ignoreAmount);
    void ShowWinning(const SequenceFactory& createSequence, int64_t netAmount,
                     const std::string& wonLostString, float elapsedSeconds);
    void ShowNetWinString(int64_t netWinAmount);
    void StopShowWinning();
    // Shows st at once, then counts to ed over RunningAmountSeconds, starting elapsedSeconds in.
    void ShowRunningAmount(int64_t stAmount, int64_t edAmount, float elapsedSeconds);

    void ShowAction(bool isShow, const std::string& text,
                    std::optional<platform::Color> color = std::nullopt);
    void ShowTopText(const std::string& text, std::optional<platform::Color> color = std::nullopt);
    void ShowBottomText(const std::string& text, std::optional<platform::Color> color = std::nullopt);
    void KeepStateText();
    void ShowRecycleCardLayer(bool isShow);
    void NewGame();
    void RecycleCards();

    float Alpha() const { return alpha; }
    void Alpha(float a);
    void CheckAlpha();

    // ---- picture ----
    void LoadPhoto(platform::Color showColor, platform::Color hideColor);
    // Failed loads since the picture was bound, and the seconds until the next try.
    int32_t PhotoFailures() const { return m_photoFailures; }
    float PhotoRetryWait() const { return m_photoRetryWait; }

    // The seat as one line of text: name (or the action text shown in its place), chips, the state
    // text when shown, and the whole seconds left of a running turn: `Alice, 12,345 chips, 7 s to act`.
    std::string SeatText() const;
    // Whole seconds left of the running turn timer; none while no timer runs.
    std::optional<int32_t> TurnSecondsLeft() const;

    // The state text and opacity of a state.
    static std::string StateString(PROFILE_STATE s);
    static float StateAlpha(PROFILE_STATE s);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "PlayerProfile"; }

private:
    void CheckImageAlpha();
    void CheckTextAlpha();
    void ShowPicture(platform::Color showColor);
    void PhotoFailed();
    void ResetStar(platform::Image* star, platform::Vector3 position);
    platform::Sequence FlyStar(const SequenceFactory& createSequence, platform::Image* star,
                               platform::Vector3 position, float dx, float elapsedSeconds);
    void UpdateArc(float dt);
    void UpdateRunningAmount(float dt);
    void UpdatePicture(float dt);
    platform::Color ShowColor() const;
    platform::ImageLoader* Loader();

    int32_t m_photoFailures = 0;
    float m_photoRetryWait = 0;
    // Each load carries the generation it started in; a completion of an older one is ignored.
    uint32_t m_photoGeneration = 0;
};
