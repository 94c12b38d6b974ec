/*
 * Shows one contestant on a waiting tile and keeps asking for the picture after failures.
 * ShowPlayer stores the player's data and ShowState puts it on the widgets, with a built-in avatar
 * or through LoadPhoto. Update then drives UpdatePicture, which starts a load not yet made or
 * counts down the back-off. Starting a load and resetting the tile both advance the generation
 * number, so callbacks of a superseded load change nothing.
 */
#include "engine/WaitingPlayer.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "account/VORN_MemberManager.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_Player.h"

namespace {

constexpr platform::Color kTransparentWhite{1, 1, 1, 0};

// Works without a member manager too, by building the sprite from the fallback constant.
platform::Sprite FallbackAvatar() {
    const VORN_MemberManager* members = VORN_MemberManager::Instance();
    return members ? members->DefaultAvatarSprite() : platform::Sprite(VORN_MemberManager::kFallbackAvatar);
}

}  // namespace

platform::Color WaitingPlayer::ShowColor() const {
    // Alpha in whole 1/255 steps, as the tile's colour holds it.
    const float a = static_cast<float>(static_cast<int32_t>(alpha * 255)) / 255;
    // The cast drops the fraction: an alpha of 0.5 gives 127.5, kept as 127, which comes back as
    // about 0.498.
    return {1, 1, 1, a};
}

void WaitingPlayer::Alpha(float value) {
    alpha = value;
    CheckAlpha();
}

void WaitingPlayer::CheckAlpha() {
    if (Picture) Picture->color.a = alpha;
    if (NameText) NameText->color.a = alpha;
}

void WaitingPlayer::ShowPlayer(const std::string&, const VORN_Player* player, bool showState) {
    if (!player) {
        Reset();
        gameObject()->SetActive(false);
        return;
    }
    gameObject()->SetActive(true);
    // The same player shown again keeps the loaded picture, the failure count and the running
    // wait; a different id starts from an empty tile.
    if (player->Id != PlayerId) {
        Reset();
        PlayerId = player->Id;
    }
    PlayerName = player->Nickname;
    UseBuiltInPicture = player->UseBuiltInPicture;
    PlayerPictureIndex = player->PictureIndex;
    PlayerPictureUrl = player->PictureUrl.value_or("");
    if (showState) ShowState();
}

void WaitingPlayer::Reset() {
    PlayerPictureUrl.clear();
    PlayerName.clear();
    PlayerId.clear();
    if (NameText) NameText->text.clear();
    isPictureLoaded = false;
    isLoadingPhoto = false;
    m_photoFailures = 0;
    m_photoRetryWait = 0;
    // A load still under way compares this number with the one it captured, so its late callback
    // cannot mark the cleared tile as loaded.
    ++m_photoGeneration;
    if (Picture) {
        Picture->color = kTransparentWhite;
        Picture->sprite = platform::Sprite();
    }
    if (BgFrame) BgFrame->SetActive(false);
}

void WaitingPlayer::ShowState() {
    if (NameText) NameText->text = PlayerName;
    const platform::Color show = ShowColor();
    if (UseBuiltInPicture) {
        if (Picture) {
            Picture->color = show;
            const VORN_MemberManager* members = VORN_MemberManager::Instance();
            Picture->sprite = members ? members->GetAvatarSprite(PlayerPictureIndex) : FallbackAvatar();
        }
    } else {
        LoadPhoto(show, kTransparentWhite);
    }
    alpha = 1;
    CheckAlpha();
    if (BgFrame) BgFrame->SetActive(true);
}

void WaitingPlayer::LoadPhoto(platform::Color showColor, platform::Color) {
    if (isLoadingPhoto || isPictureLoaded || !Picture || PlayerPictureUrl.empty()) return;
    // A failed picture waits out its back-off before it is asked for again.
    if (m_photoFailures > 0 && m_photoRetryWait > 0) return;
    try {
        if (!PhotoLoader) {
            PhotoLoader = Picture->GetComponent<platform::ImageLoader>();
            if (!PhotoLoader) PhotoLoader = Picture->gameObject()->AddComponent<platform::ImageLoader>();
        }
        // Leaves before the loading flag is set and without counting a failure, so a later frame
        // can simply try again.
        if (!PhotoLoader->isActiveAndEnabled()) return;
        isLoadingPhoto = true;
        const uint32_t generation = ++m_photoGeneration;
        PhotoLoader->url = PlayerPictureUrl;
        PhotoLoader->target = Picture;
        PhotoLoader->errorSprite = FallbackAvatar();
        PhotoLoader->useCache = true;
        // The tile may be destroyed before the load ends, so the callbacks hold it weakly and
        // check it first.
        platform::Weak<WaitingPlayer> self(this);
        PhotoLoader->onLoaded = [self, generation, showColor](const platform::Sprite&) {
            WaitingPlayer* w = self.get();
            if (!w || w->m_photoGeneration != generation) return;
            w->isPictureLoaded = true;
            w->isLoadingPhoto = false;
            w->m_photoFailures = 0;
            w->m_photoRetryWait = 0;
            if (w->Picture) w->Picture->color = showColor;
        };
        PhotoLoader->onError = [self, generation, showColor](const std::string&) {
            WaitingPlayer* w = self.get();
            if (!w || w->m_photoGeneration != generation) return;
            if (w->Picture) w->Picture->color = showColor;
            w->PhotoFailed();
        };
        // A refused start is thrown so that the handler below treats it as a failed load, with the
        // same back-off.
        if (!PhotoLoader->Load()) throw std::logic_error("the image loader is not active");
    } catch (const std::exception& e) {
        PhotoFailed();
        VORN_FormatHelper::LogException(e, "WaitingPlayer-LoadPhoto");
    }
}

// The wait starts at one second and doubles for each earlier failure: the first failure waits 1
// second, the fourth 8, and the seventh reaches 64, which is cut to 60. The loop stops once the
// cap is reached, so a long run of failures cannot overflow the value.
void WaitingPlayer::PhotoFailed() {
    isLoadingPhoto = false;
    ++m_photoFailures;
    float wait = kFirstRetrySeconds;
    for (int32_t i = 1; i < m_photoFailures && wait < kMaxRetrySeconds; ++i) wait *= 2;
    m_photoRetryWait = std::min(wait, kMaxRetrySeconds);
}

void WaitingPlayer::UpdatePicture(float dt) {
    // A flag left set after the loader has stopped would block every later try, so it is brought
    // back in line with the loader here.
    if (isLoadingPhoto && PhotoLoader && !PhotoLoader->IsLoading()) isLoadingPhoto = false;
    if (UseBuiltInPicture || isPictureLoaded || isLoadingPhoto || PlayerPictureUrl.empty()) return;
    if (m_photoFailures == 0) {
        if (Picture && Picture->sprite.empty()) LoadPhoto(ShowColor(), kTransparentWhite);
        return;
    }
    // The wait runs down by frame time and stops at 0: with 0.25 seconds left, a frame of 0.5
    // gives 0 and the load is tried in that same frame.
    m_photoRetryWait = std::max(0.0f, m_photoRetryWait - dt);
    if (m_photoRetryWait <= 0) LoadPhoto(ShowColor(), kTransparentWhite);
}

void WaitingPlayer::Update() {
    try {
        UpdatePicture(player().DeltaTime());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "WaitingPlayer-LoadPhoto");
    }
}

void WaitingPlayer::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(BgFrame);
    map.RemapInPlace(PhotoLoader);
    map.RemapInPlace(Picture);
    map.RemapInPlace(NameText);
}
