/*
 * Checks two components that follow the system language: one sets a text's font size, the other
 * shows one of two lists of objects. Each test builds objects on a test player, fills the
 * component's public fields, then steps a frame, because the components act when they start and
 * not when they are added. After a later language change the tests call Refresh() to apply it.
 */
#include <gtest/gtest.h>

#include "foundation/widgets/LangVisibles.h"
#include "foundation/widgets/TextFontSizeLocalization.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

using platform::SystemLanguage;

namespace {

// A Player on a temporary folder, current for the test.
class LayoutComponentsTest : public ::testing::Test {
protected:
    testing_support::TestPlayer m_player;
};

struct LanguageCase {
    SystemLanguage language;
    bool chinese;
};
// Chinese without a script counts as Chinese; Japanese, like every other language, does not.
const LanguageCase kLanguageCases[] = {
    {SystemLanguage::Chinese, true},           {SystemLanguage::ChineseTraditional, true},
    {SystemLanguage::ChineseSimplified, true}, {SystemLanguage::English, false},
    {SystemLanguage::Japanese, false},         {SystemLanguage::Unknown, false},
};

}  // namespace

TEST_F(LayoutComponentsTest, FontSizeFollowsChineseOrNotWhenTheObjectStarts) {
    for (const LanguageCase& c : kLanguageCases) {
        // A fresh player for each case, so that the component starts under that case's language;
        // being made last, it is the current one instead of m_player.
        testing_support::TestPlayer player;
        player->System().SetLanguage(c.language);
        platform::GameObject* label = player->CreateObject("Label");
        auto* text = label->AddComponent<platform::Text>("Tie");
        // 30 is neither of the two configured sizes, so the check before Step shows that adding
        // and filling the component wrote nothing, and the check after it shows that a size was
        // really written.
        text->fontSize = 30;
        auto* sizer = label->AddComponent<TextFontSizeLocalization>();
        sizer->TargetText = text;
        sizer->ChineseFontSize = 40;
        sizer->EnglishFontSize = 28;
        EXPECT_EQ(text->fontSize, 30);  // nothing before Start
        player->Step(1.0f / 30);
        EXPECT_EQ(text->fontSize, c.chinese ? 40 : 28) << platform::SystemLanguageName(c.language);
    }
}

TEST_F(LayoutComponentsTest, FontSizeRefreshFollowsALanguageChange) {
    platform::GameObject* label = m_player->CreateObject("Label");
    auto* text = label->AddComponent<platform::Text>();
    auto* sizer = label->AddComponent<TextFontSizeLocalization>();
    sizer->TargetText = text;
    sizer->ChineseFontSize = 40;
    sizer->EnglishFontSize = 28;
    // No language was set, so 28 here also means that the test player's default counts as not
    // Chinese.
    m_player->Step(1.0f / 30);
    EXPECT_EQ(text->fontSize, 28);
    m_player->System().SetLocale("zh-CN");
    // Start has already run for this component, so Refresh() is what makes it read the language
    // again: 28 becomes 40.
    sizer->Refresh();
    EXPECT_EQ(text->fontSize, 40);

    auto* orphan = label->AddComponent<TextFontSizeLocalization>();  // no target: nothing happens
    m_player->Step(1.0f / 30);
    // The orphan sits on the same label as a Text but has no TargetText. It must neither crash nor
    // fall back to that neighbour.
    orphan->Refresh();
    EXPECT_EQ(text->fontSize, 40);
}

TEST_F(LayoutComponentsTest, VisiblesShowTheListOfTheLanguage) {
    for (const LanguageCase& c : kLanguageCases) {
        testing_support::TestPlayer player;
        player->System().SetLanguage(c.language);
        platform::GameObject* root = player->CreateObject("Root");
        platform::GameObject* english = root->CreateChild("English");
        platform::GameObject* chinese = root->CreateChild("Chinese");
        platform::GameObject* both = root->CreateChild("Both");
        // The start state is the opposite of what Chinese needs, so those cases pass only if the
        // component hides one child and shows the other.
        chinese->SetActive(false);
        auto* visibles = root->AddComponent<LangVisibles>();
        // An object in both lists makes the order matter: the other language's list has to be
        // hidden before the current one is shown, or "Both" would end hidden.
        visibles->EnglishVisibles = {english, both};
        visibles->ChineseVisibles = {chinese, both};
        player->Step(1.0f / 30);
        const char* name = platform::SystemLanguageName(c.language);
        EXPECT_EQ(english->activeSelf(), !c.chinese) << name;
        EXPECT_EQ(chinese->activeSelf(), c.chinese) << name;
        EXPECT_TRUE(both->activeSelf()) << name;  // in both lists: ends shown
    }
}

TEST_F(LayoutComponentsTest, VisiblesSkipADestroyedObjectAndFollowClones) {
    platform::GameObject* root = m_player->CreateTemplate("Panel");
    platform::GameObject* english = root->CreateChild("English");
    platform::GameObject* chinese = root->CreateChild("Chinese");
    auto* visibles = root->AddComponent<LangVisibles>();
    visibles->EnglishVisibles = {english};
    visibles->ChineseVisibles = {chinese};

    // The copy's lists must point at the copy's own children. If they still pointed at the
    // template's, Step would hide the template's "Chinese" and leave the copy's visible.
    platform::GameObject* copy = m_player->Instantiate(*root);
    m_player->Step(1.0f / 30);
    EXPECT_TRUE(copy->Find("English")->activeSelf());
    EXPECT_FALSE(copy->Find("Chinese")->activeSelf());
    EXPECT_TRUE(chinese->activeSelf());  // the template's own objects are untouched

    // The copy's English list still has an entry for this object. Refresh() has to pass over it
    // and go on to show "Chinese", which was hidden until now.
    m_player->DestroyImmediate(copy->Find("English"));
    m_player->System().SetLanguage(SystemLanguage::ChineseTraditional);
    copy->GetComponent<LangVisibles>()->Refresh();
    EXPECT_TRUE(copy->Find("Chinese")->activeSelf());
}
