/*
 * Hands the tables picked by the base list to the rounds list view, when one is set.
 */
#include "lobby/RoundsTableListUI.h"

#include "lobby/RoundsTableListView.h"

void RoundsTableListUI::RefreshData() {
    if (RoundsListView) RoundsListView->RefreshData(ShownTables());
}

void RoundsTableListUI::RemapReferences(const platform::CloneMap& map) {
    TableListUI::RemapReferences(map);
    map.RemapInPlace(RoundsListView);
}
