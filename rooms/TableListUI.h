#pragma once
// The table list screen over the lobby: the tables of one game kind and table kind, split into
// normal and fast tables by a pair of speed toggles, with a play-now choice among the shown speed
// and a way back to the lobby. The shell fills it (title, chip balance, tables) when it shows it.

#include <string>
#include <vector>

#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "platform/runtime/Component.h"
#include "rooms/GameTableConfig.h"

namespace platform {
class Text;
class Toggle;
}  // namespace platform
class TableListView;

class TableListUI : public platform::Cloneable<TableListUI> {
public:
    TableListView* ListView = nullptr;
    std::vector<GameTableConfig> GameTableConfigItems;  // every listed table, both speeds
    platform::Toggle* SpeedSlow = nullptr;
    platform::Toggle* SpeedFast = nullptr;
    platform::Text* TitleText = nullptr;
    platform::Text* ChipAmountText = nullptr;

    // The title of the table kind (nothing for other kinds) and the balance with digit groups.
    void ShowTitle(GAME_TABLE_TYPE tableType, int64_t chipAmount);
    // The list shows the tables of the speed the fast toggle selects, in list order.
    virtual void RefreshData();
    // The speed toggles' action.
    void OnSwitchSpeed();
    // The "Button" sound; the shell's play-now among the shown tables.
    void PlayNow();
    // The "ClosePop" sound; the screen goes and the lobby comes.
    void BackToLobby();

    // The tables of GameTableConfigItems whose speed is fast exactly when the fast toggle is on.
    std::vector<GameTableConfig> ShownTables() const;
    bool IsFastShown() const;

    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "TableListUI"; }
};
