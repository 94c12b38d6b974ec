/*
 * Draws one seat's profile: name, chips, state, picture, turn arc, winning stars and a running
 * chip count. ShowPlayer copies a player's fields into the component and ShowState draws the
 * widgets from those fields, so a change to a field shows only after a redraw. Update then
 * advances the arc, the chip count and the photo retries each frame. Photos load asynchronously,
 * and a generation counter lets callbacks of an abandoned load be ignored. One shared opacity is
 * written over all child images and texts, so code that sets a colour ends with CheckAlpha where
 * the opacity must hold.
 */
#include "engine/PlayerProfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "account/VORN_MemberManager.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"
#include "rooms/VORN_Player.h"

namespace {

// An empty string counts as blank, because all_of is true for an empty range. The unsigned char
// parameter matters: isspace is undefined for negative values, which bytes of UTF-8 names can be
// where char is signed.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void SetActive(platform::Component* c, bool active) {
    if (c && c->gameObject()) c->gameObject()->SetActive(active);
}

void SetText(platform::Text* t, const std::string& s) {
    if (t) t->text = s;
}

// "{0:N0}" into the text without a temporary string, so the running count allocates nothing once
// the text has room for its widest value.
void SetGroupedAmount(platform::Text* t, int64_t amount) {
    if (!t) return;
    char digits[32];
    // Negating in unsigned arithmetic also covers the lowest int64_t value, whose magnitude does
    // not fit in int64_t.
    const uint64_t magnitude = amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    const auto end = fmt::format_to_n(digits, sizeof digits, "{}", magnitude).out;
    const size_t n = static_cast<size_t>(end - digits);
    // The widest result is 26 characters (19 digits, 6 commas and a minus sign), so neither buffer
    // can overflow.
    char out[48];
    size_t k = 0;
    if (amount < 0) out[k++] = '-';
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567,
        // n is 7, so commas fall before i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
        if (i && (n - i) % 3 == 0) out[k++] = ',';
        out[k++] = digits[i];
    }
    t->text.assign(out, k);
}

platform::Color ShowColorOf(float alpha) {
    // The clamp keeps the byte within 0 to 255, and the cast truncates: 0.5 gives 127.
    const int a = static_cast<int>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    return platform::Color::FromBytes(255, 255, 255, a);
}

constexpr platform::Color kTransparentWhite{1, 1, 1, 0};

}  // namespace

// ---- binding ----

void PlayerProfile::ShowPlayer(const std::string& debugTitle, const VORN_Player* player, bool showState) {
    // A seat without a player is hidden as well as emptied.
    gameObject()->SetActive(player != nullptr);
    if (!player) {
        Reset();
        return;
    }
    // Only a change of player resets the seat. A refresh of the same player keeps the loaded
    // photo, the arc and any load in progress.
    if (player->Id != PlayerId) {
        Reset();
        PlayerId = player->Id;
    }
    PlayerName = player->Nickname;
    PlayerChipAmount = player->ChipAmount;
    const std::string url = player->PictureUrl.value_or(std::string());
    // A new picture for the same player loads afresh.
    if (player->UseBuiltInPicture != UseBuiltInPicture || url != PlayerPictureUrl) {
        if (PhotoLoader) PhotoLoader->Stop();
        // The loader callbacks compare the generation they captured with this one, so a late
        // result for the old address is dropped.
        ++m_photoGeneration;
        isLoadingPhoto = false;
        isPictureLoaded = false;
        m_photoFailures = 0;
        m_photoRetryWait = 0;
        // The empty sprite is also the signal for UpdatePicture to start the first load.
        if (Picture) Picture->sprite = {};
    }
    UseBuiltInPicture = player->UseBuiltInPicture;
    PlayerPictureIndex = player->PictureIndex;
    PlayerPictureUrl = url;
    // Leaving takes precedence over not playing. For a player who is neither, this method leaves
    // the state as it was.
    if (player->IsLeaving) {
        if (state != PROFILE_STATE::EXIT_NEXT_ROUND) state = PROFILE_STATE::EXIT_NEXT_ROUND;
    } else if (!player->IsPlaying) {
        if (state != PROFILE_STATE::JOIN_NEXT_ROUND) state = PROFILE_STATE::JOIN_NEXT_ROUND;
    }
    if (showState) ShowState(debugTitle);
}

void PlayerProfile::Reset() {
    state = PROFILE_STATE::NONE;
    // With the id cleared, the next player with a non-empty id counts as new in ShowPlayer, even
    // if it is the same one returning.
    PlayerId.clear();
    PlayerName.clear();
    PlayerPictureUrl.clear();
    PlayerAction.clear();
    PlayerStateStr.clear();
    SetText(AmountText, {});
    SetText(StateText, {});
    SetText(ActionText, {});
    SetText(NameText, {});
    if (PhotoLoader) PhotoLoader->Stop();
    ++m_photoGeneration;
    isPictureLoaded = false;
    isLoadingPhoto = false;
    m_photoFailures = 0;
    m_photoRetryWait = 0;
    if (Picture) {
        Picture->color = kTransparentWhite;
        Picture->sprite = {};
    }
    showArc = false;
    StopShowArc();
    ShowRecycleCardLayer(false);
}

// Unlike assigning the field, this redraws the whole seat at once.
void PlayerProfile::State(PROFILE_STATE s) {
    state = s;
    ShowState("State");
}

// ---- drawing ----

std::string PlayerProfile::StateString(PROFILE_STATE s) {
    switch (s) {
        case PROFILE_STATE::BRING_IN_CHIPS:
            return ScriptLocalization::Preparing();
        case PROFILE_STATE::JOIN_NEXT_ROUND:
            return ScriptLocalization::Waiting();
        case PROFILE_STATE::EXIT_NEXT_ROUND:
            return ScriptLocalization::Exiting();
        case PROFILE_STATE::NONE:
            break;
    }
    // The empty string is meaningful: ShowState takes a blank state as the sign to show the chips
    // instead.
    return {};
}

// A player who is bringing in chips or waiting for the next round is drawn half transparent; one
// who is exiting stays fully opaque.
float PlayerProfile::StateAlpha(PROFILE_STATE s) {
    return s == PROFILE_STATE::BRING_IN_CHIPS || s == PROFILE_STATE::JOIN_NEXT_ROUND ? 0.5f : 1.0f;
}

void PlayerProfile::ShowState(const std::string& debugTitle) {
    (void)debugTitle;
    // While a win is being shown the stars belong to their sequences, so a redraw in the middle of
    // the flight must not hide them.
    if (!IsShowWinning) {
        SetActive(Star1, false);
        SetActive(Star2, false);
    }
    PlayerStateStr = StateString(state);
    alpha = StateAlpha(state);
    CheckAlpha();
    // In top/bottom mode the four texts are left to ShowTopText and ShowBottomText, and this
    // redraw must not overwrite them.
    if (!UseTopBottomMode) {
        SetText(NameText, PlayerName);
        SetText(ActionText, PlayerAction);
        // The widgets work in pairs: a non-blank action replaces the name, and a non-blank state
        // replaces the chips.
        const bool actionBlank = IsBlank(PlayerAction);
        SetActive(NameText, actionBlank);
        SetActive(ActionText, !actionBlank);
        SetText(StateText, PlayerStateStr);
        ShowAmountText(PlayerChipAmount);
        const bool stateBlank = IsBlank(PlayerStateStr);
        SetActive(AmountText, stateBlank);
        SetActive(StateText, !stateBlank);
    }
    ShowPicture(ShowColor());
    // Runs after the normal texts so that the kept top and bottom texts win. The last CheckAlpha
    // then evens out the opacity, since the picture and text colours were just rewritten.
    if (IsKeepStateText) KeepStateText();
    CheckAlpha();
}

void PlayerProfile::ShowPicture(platform::Color showColor) {
    if (UseBuiltInPicture) {
        if (!Picture) return;
        Picture->color = showColor;
        const VORN_MemberManager* members = VORN_MemberManager::Instance();
        if (!members) {
            Picture->sprite = platform::Sprite(VORN_MemberManager::kFallbackAvatar);
            return;
        }
        // Only a built-in index picks a built-in avatar: the photo indexes would show this user's
        // own photo on another player's seat.
        Picture->sprite = members->IsBuiltInAvatarIndex(PlayerPictureIndex)
                              ? members->GetAvatarSprite(PlayerPictureIndex)
                              : members->DefaultAvatarSprite();
        return;
    }
    // Returns at once when the photo is already loaded or loading, so calling this on every redraw
    // does not start a second load.
    LoadPhoto(showColor, kTransparentWhite);
}

void PlayerProfile::ShowAmountText(int64_t amount) {
    // During a running count this value lasts only until the next frame's Update writes its own.
    SetGroupedAmount(AmountText, amount);
    CheckAlpha();
}

// A setter despite its name: true starts a full arc, false stops it and clears the flag that
// UpdateArc checks.
void PlayerProfile::IsShowArc(bool show) {
    if (show) {
        ShowArc();
    } else {
        showArc = false;
        StopShowArc();
    }
}

void PlayerProfile::ShowArc() {
    showArc = true;
    if (ArcMask) {
        // Each turn starts from a full arc. The arc and the normal frame replace each other, and
        // StopShowArc swaps them back.
        ArcMask->SetFillAmount(1);
        SetActive(ArcMask, true);
    }
    if (Frame) Frame->SetActive(false);
}

void PlayerProfile::StopShowArc() {
    // showArc is left as it is. After a timeout the hidden mask alone tells UpdateArc and
    // TurnSecondsLeft that the arc has ended.
    SetActive(ArcMask, false);
    if (Frame) Frame->SetActive(true);
}

float PlayerProfile::Arc() const {
    return ArcMask ? ArcMask->fillAmount : 0.0f;
}

void PlayerProfile::Arc(float fraction) {
    // A running arc counts down from the new fraction on the next frame.
    if (ArcMask) ArcMask->SetFillAmount(fraction);
}

std::optional<int32_t> PlayerProfile::TurnSecondsLeft() const {
    if (!showArc || !ArcMask || !ArcMask->gameObject()->activeSelf() || TimeoutSeconds <= 0)
        return std::nullopt;
    // Rounds up, so a started second counts as a whole one. The small subtraction absorbs float
    // error: with a 20 second timeout and half the arc left, a product of 10.000001 still gives 10
    // instead of 11.
    return static_cast<int32_t>(std::ceil(ArcMask->fillAmount * TimeoutSeconds - 1e-4f));
}

// Builds one readable line from the seat, for example "Guest, +500, 12,000 chips, 8 s to act". The
// parts for action, state and time are left out when they are not shown.
std::string PlayerProfile::SeatText() const {
    auto shown = [](const platform::Text* t) {
        return t && t->gameObject()->activeSelf() && !IsBlank(t->text) ? t : nullptr;
    };
    // The name stays first while the action text (a result, a bet) covers it on screen.
    std::string out;
    // The name is taken from the visible widget first, then from the stored player name, and last
    // from the hidden widget's text.
    if (const platform::Text* name = shown(NameText))
        out = name->text;
    else if (!IsBlank(PlayerName))
        out = PlayerName;
    else if (NameText && !IsBlank(NameText->text))
        out = NameText->text;
    if (const platform::Text* action = shown(ActionText)) out += (out.empty() ? "" : ", ") + action->text;
    // The chips are printed even while the state text covers them on screen.
    const std::string chips = AmountText && !IsBlank(AmountText->text)
                                  ? AmountText->text
                                  : GameUtils::FormatGrouped(PlayerChipAmount);
    out += ", " + chips + " chips";
    if (const platform::Text* st = shown(StateText)) out += ", " + st->text;
    if (const auto left = TurnSecondsLeft()) out += fmt::format(", {} s to act", *left);
    return out;
}

// ---- winning ----

void PlayerProfile::ShowWinning(const SequenceFactory& createSequence, int64_t netWinAmount,
                                float elapsedSeconds, bool ignoreAmount) {
    bool isNegative = false;
    // isNegative only satisfies the call; the colour is chosen from the amount itself in the other
    // overload.
    const std::string text = GameUtils::GetNetWinAmountString(netWinAmount, isNegative, 2, ignoreAmount);
    ShowWinning(createSequence, netWinAmount, text, elapsedSeconds);
}

void PlayerProfile::ShowWinning(const SequenceFactory& createSequence, int64_t netAmount,
                                const std::string& wonLostString, float elapsedSeconds) {
    // Killing the running stars resets them, so the flag is set after.
    star1Sequence.Kill();
    star2Sequence.Kill();
    IsShowWinning = true;
    // A loss is green, a draw white and a win yellow. Only a win goes on to launch the stars.
    if (netAmount < 0) {
        ShowAction(true, wonLostString, platform::Color::green());
        return;
    }
    if (netAmount == 0) {
        ShowAction(true, wonLostString, platform::Color::white());
        return;
    }
    ShowAction(true, wonLostString, platform::Color::yellow());
    // The two stars fly the same distance in opposite directions along x.
    star1Sequence = FlyStar(createSequence, Star1, Star1Position, -kStarMoveDistance, elapsedSeconds);
    star2Sequence = FlyStar(createSequence, Star2, Star2Position, kStarMoveDistance, elapsedSeconds);
}

platform::Sequence PlayerProfile::FlyStar(const SequenceFactory& createSequence, platform::Image* star,
                                          platform::Vector3 position, float dx, float elapsedSeconds) {
    if (!star) return {};
    // Flights start from the saved position, unit scale and no rotation, whatever the previous one
    // left behind.
    ResetStar(star, position);
    star->gameObject()->SetActive(true);
    platform::RectTransform& t = star->transform();
    platform::Sequence seq = createSequence ? createSequence() : platform::Tweens::NewSequence();
    // A factory that is missing or returns an empty sequence falls back to a plain one, which the
    // table then does not track.
    if (!seq) seq = platform::Tweens::NewSequence();
    // The move takes 1.5 seconds and the growth to 1.5 times the size takes 1.8, so the whole
    // sequence lasts 1.8 seconds. The two rotations follow each other, from 0 to 0.75 and from
    // 0.75 to 1.5 seconds.
    seq.Append(platform::Tweens::LocalMove(t, {position.x + dx, position.y, position.z}, 1.5f))
        .Insert(0, platform::Tweens::Scale(t, 1.5f, 1.8f))
        .Insert(0, platform::Tweens::LocalRotate(t, {0, 0, 180}, 0.75f, platform::RotateMode::Literal))
        .Insert(0.75f, platform::Tweens::LocalRotate(t, {0, 0, 270}, 0.75f, platform::RotateMode::Literal));
    // The sequence may outlive the seat or the star, so the callback holds weak references and
    // checks both.
    platform::Weak<PlayerProfile> self(this);
    platform::Weak<platform::Image> weakStar(star);
    auto done = [self, weakStar, position] {
        if (PlayerProfile* p = self.get()) {
            if (platform::Image* s = weakStar.get()) p->ResetStar(s, position);
            p->IsShowWinning = false;
        }
    };
    // Finishing and being killed share one handler, so the star is put away either way. It only
    // writes fixed values, so running it twice changes nothing more.
    seq.OnComplete(done).OnKill(done);
    // Enters the flight part way through when the win began earlier.
    if (elapsedSeconds > 0) seq.Goto(elapsedSeconds, true);
    return seq;
}

// Undoes everything FlyStar animates: visibility, position, scale and rotation.
void PlayerProfile::ResetStar(platform::Image* star, platform::Vector3 position) {
    if (!star) return;
    star->gameObject()->SetActive(false);
    platform::RectTransform& t = star->transform();
    t.localPosition = position;
    t.localScale = platform::Vector3::one();
    t.localEulerAngles = {};
}

void PlayerProfile::ShowNetWinString(int64_t netWinAmount) {
    bool isNegative = false;
    const std::string text = GameUtils::GetNetWinAmountString(netWinAmount, isNegative, 2, false);
    // Same colours as ShowWinning, but without stars and without touching IsShowWinning.
    const platform::Color color = netWinAmount < 0    ? platform::Color::green()
                                  : netWinAmount == 0 ? platform::Color::white()
                                                      : platform::Color::yellow();
    ShowAction(true, text, color);
}

void PlayerProfile::StopShowWinning() {
    // Completing a running flight fires its done handler, which hides the star and clears
    // IsShowWinning. After that the name takes the place of the result text.
    star1Sequence.Complete();
    star2Sequence.Complete();
    ShowAction(false, {});
}

void PlayerProfile::ShowRunningAmount(int64_t stAmount, int64_t edAmount, float elapsedSeconds) {
    runningStAmount = stAmount;
    runningEdAmount = edAmount;
    // A positive value starts the count part way through; a negative one is treated as zero.
    elapsedRunningAmountTime = std::max(0.0f, elapsedSeconds);
    showRunningAmount = true;
    // Room for the widest value, so the count itself allocates nothing.
    if (AmountText) AmountText->text.reserve(32);
    ShowAmountText(stAmount);
}

// ---- texts ----

void PlayerProfile::ShowAction(bool isShow, const std::string& text, std::optional<platform::Color> color) {
    // The action and the name are swapped, so one hides the other. PlayerAction is not updated
    // here, so outside top/bottom mode the next ShowState replaces this text with PlayerAction.
    SetActive(ActionText, isShow);
    if (isShow && ActionText) {
        ActionText->text = text;
        ActionText->color = color.value_or(platform::Color::white());
    }
    SetActive(NameText, !isShow);
    CheckAlpha();
}

void PlayerProfile::ShowTopText(const std::string& text, std::optional<platform::Color> color) {
    // Remembered so that KeepStateText can write it again after a redraw.
    topText = text;
    ShowAction(true, text, color);
}

void PlayerProfile::ShowBottomText(const std::string& text, std::optional<platform::Color> color) {
    bottomText = text;
    if (StateText) {
        StateText->text = text;
        StateText->color = color.value_or(platform::Color::white());
    }
    SetActive(StateText, true);
    // The bottom text takes the place of the chip amount.
    SetActive(AmountText, false);
    CheckAlpha();
}

void PlayerProfile::KeepStateText() {
    // Restores the remembered texts in white; the colours given to ShowTopText and ShowBottomText
    // are not kept.
    ShowAction(true, topText, platform::Color::white());
    if (StateText) {
        StateText->text = bottomText;
        StateText->color = platform::Color::white();
    }
    SetActive(StateText, true);
    SetActive(AmountText, false);
    CheckAlpha();
}

void PlayerProfile::ShowRecycleCardLayer(bool isShow) {
    if (RecycleCardLayer) RecycleCardLayer->SetActive(isShow);
}

void PlayerProfile::NewGame() {
    ShowRecycleCardLayer(false);
}

void PlayerProfile::RecycleCards() {
    ShowRecycleCardLayer(false);
}

// ---- opacity ----

void PlayerProfile::Alpha(float a) {
    // Lasts until the next ShowState, which derives the opacity from the state again.
    alpha = a;
    CheckAlpha();
}

void PlayerProfile::CheckAlpha() {
    CheckImageAlpha();
    CheckTextAlpha();
}

void PlayerProfile::CheckImageAlpha() {
    // The opacity replaces each image's own alpha instead of multiplying it, so an alpha set
    // through a colour does not survive this call.
    for (platform::Image* image : gameObject()->GetComponentsInChildren<platform::Image>(true))
        image->color.a = alpha;
}

void PlayerProfile::CheckTextAlpha() {
    for (platform::Text* text : gameObject()->GetComponentsInChildren<platform::Text>(true))
        text->color.a = alpha;
}

platform::Color PlayerProfile::ShowColor() const {
    return ShowColorOf(alpha);
}

// ---- picture ----

platform::ImageLoader* PlayerProfile::Loader() {
    // Looked up on first use and then cached: an existing loader on the picture is preferred,
    // otherwise one is added.
    if (!PhotoLoader && Picture) {
        PhotoLoader = Picture->GetComponent<platform::ImageLoader>();
        if (!PhotoLoader) PhotoLoader = Picture->gameObject()->AddComponent<platform::ImageLoader>();
    }
    return PhotoLoader;
}

void PlayerProfile::LoadPhoto(platform::Color showColor, platform::Color hideColor) {
    (void)hideColor;
    if (isLoadingPhoto || isPictureLoaded || !Picture) return;
    const VORN_MemberManager* members = VORN_MemberManager::Instance();
    const platform::Sprite fallback =
        members ? members->DefaultAvatarSprite() : platform::Sprite(VORN_MemberManager::kFallbackAvatar);
    // No address: the default avatar, and nothing to ask the loader for.
    if (PlayerPictureUrl.empty()) {
        Picture->sprite = fallback;
        Picture->color = showColor;
        return;
    }
    // A failed picture waits out its back-off before it is asked for again.
    if (m_photoFailures > 0 && m_photoRetryWait > 0) return;
    try {
        platform::ImageLoader* loader = Loader();
        // Thrown so that the catch below treats it like any other failed load, with the default
        // avatar and a retry delay.
        if (!loader) throw std::logic_error("no image loader");
        // A hidden seat loads when it is shown again (the per-frame retry).
        if (!loader->isActiveAndEnabled()) return;
        // The flag and the generation are set before Load, so a callback that runs inside that
        // call already finds them current.
        isLoadingPhoto = true;
        const uint32_t generation = ++m_photoGeneration;
        loader->url = PlayerPictureUrl;
        loader->target = Picture;
        loader->errorSprite = fallback;
        loader->useCache = true;
        platform::Weak<PlayerProfile> self(this);
        loader->onLoaded = [self, generation, showColor](const platform::Sprite&) {
            PlayerProfile* p = self.get();
            // The seat may be gone, or may have moved on to another picture since the request; in
            // both cases the result must not touch it.
            if (!p || p->m_photoGeneration != generation) return;
            p->isPictureLoaded = true;
            p->isLoadingPhoto = false;
            p->m_photoFailures = 0;
            p->m_photoRetryWait = 0;
            if (p->Picture) p->Picture->color = showColor;
        };
        loader->onError = [self, generation, showColor](const std::string&) {
            PlayerProfile* p = self.get();
            if (!p || p->m_photoGeneration != generation) return;
            // The loader shows the default avatar meanwhile.
            if (p->Picture) p->Picture->color = showColor;
            p->PhotoFailed();
        };
        if (!loader->Load()) throw std::logic_error("the image loader is not active");
    } catch (const std::exception& e) {
        isLoadingPhoto = false;
        // The seat shows the default avatar while it waits. As the sprite is no longer empty, the
        // retry depends on the failure count in UpdatePicture.
        Picture->sprite = fallback;
        PhotoFailed();
        VORN_FormatHelper::LogException(e, "ShowState");
    }
}

void PlayerProfile::PhotoFailed() {
    isLoadingPhoto = false;
    ++m_photoFailures;
    // 1, 2, 4 ... seconds, at most kMaxRetrySeconds.
    float wait = kFirstRetrySeconds;
    // The first failure waits the base time and each further one doubles it, so the third passes
    // through the loop twice and waits four times the base. Stopping at the maximum also keeps the
    // loop short after many failures.
    for (int32_t i = 1; i < m_photoFailures && wait < kMaxRetrySeconds; ++i) wait *= 2;
    m_photoRetryWait = std::min(wait, kMaxRetrySeconds);
}

// ---- lifecycle ----

void PlayerProfile::Awake() {
    // The resting positions must be saved before any flight moves the stars, because FlyStar
    // starts from them and ResetStar returns to them.
    if (Star1) Star1Position = Star1->transform().localPosition;
    if (Star2) Star2Position = Star2->transform().localPosition;
    alpha = 1;
}

void PlayerProfile::Update() {
    const float dt = player().DeltaTime();
    // The picture has its own try block, so an error in the arc or the chip count does not stop
    // photo retries.
    try {
        UpdateArc(dt);
        UpdateRunningAmount(dt);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayerProfile-Update");
    }
    try {
        UpdatePicture(dt);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayerProfile-LoadPhoto");
    }
}

void PlayerProfile::UpdateArc(float dt) {
    if (!showArc || !ArcMask || !ArcMask->gameObject()->activeSelf()) return;
    // Checked before the division below; without a positive timeout there is nothing to count
    // down.
    if (TimeoutSeconds <= 0) {
        StopShowArc();
        return;
    }
    // The fill is the fraction of time left: with a 20 second timeout, a 0.05 second frame removes
    // 0.0025.
    const float left = ArcMask->fillAmount - dt / TimeoutSeconds;
    ArcMask->SetFillAmount(left);
    if (left <= 0) StopShowArc();
}

void PlayerProfile::UpdateRunningAmount(float dt) {
    if (!showRunningAmount) return;
    elapsedRunningAmountTime += dt;
    // The last step writes the exact end amount, since the float interpolation cannot hold every
    // integer above 16,777,216. Testing this first also avoids dividing by a zero duration.
    if (elapsedRunningAmountTime >= RunningAmountSeconds) {
        showRunningAmount = false;
        SetGroupedAmount(AmountText, runningEdAmount);
        return;
    }
    // Linear in time: from 1,000 to 3,000, half the duration gives 2,000. The fraction is cut off
    // by the cast below.
    const float v =
        platform::math::Lerp(static_cast<float>(runningStAmount), static_cast<float>(runningEdAmount),
                             elapsedRunningAmountTime / RunningAmountSeconds);
    // The text keeps its opacity; only the digits change each frame.
    SetGroupedAmount(AmountText, static_cast<int64_t>(v));
}

void PlayerProfile::UpdatePicture(float dt) {
    // A load ended without completion (the loader was stopped or hidden) is no longer running.
    if (isLoadingPhoto && PhotoLoader && !PhotoLoader->IsLoading()) isLoadingPhoto = false;
    if (UseBuiltInPicture || isPictureLoaded || isLoadingPhoto || PlayerPictureUrl.empty()) return;
    // Without a failure only an empty picture starts a load, which is how ShowPlayer leaves it
    // after a change of address.
    if (m_photoFailures == 0) {
        if (Picture && Picture->sprite.empty()) LoadPhoto(ShowColor(), kTransparentWhite);
        return;
    }
    // The wait runs down only while no load is running, because of the return above. LoadPhoto
    // checks it too, so a redraw cannot skip the delay.
    m_photoRetryWait = std::max(0.0f, m_photoRetryWait - dt);
    if (m_photoRetryWait <= 0) LoadPhoto(ShowColor(), kTransparentWhite);
}

void PlayerProfile::OnDestroy() {
    // The sequences drive the stars' transforms, so they must not run on after the seat is
    // destroyed.
    star1Sequence.Kill();
    star2Sequence.Kill();
}

void PlayerProfile::RemapReferences(const platform::CloneMap& map) {
    // Points the clone at its own widgets. A new widget pointer in the class needs a line here
    // too, or a clone would go on drawing into the original's widget.
    map.RemapInPlace(PhotoLoader);
    map.RemapInPlace(Picture);
    map.RemapInPlace(ActionText);
    map.RemapInPlace(NameText);
    map.RemapInPlace(StateText);
    map.RemapInPlace(AmountText);
    map.RemapInPlace(YellowFrame);
    map.RemapInPlace(GoldFrame);
    map.RemapInPlace(Star1);
    map.RemapInPlace(Star2);
    map.RemapInPlace(ArcMask);
    map.RemapInPlace(Frame);
    map.RemapInPlace(RecycleCardLayer);
    // A clone's sequences belong to the original.
    star1Sequence = {};
    star2Sequence = {};
}
