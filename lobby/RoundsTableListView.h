#pragma once
// The scrolling list of the rounds tables: one RoundsTableComponent row per table.

#include <string>
#include <vector>

#include "lobby/RoundsTableComponent.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Math.h"
#include "rooms/GameTableConfig.h"

class RoundsTableListView
    : public platform::Cloneable<RoundsTableListView,
                                 platform::ListViewCustom<RoundsTableComponent, GameTableConfig>> {
public:
    // The rows' background colours, by the table's running number (none: the rows keep theirs).
    std::vector<platform::Color> BackgroundColors;
    // The list's content becomes `items`, redrawn once.
    void RefreshData(const std::vector<GameTableConfig>& items);
    std::string TypeName() const override { return "RoundsTableListView"; }
};
