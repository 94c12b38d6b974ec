#pragma once
// The scrolling list of a table list screen: one TableComponent row per table.

#include <string>
#include <vector>

#include "platform/runtime/ListView.h"
#include "platform/runtime/Math.h"
#include "rooms/GameTableConfig.h"
#include "rooms/TableComponent.h"

class TableListView
    : public platform::Cloneable<TableListView, platform::ListViewCustom<TableComponent, GameTableConfig>> {
public:
    // The rows' background colours, by the table's running number (none: the rows keep theirs).
    std::vector<platform::Color> BackgroundColors;

    // The list's content becomes `items`, redrawn once.
    void RefreshData(const std::vector<GameTableConfig>& items);

    std::string TypeName() const override { return "TableListView"; }
};
