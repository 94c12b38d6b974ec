#pragma once
// One waiting tile of a rounds table: the name and picture of the contestant who holds that seat
// while contestants are matched. A picture that fails to load is asked for again only after a
// back-off that doubles with each failure, as the seat avatars do.

#include <cstdint>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace platform {
class GameObject;
class Image;
class ImageLoader;
class Text;
}  // namespace platform
class VORN_Player;

class WaitingPlayer : public platform::Cloneable<WaitingPlayer> {
public:
    static constexpr float kFirstRetrySeconds = 1.0f;
    static constexpr float kMaxRetrySeconds = 60.0f;

    std::string PlayerName;
    std::string PlayerId;
    int32_t PlayerPictureIndex = 0;
    std::string PlayerPictureUrl;
    bool UseBuiltInPicture = false;
    platform::GameObject* BgFrame = nullptr;
    float alpha = 1;
    bool isPictureLoaded = false;
    platform::ImageLoader* PhotoLoader = nullptr;
    bool isLoadingPhoto = false;
    platform::Image* Picture = nullptr;
    platform::Text* NameText = nullptr;

    float Alpha() const { return alpha; }
    void Alpha(float value);
    void CheckAlpha();

    // Shown exactly when a player is given; a different player resets the tile first.
    void ShowPlayer(const std::string& debugTitle, const VORN_Player* player, bool showState);
    void Reset();
    void ShowState();
    void LoadPhoto(platform::Color showColor, platform::Color hideColor);

    // Failed loads since the picture was bound, and the seconds until the next try.
    int32_t PhotoFailures() const { return m_photoFailures; }
    float PhotoRetryWait() const { return m_photoRetryWait; }

    void Update() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "WaitingPlayer"; }

private:
    platform::Color ShowColor() const;
    void PhotoFailed();
    void UpdatePicture(float dt);

    int32_t m_photoFailures = 0;
    float m_photoRetryWait = 0;
    uint32_t m_photoGeneration = 0;
};
