#pragma once
// One row of the rounds table list: the table's name, its entry fee, its rules (prize ratio, the
// tournament's chips, bet range, rounds), a usage gauge, and its play or join-VIP button.

#include <string>

#include "platform/runtime/ListView.h"
#include "rooms/GameTableConfig.h"

namespace platform {
class Button;
class Slider;
class Text;
}  // namespace platform

class RoundsTableComponent
    : public platform::Cloneable<RoundsTableComponent, platform::ListViewItem<GameTableConfig>> {
public:
    platform::Text* RoomNameText = nullptr;
    platform::Text* EntranceFeeText = nullptr;
    platform::Text* RulesText = nullptr;
    platform::Slider* UsageSlider = nullptr;
    platform::Button* PlayButton = nullptr;
    platform::Button* JoinVipButton = nullptr;
    platform::GameObject* VipTag = nullptr;
    GameTableConfig thisItem;

    void SetData(const GameTableConfig& item) override;
    // The "Button" sound, then the shell plays this row's table.
    void Play();
    // The "Button" sound, then the shell opens the VIP shop.
    void JoinVIP();
    // The rules line of a table.
    static std::string RulesOf(const GameTableConfig& item);

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "RoundsTableComponent"; }
};
