#pragma once
// The widget package's custom list view: a scrolling list whose rows are copies of one row template,
// each row a component that shows one item. The list keeps its items (DataSource) and its rows; a
// change of the items redraws the rows, reusing those made before (the ones not needed are hidden).
// Changes between BeginUpdate and EndUpdate redraw once, at EndUpdate.
//
//     class FruitRow : public platform::Cloneable<FruitRow, platform::ListViewItem<Fruit>> {
//         void SetData(const Fruit& f) override { ... }
//     };
//     using FruitList = platform::ListViewCustom<FruitRow, Fruit>;
//
// The rows are made under `Container` (the scroll view's content when not set). Main thread only.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace platform {

class ListViewBase;

// What every row has: its list and the index of the item it shows (-1 when hidden).
class ListViewItemBase : public Component {
public:
    ListViewBase* Owner = nullptr;
    int Index = -1;
};

template <class TItem>
class ListViewItem : public ListViewItemBase {
public:
    virtual void SetData(const TItem& item) { (void)item; }
};

class ListViewBase : public Component {
public:
    ListViewBase() = default;
    // A copy has the settings, not the rows of the original.
    ListViewBase(const ListViewBase& o) : Component(o), DefaultItem(o.DefaultItem), Container(o.Container) {}

    // A row object (usually a template) that each row copies; its root must carry the row component.
    const GameObject* DefaultItem = nullptr;
    // Where the rows go; null: the scroll view's content on this object, else this object.
    GameObject* Container = nullptr;

    // Redraws are held until the matching EndUpdate (updates nest).
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();
    bool IsUpdating() const { return m_updates > 0; }

    // The items' count, the rows in use, and all rows made so far.
    virtual size_t ItemCount() const = 0;
    const std::vector<ListViewItemBase*>& Rows() const { return m_rows; }
    // The parent of the rows.
    GameObject* RowParent() const;

    void RemapReferences(const CloneMap& map) override;
    std::string TypeName() const override { return "ListView"; }

protected:
    // Shows the first ItemCount rows (making the missing ones from DefaultItem) and hides the rest;
    // each shown row gets its item through Fill.
    void Redraw();
    void Changed() {
        if (m_updates == 0) Redraw();
    }
    virtual bool Fill(ListViewItemBase& row, size_t index) = 0;

private:
    int m_updates = 0;
    std::vector<ListViewItemBase*> m_rows;
};

template <class TComponent, class TItem>
class ListViewCustom : public Cloneable<ListViewCustom<TComponent, TItem>, ListViewBase> {
public:
    const std::vector<TItem>& DataSource() const { return m_items; }
    size_t ItemCount() const override { return m_items.size(); }

    void Clear() {
        m_items.clear();
        this->Changed();
    }
    void Add(TItem item) {
        m_items.push_back(std::move(item));
        this->Changed();
    }
    void SetItems(std::vector<TItem> items) {
        m_items = std::move(items);
        this->Changed();
    }
    // The shown rows, in item order.
    std::vector<TComponent*> Components() const {
        std::vector<TComponent*> out;
        for (ListViewItemBase* r : this->Rows())
            if (r->Index >= 0 && static_cast<size_t>(r->Index) < m_items.size())
                if (auto* c = dynamic_cast<TComponent*>(r)) out.push_back(c);
        return out;
    }

protected:
    // The row shows its item; a list may override it to add its own touches.
    virtual void SetData(TComponent& row, const TItem& item) { row.SetData(item); }

private:
    bool Fill(ListViewItemBase& row, size_t index) override {
        auto* c = dynamic_cast<TComponent*>(&row);
        if (!c || index >= m_items.size()) return false;
        SetData(*c, m_items[index]);
        return true;
    }
    std::vector<TItem> m_items;
};

}  // namespace platform
