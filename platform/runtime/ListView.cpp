/*
 * Keeps a pool of row objects in step with the item count: Redraw makes the missing rows, fills
 * and orders those in use, and hides the surplus for later reuse.
 */
#include "platform/runtime/ListView.h"

#include "platform/runtime/Widgets.h"

namespace platform {

void ListViewBase::EndUpdate() {
    // An unmatched EndUpdate is ignored, so the count never goes negative.
    if (m_updates == 0) return;
    if (--m_updates == 0) Redraw();
}

GameObject* ListViewBase::RowParent() const {
    if (Container) return Container;
    if (const auto* scroll = gameObject()->GetComponent<ScrollRect>(); scroll && scroll->content)
        return scroll->content;
    return gameObject();
}

void ListViewBase::RemapReferences(const CloneMap& map) {
    map.RemapInPlace(Container);  // the row template stays the same
}

void ListViewBase::Redraw() {
    GameObject* parent = RowParent();
    const size_t count = ItemCount();
    // Rows destroyed from outside are forgotten first.
    std::erase_if(m_rows, [](ListViewItemBase* r) { return !r || r->destroyRequested(); });
    while (m_rows.size() < count && DefaultItem) {
        GameObject* o = player().Instantiate(*DefaultItem, parent);
        auto* row = o ? o->GetComponent<ListViewItemBase>() : nullptr;
        if (!row) {
            // A copy without a row component cannot join m_rows, so retrying would loop forever;
            // it is destroyed and the loop stops.
            if (o) player().DestroyImmediate(o);
            break;
        }
        row->Owner = this;
        m_rows.push_back(row);
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        ListViewItemBase* row = m_rows[i];
        const bool shown = i < count && Fill(*row, i);
        // With 5 rows and 3 items, rows 3 and 4 get -1 and are hidden.
        row->Index = shown ? static_cast<int>(i) : -1;
        row->gameObject()->SetActive(shown);
        if (shown) row->gameObject()->SetSiblingIndex(static_cast<int>(i));
    }
}

}  // namespace platform
