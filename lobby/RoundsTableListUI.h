#pragma once
// The table list of rounds tables: the tables of the chosen speed in their own row form.

#include <string>

#include "rooms/TableListUI.h"

class RoundsTableListView;

class RoundsTableListUI : public platform::Cloneable<RoundsTableListUI, TableListUI> {
public:
    RoundsTableListView* RoundsListView = nullptr;

    void RefreshData() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "RoundsTableListUI"; }
};
