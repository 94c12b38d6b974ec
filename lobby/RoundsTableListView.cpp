/*
 * Replaces the rows wholesale: the old ones are cleared, then each item is added in order.
 */
#include "lobby/RoundsTableListView.h"

void RoundsTableListView::RefreshData(const std::vector<GameTableConfig>& items) {
    BeginUpdate();
    Clear();
    for (const GameTableConfig& item : items) Add(item);
    EndUpdate();
}
