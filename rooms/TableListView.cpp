/*
 * Replaces the rows inside one update, in the order given.
 */
#include "rooms/TableListView.h"

void TableListView::RefreshData(const std::vector<GameTableConfig>& items) {
    BeginUpdate();
    Clear();
    for (const GameTableConfig& item : items) Add(item);
    EndUpdate();
}
