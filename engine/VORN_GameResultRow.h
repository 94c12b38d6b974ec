#pragma once
// One row of the tournament's result popup: picture, nickname, remaining table chips and prize.
// The rank label is the row's own screen text.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/Component.h"

namespace platform {
class Image;
class Text;
}  // namespace platform
class VORN_Player;

class VORN_GameResultRow : public platform::Cloneable<VORN_GameResultRow> {
public:
    std::shared_ptr<VORN_Player> Player;
    platform::Text* RankText = nullptr;
    platform::Image* PhotoImage = nullptr;
    platform::Text* NameText = nullptr;
    platform::Text* GameResultText = nullptr;
    platform::Text* WonChipsText = nullptr;
    platform::Text* WonScoreText = nullptr;

    std::string PlayerName() const;
    int64_t RemainingChips() const;
    int64_t WonChips() const;
    int64_t WonScore() const { return WonChips(); }

    // Shown exactly when a player is given.
    void ShowRow(const std::shared_ptr<VORN_Player>& player);

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_GameResultRow"; }
};
