// The texts of the built scene follow the system language: every caption, title, label and
// placeholder is a term's text in the language the scene was built in, so no English text is left
// in a Chinese scene.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/VORN_BackHandler.h"
#include "platform/l10n/Localization.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "scene/MainScene.h"
#include "tests/support/TestPlayer.h"

namespace {

// The path does more than label a failure: the language test also skips entries whose path begins
// with a policy toggle's name.
struct Shown {
    std::string path;  // parent/object, for the failure message
    std::string text;
};

// Walks depth first from `o`, itself included, and appends each Text's string and each
// InputField's placeholder, not what was typed into the field. Empty texts are kept too; the
// caller filters them.
void Collect(const platform::GameObject& o, std::vector<Shown>& out, const std::string& parent = {}) {
    const std::string path = parent.empty() ? o.name() : parent + "/" + o.name();
    if (const auto* t = o.GetComponent<platform::Text>()) out.push_back({path, t->text});
    if (const auto* f = o.GetComponent<platform::InputField>()) out.push_back({path, f->placeholder});
    // Passes only this object's own name, not the whole path, so a path holds at most two names: a
    // label under A/B/C is recorded as "B/C". The toggle filter below relies on this, because it
    // tests the start of the path.
    for (const auto& c : o.children()) Collect(*c, out, o.name());
}

// Digits only: "3000" passes, "3,000" and "-5" do not. An empty string also counts as a number.
bool IsNumber(const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
}

// Depth-first search that tests the root before its children. With duplicate names the first in
// tree order wins; null when there is none.
const platform::GameObject* Find(const platform::GameObject& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (const auto& c : root.children())
        if (const platform::GameObject* found = Find(*c, name)) return found;
    return nullptr;
}

// Each lookup is skipped once an earlier one found nothing. The fallback, such as "(no
// LobbyUI/Shop caption)", makes the comparison fail with the missing place named instead of
// reading through a null pointer.
std::string CaptionOf(platform::GameObject* screens, const std::string& screen, const std::string& button) {
    const platform::GameObject* s = screens ? Find(*screens, screen) : nullptr;
    const platform::GameObject* b = s ? Find(*s, button) : nullptr;
    const platform::GameObject* caption = b ? Find(*b, "Caption") : nullptr;
    const platform::Text* t = caption ? caption->GetComponent<platform::Text>() : nullptr;
    return t ? t->text : "(no " + screen + "/" + button + " caption)";
}

// `locale` is given to the system and `language` is the code the localization must then report.
// `shopCaption` is spelled out here, so one check does not depend on the term table.
struct Case {
    const char* locale;
    const char* language;
    const char* shopCaption;
};

class SceneTexts : public ::testing::TestWithParam<Case> {};

TEST_P(SceneTexts, EveryTextIsATermInTheSystemLanguage) {
    const Case& c = GetParam();
    testing_support::TestPlayer tp;
    // The locale has to be set before the scene is registered and loaded, as building the scene
    // fixes its texts.
    tp->System().SetLocale(c.locale);
    MainScene::Register(*tp);
    tp->LoadScene(MainScene::kName);

    const platform::Localization& l10n = ScriptLocalization::Package();
    ASSERT_EQ(l10n.CurrentLanguage(), c.language);
    std::set<std::string> terms;
    // A term without a translation in this language adds nothing, so a caption that fell back to
    // another language is not excused by it.
    for (const ScriptLocalization::Term& t : ScriptLocalization::AllTerms())
        if (auto text = l10n.FindTranslation(t.key, c.language)) terms.insert(*text);
    const std::string version = ScriptLocalization::TITLE_GAME_VERSION() + " " + tp->System().AppVersion();
    // A table screen's title is its game kind and its table kind.
    const auto isTableTitle = [&terms](const std::string& s) {
        // Splits at the first " - ", which is three characters long: for "A - B" the dash is at 1,
        // giving "A" and, from position 4, "B". Both halves must be terms.
        const size_t dash = s.find(" - ");
        return dash != std::string::npos && terms.count(s.substr(0, dash)) && terms.count(s.substr(dash + 3));
    };

    std::vector<Shown> shown;
    for (const auto& root : tp->Scene()) Collect(*root, shown);
    GameManager* shell = GameManager::Instance();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->GameListPickerTemplate, nullptr);
    ASSERT_NE(shell->DeleteAccountPickerTemplate, nullptr);
    // The templates and the confirm popup are reached through the pointers that hold them, so
    // their texts are checked whether or not the walk over the scene's roots meets them.
    Collect(*shell->GameListPickerTemplate->gameObject(), shown);
    Collect(*shell->DeleteAccountPickerTemplate->gameObject(), shown);
    const VORN_BackHandler* back = tp->FindObjectOfType<VORN_BackHandler>(true);
    ASSERT_TRUE(back && back->confirmPopupPrefab);
    Collect(*back->confirmPopupPrefab, shown);

    int checked = 0;
    for (const Shown& s : shown) {
        // Each language zone's consent panel words it in the zone's own language.
        if (s.path.rfind("AcceptPolicyToggle", 0) == 0) continue;
        if (s.text.empty() || IsNumber(s.text)) continue;
        ++checked;
        EXPECT_TRUE(terms.count(s.text) || s.text == version || isTableTitle(s.text))
            << s.path << " shows \"" << s.text << "\", no term's text in " << c.language;
    }
    // Without this lower bound the loop would pass on an empty collection.
    EXPECT_GT(checked, 40);

    platform::GameObject* screens = MainScene::Screens(tp.player());
    // The set lookup accepts a text of the right language on the wrong widget; this pins one known
    // button to its exact caption.
    EXPECT_EQ(CaptionOf(screens, "LobbyUI", "Shop"), c.shopCaption);
    // The consent labels left out of the loop are checked here, each against its own zone's
    // language whichever language the scene was built in.
    for (const auto& [toggle, language] :
         {std::pair{"AcceptPolicyToggleTW", "zh-TW"}, std::pair{"AcceptPolicyToggleCN", "zh-CN"},
          std::pair{"AcceptPolicyToggleEN", "en"}}) {
        const platform::GameObject* o = Find(*screens, toggle);
        const platform::GameObject* label = o ? Find(*o, "Label") : nullptr;
        ASSERT_TRUE(label && label->GetComponent<platform::Text>()) << toggle;
        EXPECT_EQ(label->GetComponent<platform::Text>()->text,
                  l10n.FindTranslation("UI_ACCEPT_TERMS", language).value_or("(none)"))
            << toggle;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SceneTexts,
                         ::testing::Values(Case{"en-US", "en", "Shop"}, Case{"zh-TW", "zh-TW", "商城"},
                                           Case{"zh-CN", "zh-CN", "商城"}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so "zh-TW" becomes "zh_TW".
                             std::string name = info.param.language;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
