#pragma once
// The button on an empty seat. Its status, set by the table game as it redraws its seats, decides
// whether it shows and whether it can be pressed; pressing plays its own sound and asks the table
// game to seat the user there (seat lock, bring-in dialog, sit-down request).

#include <cstdint>
#include <string>

#include "platform/runtime/Audio.h"
#include "platform/runtime/Component.h"

namespace platform {
class Button;
class Text;
}  // namespace platform
class GameServerBase;

enum class SitDownStatus : int32_t {
    NONE = 0,
    SHOW_ALLOW_SITDOWN = 1,
    SHOW_DISALLOW_SITDOWN = 2,
    HIDE = 3,
};

class SitDownButton : public platform::Cloneable<SitDownButton> {
public:
    GameServerBase* GameServer = nullptr;
    platform::Button* Button = nullptr;
    platform::Text* Text = nullptr;
    platform::AudioClipPtr Sound;
    int32_t SeatNo = 0;  // 1-based
    SitDownStatus m_Status = SitDownStatus::NONE;

    SitDownStatus Status() const { return m_Status; }
    void SetStatus(SitDownStatus status);
    bool ShowButton() const;
    // Shown and clickable with its text for SHOW_ALLOW_SITDOWN; shown, not clickable and without
    // its text for SHOW_DISALLOW_SITDOWN; hidden otherwise.
    void Refresh();
    void OnSitDown();

    void Start() override { Refresh(); }
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "SitDownButton"; }
};
