/*
 * Checks the components that place and scale rectangles, canvases, cameras, images and texts to
 * suit the screen, its safe area and the device language. Most tests build a small scene inside
 * tp.Load, run a frame so that the components start, and compare offsets, scales or colours with
 * values worked out by hand. The SafeArea fixture shares one scene builder, in which a fake plugin
 * supplies the safe area, a controller reads it and the canvas or camera overriders apply it. Raw
 * pointers to scene objects are kept for the checks, while the player owns the objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/native/Alert_Base.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/widgets/AlphaController.h"
#include "foundation/widgets/AreaFitter.h"
#include "foundation/widgets/CameraPropertyOverrider.h"
#include "foundation/widgets/CanvasPropertyOverrider.h"
#include "foundation/widgets/RatioScaleFitter.h"
#include "foundation/widgets/RectTransformExtensions.h"
#include "foundation/widgets/SafeAreaController.h"
#include "foundation/widgets/ScreenRatioMapper.h"
#include "foundation/widgets/VORN_LangMargin.h"
#include "foundation/widgets/VORN_MinTextSize.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

using platform::DeviceOrientation;
using platform::GameObject;
using platform::Player;
using platform::RectTransform;
using platform::Vector2;
using E = RectTransformExtensions;

namespace {

// Offsets are computed from size, pivot and position in floats, so they are compared with a small
// tolerance; what names the failing case.
void ExpectVec(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

TEST(RectTransformExtensions, EachEdgeMovesAloneAndTheOppositeEdgeStays) {
    struct Case {
        const char* name;
        void (*set)(RectTransform&, float);
        float value;
        Vector2 offsetMin, offsetMax;
    };
    // A rectangle from (-50, -20) to (50, 20) around its anchors, pivot in the middle.
    const std::vector<Case> cases = {
        {"left", E::SetLeft, 10, {10, -20}, {50, 20}},    {"right", E::SetRight, 10, {-50, -20}, {-10, 20}},
        {"top", E::SetTop, 5, {-50, -20}, {50, -5}},      {"bottom", E::SetBottom, 5, {-50, 5}, {50, 20}},
        {"width", E::SetWidth, 60, {-30, -20}, {30, 20}},
    };
    testing_support::TestPlayer tp;
    GameObject* o = tp->CreateObject("Rect");
    // One rectangle serves all cases, so anchors, pivot, size and position are put back each time;
    // otherwise an edge moved by one case would shift the next.
    for (const Case& c : cases) {
        RectTransform& rt = o->transform();
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.pivot = {0.5f, 0.5f};
        rt.sizeDelta = {100, 40};
        rt.SetAnchoredPosition({0, 0});
        // Edge values are insets measured inward from the anchor: SetRight 10 puts the right edge
        // at -10, SetLeft 10 the left edge at +10. Keeping the opposite edge means changing both
        // size and position: left 10 with right at 50 gives width 40 centred on 30. SetWidth
        // instead grows or shrinks around the pivot.
        c.set(rt, c.value);
        ExpectVec(E::OffsetMin(rt), c.offsetMin, std::string(c.name) + " min");
        ExpectVec(E::OffsetMax(rt), c.offsetMax, std::string(c.name) + " max");
    }
    // A pivot off the middle keeps the same edges.
    RectTransform& rt = o->transform();
    // With the pivot at the top left, the 100 x 40 rectangle runs from (0, -40) to (100, 0).
    // Moving the left edge to 30 has to leave the right one at 100, which fails if the code
    // assumes a centred pivot.
    rt.pivot = {0, 1};
    rt.sizeDelta = {100, 40};
    rt.SetAnchoredPosition({0, 0});
    E::SetLeft(rt, 30);
    ExpectVec(E::OffsetMin(rt), {30, -40}, "pivot min");
    ExpectVec(E::OffsetMax(rt), {100, 0}, "pivot max");
}

// A plugin form whose safe area (by default) leaves a notch band of 80 pixels at the side and 40 at
// the bottom and the top.
class NotchedPlugin : public Vorn::Plugins::Alert_Base {
public:
    using Alert_Base::Alert_Base;
    platform::PixelRect area{80, 40, 1760, 1000};
    // Replaces the device query, so the controller gets this rectangle on any machine running the
    // tests.
    platform::PixelRect GetSareArea() override { return area; }
};

class SafeArea : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    SafeAreaController* controller = nullptr;
    CanvasPropertyOverrider* canvas = nullptr;
    CanvasPropertyOverrider* plain = nullptr;
    // Load copies this into the plugin, so a test that wants another area has to set it before
    // calling Load.
    platform::PixelRect safeArea{80, 40, 1760, 1000};  // on a 1920 x 1080 screen

    // Builds a root canvas with the controller and two child canvases, one that follows the safe
    // area and one with default settings. Screen size and orientation are set before the scene
    // loads, because with the Awake timing the controller applies the area during the load itself.
    void Load(int timing, SafeAreaMethodType type = SafeAreaMethodType::CanvasBased) {
        tp->System().SetScreenSize(1920, 1080);
        tp->System().SetOrientation(DeviceOrientation::LandscapeLeft);
        tp.Load([&](Player& p) {
            auto* native = p.CreateObject("NativePlug")->AddComponent<VORN_NativePlugController>();
            auto plugin = std::make_unique<NotchedPlugin>(p, "NativePlug");
            // The area is filled in while this function still holds the plugin; the next line
            // moves ownership to the native controller and leaves the local pointer null.
            plugin->area = safeArea;
            native->plugin = std::move(plugin);
            GameObject* root = p.CreateObject("Root");
            root->AddComponent<platform::Canvas>()->sortingOrder = 10;
            controller = root->AddComponent<SafeAreaController>();
            controller->UpdateTiming = timing;
            controller->ControlType = type;
            GameObject* safe = root->CreateChild("Safe");
            safe->AddComponent<platform::Canvas>();
            canvas = safe->AddComponent<CanvasPropertyOverrider>();
            // The skip flags are set by default, so this canvas has to clear all four to receive
            // insets. The Plain canvas keeps them and serves as the comparison.
            canvas->isSkipTopBorder = canvas->isSkipBottomBorder = canvas->isSkipLeftBorder =
                canvas->isSkipRightBorder = false;
            canvas->additionalSortingOrder = 2;
            GameObject* other = root->CreateChild("Plain");
            other->AddComponent<platform::Canvas>();
            plain = other->AddComponent<CanvasPropertyOverrider>();
            // Stretched anchors with no size difference make both offsets zero at first, so an
            // inset shows up directly as the offset.
            for (GameObject* g : {safe, other}) {
                g->transform().anchorMin = {0, 0};
                g->transform().anchorMax = {1, 1};
                g->transform().sizeDelta = {0, 0};
            }
        });
    }
    Vector2 Min() const { return E::OffsetMin(canvas->transform()); }
    Vector2 Max() const { return E::OffsetMax(canvas->transform()); }
};

TEST_F(SafeArea, CanvasesKeepClearOfTheNotchOnTheSideItIsOn) {
    Load(static_cast<int>(AreaUpdateTiming::Awake));
    // The area ends at 80 + 1760 = 1840, so 80 pixels are free on the right as well. Only the side
    // the notch is on gets an inset, which is why the right offset stays 0 in LandscapeLeft. The
    // top strip is 1080 - 40 - 1000 = 40.
    ExpectVec(Min(), {80, 40}, "left min");
    ExpectVec(Max(), {0, -40}, "left max");
    // The root's order of 10 plus this canvas's own addition of 2.
    EXPECT_EQ(canvas->GetComponent<platform::Canvas>()->sortingOrder, 12);
    // Every skip flag (the default): only the sorting order, and zero offsets.
    ExpectVec(E::OffsetMin(plain->transform()), {0, 0}, "plain min");
    ExpectVec(E::OffsetMax(plain->transform()), {0, 0}, "plain max");
    EXPECT_EQ(plain->GetComponent<platform::Canvas>()->sortingOrder, 10);

    // The default timing applies once, at load: a later rotation changes nothing.
    tp->System().SetOrientation(DeviceOrientation::LandscapeRight);
    tp.Run(3);
    ExpectVec(Min(), {80, 40}, "after rotation");
}

TEST_F(SafeArea, TheOrientationBitNoticesARotationWithinHalfASecond) {
    // The timing is a set of bits kept in an int. AreaUpdateTiming needs the casts because its
    // values are combined with the integer operator.
    Load(static_cast<int>(AreaUpdateTiming::Awake) | static_cast<int>(AreaUpdateTiming::OrientationChange));
    tp.Run(1.1f);  // the first check, a second after load, records the orientation
    // Lying flat tells nothing about the side of the notch, so this change must not trigger an
    // update.
    tp->System().SetOrientation(DeviceOrientation::FaceUp);
    canvas->transform().sizeDelta = {0, 0};  // any update would show as offsets again
    canvas->transform().SetAnchoredPosition({0, 0});
    tp.Run(1.1f);
    ExpectVec(Min(), {0, 0}, "face up");
    tp->System().SetOrientation(DeviceOrientation::LandscapeRight);
    // Half a second is enough for the repeated check to run again and see the new orientation.
    tp.Run(0.5f);
    // The 80-pixel inset has moved from the left edge to the right one, where it counts as
    // negative; the top and bottom insets stay.
    ExpectVec(Min(), {0, 40}, "right min");
    ExpectVec(Max(), {-80, -40}, "right max");
}

TEST_F(SafeArea, CamerasTakeTheSafeAreaAsTheirViewport) {
    Load(static_cast<int>(AreaUpdateTiming::Start), SafeAreaMethodType::CameraBased);
    // Both cameras are added after Load but before the first frame, in time for the update made at
    // the Start timing.
    auto* camera = tp->CreateObject("Camera")->AddComponent<CameraPropertyOverrider>();
    auto* fixed = tp->CreateObject("Fixed")->AddComponent<CameraPropertyOverrider>();
    fixed->isSafeAreaCamera = false;
    fixed->viewport = {0.1f, 0.1f, 0.5f, 0.5f};
    tp.Frames(1);
    // Viewports are fractions of the screen, so pixels are divided by the screen size: 80 / 1920
    // is about 0.0417.
    EXPECT_NEAR(camera->viewport.x, 80.0f / 1920, 1e-6f);
    EXPECT_NEAR(camera->viewport.y, 40.0f / 1080, 1e-6f);
    EXPECT_NEAR(camera->viewport.width, 1760.0f / 1920, 1e-6f);
    EXPECT_NEAR(camera->viewport.height, 1000.0f / 1080, 1e-6f);
    // A camera that opts out doesn't keep the viewport set above: it is put back to the default
    // rectangle.
    EXPECT_EQ(fixed->viewport, ViewportRect{});
}

// The safe area's y is its bottom edge: the top inset is the strip above it, not y again.
TEST_F(SafeArea, CanvasTopInsetIsTheStripAboveTheSafeArea) {
    safeArea = {80, 30, 1760, 1000};  // 30 pixels below, 50 above
    Load(static_cast<int>(AreaUpdateTiming::Awake));
    ExpectVec(Min(), {80, 30}, "min");
    // 1080 - 30 - 1000 leaves 50 above. The unequal strips matter: with equal ones, using y for
    // the top would pass unnoticed.
    ExpectVec(Max(), {0, -50}, "max");
}

// The viewport is the safe area placed inside the base rectangle: it never leaves the unit square.
TEST_F(SafeArea, CameraViewportIsTheSafeAreaInsideItsOwnViewport) {
    struct Case {
        const char* name;
        platform::PixelRect area;
        bool useFullSize;
        ViewportRect start, expected;
    };
    // The area's fractions are scaled by the starting viewport and then shifted by its corner. For
    // the notched right half, x is 0.5 + 0.5 * 80 / 1920 = 0.5208 and the width 0.5 * 1760 / 1920
    // = 0.4583, so the right edge is at 0.9792. With useFullSize the starting viewport is ignored
    // and the whole screen is the base.
    const Case cases[] = {
        {"full screen, right half", {0, 0, 1920, 1080}, false, {0.5f, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}},
        {"notched, right half",
         {80, 30, 1760, 1000},
         false,
         {0.5f, 0, 0.5f, 1},
         {0.5f + 0.5f * 80 / 1920, 30.0f / 1080, 0.5f * 1760 / 1920, 1000.0f / 1080}},
        {"notched, bottom-left quarter",
         {80, 30, 1760, 1000},
         false,
         {0, 0, 0.5f, 0.5f},
         {0.5f * 80 / 1920, 0.5f * 30 / 1080, 0.5f * 1760 / 1920, 0.5f * 1000 / 1080}},
        {"notched, full size",
         {80, 30, 1760, 1000},
         true,
         {0.5f, 0, 0.5f, 1},
         {80.0f / 1920, 30.0f / 1080, 1760.0f / 1920, 1000.0f / 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before Load, which hands the value to the new plugin.
        safeArea = c.area;
        Load(static_cast<int>(AreaUpdateTiming::Start), SafeAreaMethodType::CameraBased);
        auto* camera = tp->CreateObject("Camera")->AddComponent<CameraPropertyOverrider>();
        camera->useFullSize = c.useFullSize;
        camera->viewport = c.start;
        tp.Frames(1);
        EXPECT_NEAR(camera->viewport.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(camera->viewport.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(camera->viewport.width, c.expected.width, 1e-6f);
        EXPECT_NEAR(camera->viewport.height, c.expected.height, 1e-6f);
        // The far edges have to stay within the screen too; the margin only allows for float
        // rounding.
        EXPECT_LE(camera->viewport.x + camera->viewport.width, 1.0f + 1e-6f);
        EXPECT_LE(camera->viewport.y + camera->viewport.height, 1.0f + 1e-6f);
    }
}

TEST(LayoutFitters, RatioScaleFitterScalesByTheSmallerRatio) {
    testing_support::TestPlayer tp;
    RatioScaleFitter* fitter = nullptr;
    GameObject* target = nullptr;
    tp.Load([&](Player& p) {
        fitter = p.CreateObject("Fitter")->AddComponent<RatioScaleFitter>();
        target = p.CreateObject("Target");
        fitter->Target = target;
    });
    target->transform().sizeDelta = {1360, 600};
    tp.Frames(1);
    EXPECT_EQ(fitter->transform().localScale, (platform::Vector3{1, 1, 0}));
    // Against the first size of 1360 x 600 the width ratio is 2 and the height ratio 1.5. The
    // smaller one is used for both axes, which keeps the proportions.
    target->transform().sizeDelta = {2720, 900};
    fitter->transform().sizeDelta = {200, 200};  // its own rectangle changed size
    tp.Frames(1);
    EXPECT_EQ(fitter->transform().localScale, (platform::Vector3{1.5f, 1.5f, 0}));
}

TEST(LayoutFitters, AreaFitterShrinksTheTargetWhenAMarkerSticksOut) {
    testing_support::TestPlayer tp;
    AreaFitter* fitter = nullptr;
    GameObject *marker = nullptr, *target = nullptr;
    tp.Load([&](Player& p) {
        GameObject* area = p.CreateObject("Area");
        area->transform().sizeDelta = {1000, 500};
        fitter = area->AddComponent<AreaFitter>();
        target = area->CreateChild("Content");
        target->transform().sizeDelta = {2000, 800};
        marker = target->CreateChild("LeftEdge");
        marker->transform().sizeDelta = {10, 10};
        // The marker is 10 wide and centred at -995, so it reaches from -1000 to -990, far outside
        // the area's left edge at -500.
        marker->transform().SetAnchoredPosition({-995, 0});
        fitter->LeftBorder = marker;
        fitter->Target = target;
    });
    tp.Frames(1);
    // The width ratio is 1000 / 2000 = 0.5 and the height ratio 500 / 800 = 0.625; the smaller one
    // wins, so both directions fit. The fitter writes 0 for z.
    EXPECT_EQ(target->transform().localScale, (platform::Vector3{0.5f, 0.5f, 0}));
}

// Each marker counts only when it sticks out past its own edge of the area; a layout whose markers
// all lie inside is left at its scale.
TEST(LayoutFitters, AreaFitterReactsToEachEdgeOnlyWhenItsMarkerSticksOut) {
    // Left unscoped so that a value converts to an index into slots below; the order of the names
    // has to match the order of that array.
    enum Edge { Left, Right, Top, Bottom };
    struct Case {
        const char* name;
        Edge edge;
        Vector2 targetSize;
        Vector2 markerAt;  // the 10 x 10 marker's centre in the target's space
        float scale;       // 1: unchanged
    };
    // The area is 1000 x 500 around the origin, so its edges are x = +-500 and y = +-250.
    const Case cases[] = {
        {"left out", Left, {2000, 400}, {-995, 0}, 0.5f},     {"left in", Left, {400, 200}, {-195, 0}, 1},
        {"right out", Right, {2000, 400}, {995, 0}, 0.5f},    {"right in", Right, {400, 200}, {195, 0}, 1},
        {"top out", Top, {800, 1000}, {0, 495}, 0.5f},        {"top in", Top, {400, 200}, {0, 95}, 1},
        {"bottom out", Bottom, {800, 1000}, {0, -495}, 0.5f}, {"bottom in", Bottom, {400, 200}, {0, -95}, 1},
    };
    // A new player for each case, so a scale set by one case can't carry over into the next.
    for (const Case& c : cases) {
        testing_support::TestPlayer tp;
        GameObject* target = nullptr;
        tp.Load([&](Player& p) {
            GameObject* area = p.CreateObject("Area");
            area->transform().sizeDelta = {1000, 500};
            auto* fitter = area->AddComponent<AreaFitter>();
            target = area->CreateChild("Content");
            target->transform().sizeDelta = c.targetSize;
            GameObject* marker = target->CreateChild("Edge");
            marker->transform().sizeDelta = {10, 10};
            marker->transform().SetAnchoredPosition(c.markerAt);
            GameObject** slots[] = {&fitter->LeftBorder, &fitter->RightBorder, &fitter->TopBorder,
                                    &fitter->BottomBorder};
            *slots[c.edge] = marker;
            // The other three border slots are left unset, so the fitter has to cope with markers
            // that are missing.
            fitter->Target = target;
        });
        tp.Frames(1);
        // An untouched target keeps z at 1 while a fitted one has z at 0, so the two outcomes
        // can't be confused. For the "in" cases a fitter that always scaled would enlarge the 400
        // x 200 target by 1000 / 400 = 2.5.
        const platform::Vector3 expected =
            c.scale == 1 ? platform::Vector3::one() : platform::Vector3{c.scale, c.scale, 0};
        EXPECT_EQ(target->transform().localScale, expected) << c.name;
    }
}

TEST(LayoutFitters, RatioMapperSwapsOnlyOnNarrowScreens) {
    struct Case {
        int width, height;
        bool swapped;
    };
    // 1280 / 900 is about 1.42, below the ratio of 1.5, so the mapping applies; 1920 / 1080 is
    // about 1.78 and leaves the object alone.
    for (const Case& c : {Case{1280, 900, true}, Case{1920, 1080, false}}) {
        testing_support::TestPlayer tp;
        tp->System().SetScreenSize(c.width, c.height);
        GameObject *active = nullptr, *shadow = nullptr;
        tp.Load([&](Player& p) {
            auto* mapper = p.CreateObject("Mapper")->AddComponent<ScreenRatioMapper>();
            mapper->Ratio = 1.5f;
            active = p.CreateObject("Active");
            shadow = p.CreateObject("Shadow");
            // The shadow's position and scale both differ from those of a new object. Without
            // that, the equality checks would hold on the wide screen even though nothing was
            // copied.
            shadow->transform().localPosition = {10, 20, 0};
            shadow->transform().localScale = {0.8f, 0.8f, 1};
            mapper->Mappings.push_back({active, shadow});
        });
        tp.Frames(1);
        // Expects equality exactly when the mapping should apply, so one line covers both screens.
        EXPECT_EQ(active->transform().localPosition == shadow->transform().localPosition, c.swapped)
            << c.width;
        EXPECT_EQ(active->transform().localScale == shadow->transform().localScale, c.swapped) << c.width;
    }
}

TEST(LayoutFitters, AlphaReachesHiddenImagesAndOnlyShownTexts) {
    testing_support::TestPlayer tp;
    AlphaController* alpha = nullptr;
    platform::Image *shown = nullptr, *hidden = nullptr;
    platform::Text *text = nullptr, *hiddenText = nullptr;
    tp.Load([&](Player& p) {
        GameObject* panel = p.CreateObject("Panel");
        alpha = panel->AddComponent<AlphaController>();
        shown = panel->CreateChild("Shown")->AddComponent<platform::Image>();
        shown->color = {1, 0, 0, 1};
        GameObject* off = panel->CreateChild("Off");
        hidden = off->AddComponent<platform::Image>();
        hiddenText = off->AddComponent<platform::Text>();
        // Turning the object off makes both its components inactive, while the panel and the other
        // children stay active.
        off->SetActive(false);
        text = panel->CreateChild("Label")->AddComponent<platform::Text>();
    });
    alpha->SetAlpha(0.25f);
    // Only the alpha changes; the red set before is kept.
    EXPECT_EQ(shown->color, (platform::Color{1, 0, 0, 0.25f}));
    EXPECT_EQ(hidden->color.a, 0.25f);
    EXPECT_EQ(text->color.a, 0.25f);
    // Searching for images includes inactive objects, searching for texts does not, so this text
    // keeps its full alpha. Code that shows such a text later has to set the alpha again.
    EXPECT_EQ(hiddenText->color.a, 1.0f);
}

TEST(LanguageLayout, MarginRowsOfTheDeviceZoneApplyInOrder) {
    testing_support::TestPlayer tp;
    tp->System().SetLanguage(platform::SystemLanguage::Chinese);  // no script: Traditional zone
    VORN_LangMargin* margin = nullptr;
    tp.Load([&](Player& p) {
        GameObject* o = p.CreateObject("Label");
        o->transform().anchorMin = {0, 0};
        o->transform().anchorMax = {1, 1};
        o->transform().sizeDelta = {0, 0};
        margin = o->AddComponent<VORN_LangMargin>();
        // Rows for the zone run from top to bottom, so the second LEFT row replaces 12 with 20.
        // The EN and ZH_CN rows are passed over, and so is the NONE row: it doesn't stand for all
        // zones, or the top offset would be -99.
        margin->Configs = {
            {LANGUAGE_TYPE::ZH_TW, SIZE_TYPE::LEFT, 12},  {LANGUAGE_TYPE::ZH_TW, SIZE_TYPE::LEFT, 20},
            {LANGUAGE_TYPE::EN, SIZE_TYPE::RIGHT, 30},    {LANGUAGE_TYPE::NONE, SIZE_TYPE::TOP, 99},
            {LANGUAGE_TYPE::ZH_TW, SIZE_TYPE::BOTTOM, 4}, {LANGUAGE_TYPE::ZH_CN, SIZE_TYPE::TOP, 7},
        };
    });
    tp.Frames(1);
    ExpectVec(E::OffsetMin(margin->transform()), {20, 4}, "min");
    ExpectVec(E::OffsetMax(margin->transform()), {0, 0}, "max");

    platform::RectTransform& rt = margin->transform();
    rt.sizeDelta = {100, 50};
    margin->Configs = {{LANGUAGE_TYPE::EN, SIZE_TYPE::WIDTH, 300},
                       {LANGUAGE_TYPE::EN, SIZE_TYPE::HEIGHT, 80}};
    // Called directly with a zone, Apply uses that one instead of the device's, which is still
    // Chinese here.
    margin->Apply(LANGUAGE_TYPE::EN);
    EXPECT_EQ(rt.sizeDelta, (Vector2{300, 80}));
    margin->Configs = {{LANGUAGE_TYPE::NONE, SIZE_TYPE::WIDTH, 1}};
    // Even when NONE is asked for, its rows are not applied, so the width stays at 300 instead of
    // 1.
    margin->Apply(LANGUAGE_TYPE::NONE);
    EXPECT_EQ(rt.sizeDelta, (Vector2{300, 80}));
}

TEST(LanguageLayout, MinTextSizeGivesTheGroupItsSmallestFittedSize) {
    testing_support::TestPlayer tp;
    std::vector<platform::Text*> texts;
    platform::Text* hidden = nullptr;
    tp.Load([&](Player& p) {
        GameObject* group = p.CreateObject("Group");
        group->AddComponent<VORN_MinTextSize>();
        // The smallest size stands in the middle, so taking the first or the last text's size
        // would fail.
        for (int chosen : {24, 20, 28}) {
            auto* t = group->CreateChild("T" + std::to_string(chosen))->AddComponent<platform::Text>();
            t->fontSize = 40;
            t->resizeTextForBestFit = true;
            // This fitted size, not the nominal 40 above, is what the group compares.
            t->fontSizeUsedForBestFit = chosen;
            texts.push_back(t);
        }
        GameObject* off = group->CreateChild("Off");
        hidden = off->AddComponent<platform::Text>();
        // Smaller than the others on purpose: if inactive texts took part, the whole group would
        // drop to 10.
        hidden->fontSize = 10;
        off->SetActive(false);
        // A group without an active text has no smallest size to choose; starting it must not
        // fail.
        GameObject* empty = p.CreateObject("Empty");
        empty->AddComponent<VORN_MinTextSize>();
        empty->CreateChild("Off")->SetActive(false);
    });
    tp.Frames(1);
    for (platform::Text* t : texts) {
        // The common size becomes the fixed font size and best fit is switched off; left on, each
        // text would go on choosing its own size and the group would drift apart again.
        EXPECT_EQ(t->fontSize, 20);
        EXPECT_FALSE(t->resizeTextForBestFit);
    }
    EXPECT_EQ(hidden->fontSize, 10);  // inactive texts take no part
}

}  // namespace
