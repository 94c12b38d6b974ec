#pragma once
// One row of a table list: the table's name, its bet and bring-in ranges, a usage gauge, and either
// its play button or, for a VIP-only table the user may not enter, the button to the VIP shop.

#include <string>

#include "platform/runtime/ListView.h"
#include "rooms/GameTableConfig.h"

namespace platform {
class Button;
class Slider;
class Text;
}  // namespace platform

class TableComponent : public platform::Cloneable<TableComponent, platform::ListViewItem<GameTableConfig>> {
public:
    platform::Text* RoomNameText = nullptr;
    platform::Text* BetRangeText = nullptr;
    platform::Text* BringInRangeText = nullptr;
    platform::Slider* UsageSlider = nullptr;
    platform::Button* PlayButton = nullptr;
    platform::Button* JoinVipButton = nullptr;
    platform::GameObject* VipTag = nullptr;
    GameTableConfig thisItem;

    // Shows the table; the row object is named after the table's name. A row of a list with
    // background colours takes colour No modulo their count.
    void SetData(const GameTableConfig& item) override;
    // The "Button" sound, then the shell plays this row's table.
    void Play();
    // The "Button" sound, then the shell opens the VIP shop.
    void JoinVIP();

    // "{min} ~ {max}", each with its chip unit.
    static std::string RangeText(int64_t min, int64_t max);

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "TableComponent"; }
};
