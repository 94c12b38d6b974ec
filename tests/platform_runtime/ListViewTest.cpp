/*
 * Checks a list that shows its items as row objects cloned from a template under a content object.
 * ListScene sets up the template, the scroll area and the list; SetItems, or Add between
 * BeginUpdate and EndUpdate, then fills the rows through SetData. Rows that are no longer needed
 * are hidden and kept for reuse, so the tests compare the active rows with the total number of
 * children.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/ListView.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

namespace {

using namespace platform;

class NameRow : public Cloneable<NameRow, ListViewItem<std::string>> {
public:
    Text* label = nullptr;
    // Counts the SetData calls, which tells one redraw from several that end in the same text.
    int fills = 0;
    void SetData(const std::string& item) override {
        ++fills;
        label->text = item;
        // Renaming at each fill keeps lookups by name right when a row is reused for another item.
        gameObject()->SetName(item);
    }
    // The template's label points at its own child. Without the remap, clones would write their
    // text into the template.
    void RemapReferences(const CloneMap& map) override { map.RemapInPlace(label); }
};
using NameList = ListViewCustom<NameRow, std::string>;

struct ListScene {
    testing_support::TestPlayer tp;
    NameList* list = nullptr;
    GameObject* content = nullptr;

    ListScene() {
        GameObject* row = tp->CreateTemplate("Row");
        NameRow* r = row->AddComponent<NameRow>();
        r->label = row->CreateChild("Label")->AddComponent<Text>();
        tp.Load([&](Player& p) {
            GameObject* o = p.CreateObject("List");
            content = o->CreateChild("Content");
            o->AddComponent<ScrollRect>()->content = content;
            list = o->AddComponent<NameList>();
            list->DefaultItem = row;
        });
    }
    // The texts of the active rows under the content, in sibling order.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto& c : content->children())
            if (c->activeSelf()) out.push_back(c->GetComponent<NameRow>()->label->text);
        return out;
    }
};

TEST(ListView, RowsFollowTheItemsAndAreReused) {
    ListScene s;
    s.list->SetItems({"a", "b", "c"});
    EXPECT_EQ(s.Shown(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(s.list->Components().size(), 3u);
    EXPECT_EQ(s.list->Components()[1]->Index, 1);
    EXPECT_EQ(s.list->Components()[1]->Owner, s.list);

    // Fewer items hide the extra rows; more reuse them before making new ones.
    s.list->SetItems({"x"});
    EXPECT_EQ(s.Shown(), (std::vector<std::string>{"x"}));
    EXPECT_EQ(s.content->ChildCount(), 3);
    // A hidden row stays in Rows() and has Index -1, as it shows no item.
    EXPECT_EQ(s.list->Rows()[2]->Index, -1);
    s.list->SetItems({"p", "q", "r", "s"});
    EXPECT_EQ(s.Shown(), (std::vector<std::string>{"p", "q", "r", "s"}));
    // Three rows are reused and one is made, so four items need four children, not seven.
    EXPECT_EQ(s.content->ChildCount(), 4);
    // A row is found by its item's name, as a tap finds it.
    EXPECT_EQ(s.content->Find("r")->GetComponent<NameRow>()->Index, 2);
}

TEST(ListView, AnUpdateRedrawsOnceAtItsEnd) {
    ListScene s;
    s.list->BeginUpdate();
    s.list->Clear();
    for (const char* n : {"a", "b", "c"}) s.list->Add(n);
    EXPECT_TRUE(s.Shown().empty());
    s.list->EndUpdate();
    EXPECT_EQ(s.Shown(), (std::vector<std::string>{"a", "b", "c"}));
    // A redraw at each Add would fill row "a" three times; one fill shows that the work waited for
    // EndUpdate.
    for (NameRow* r : s.list->Components()) EXPECT_EQ(r->fills, 1);
    s.list->EndUpdate();  // an unmatched end changes nothing
    EXPECT_FALSE(s.list->IsUpdating());
}

TEST(ListView, WithoutARowTemplateNothingIsShown) {
    ListScene s;
    s.list->DefaultItem = nullptr;
    s.list->SetItems({"a"});
    EXPECT_TRUE(s.list->Components().empty());
    EXPECT_EQ(s.content->ChildCount(), 0);
}

}  // namespace
