/*
 * Checks the device facts SystemInfo reports: its defaults, the language it derives from a locale
 * string, and its screen rectangles. The cases build a fresh object, change one property and look
 * at the others that depend on it. Locale and language are tied in both directions, while the safe
 * area follows the screen size until it is set by hand.
 */
#include <gtest/gtest.h>

#include "platform/runtime/SystemInfo.h"

using platform::LanguageFromLocale;
using platform::PixelRect;
using platform::SystemInfo;
using platform::SystemLanguage;

TEST(SystemInfo, DefaultsDescribeAnAndroidPhone) {
    SystemInfo info;
    EXPECT_EQ(info.Platform(), platform::RuntimePlatform::Android);
    EXPECT_EQ(info.AppVersion(), "1.0.0");
    EXPECT_EQ(info.Language(), SystemLanguage::English);
    EXPECT_EQ(info.Reachability(), platform::NetworkReachability::ViaLocalArea);
    EXPECT_TRUE(info.IsOnline());
    EXPECT_EQ(info.DeviceUniqueId().size(), 32u);
    // The temporary is a second SystemInfo, so two objects made in the same process must get
    // different ids.
    EXPECT_NE(info.DeviceUniqueId(), SystemInfo().DeviceUniqueId());
    info.SetReachability(platform::NetworkReachability::NotReachable);
    EXPECT_FALSE(info.IsOnline());
}

TEST(SystemInfo, LocaleTextNamesTheLanguage) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    // Both '-' and '_' separate the parts, case is ignored and an encoding suffix such as ".UTF-8"
    // has no effect. Script or region picks the Chinese variant, and a bare "zh" stays Chinese.
    const Case cases[] = {
        {"zh-TW", SystemLanguage::ChineseTraditional},
        {"zh_Hant", SystemLanguage::ChineseTraditional},
        {"zh-HK", SystemLanguage::ChineseTraditional},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh-CN", SystemLanguage::ChineseSimplified},
        {"zh-Hans-SG", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::Chinese},
        {"ZH", SystemLanguage::Chinese},
        {"en-US", SystemLanguage::English},
        {"C", SystemLanguage::English},
        {"ja_JP.UTF-8", SystemLanguage::Japanese},
        {"xx-YY", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;

    SystemInfo info;
    info.SetLocale("zh_Hant_TW");
    EXPECT_EQ(info.Language(), SystemLanguage::ChineseTraditional);
    EXPECT_EQ(info.Locale(), "zh_Hant_TW");
    // Setting a language replaces the locale text too, so zh_Hant_TW must not survive beside
    // ChineseSimplified.
    info.SetLanguage(SystemLanguage::ChineseSimplified);
    EXPECT_EQ(info.Locale(), "zh-CN");
    EXPECT_STREQ(platform::SystemLanguageName(info.Language()), "ChineseSimplified");
}

TEST(SystemInfo, SafeAreaFollowsTheScreenUntilSet) {
    SystemInfo info;
    info.SetScreenSize(2400, 1080);
    EXPECT_EQ(info.SafeArea(), (PixelRect{0, 0, 2400, 1080}));
    info.SetSafeArea(PixelRect{80, 0, 2240, 1080});
    // The area's right edge, 80 + 2240 = 2320, now lies beyond the 1920 screen, yet a set area is
    // kept as given and not clipped.
    info.SetScreenSize(1920, 1080);
    EXPECT_EQ(info.SafeArea(), (PixelRect{80, 0, 2240, 1080}));
    info.ResetSafeArea();
    EXPECT_EQ(info.SafeArea(), (PixelRect{0, 0, 1920, 1080}));
}
