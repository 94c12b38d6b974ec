/*
 * Builds the modal layer in code, without a scene file, and moves it on in frames of one fixed
 * length. Construction builds the objects, lets the caller change them, registers a fake Android
 * activity and then runs two frames, so a test begins with everything started. Tests act through
 * PressBack, OpenPopup and direct calls on the components, then advance time with Frames or Run.
 * Results are read from the bar's position, the played clips, the count of moves to the back and
 * the hook log of each layer.
 */
#pragma once
// A scene with the modal layer: a main canvas (1080 x 1920) holding a work queue, the popup
// manager with its snack bar, mask, back handler and sliding-layer parent, on a TestPlayer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_BackHandler.h"
#include "foundation/ui/VORN_MoveHorzLayer.h"
#include "foundation/ui/VORN_Popup.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_PopupOpener.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/JavaBridge.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

namespace popup_test {

// Used for the bar's own size in Build, so tests can work out its positions from the same number.
inline constexpr float kBarHeight = 120;
inline constexpr float kCanvasWidth = 1080;

// A sliding layer that records its hooks.
class RecordingLayer : public platform::Cloneable<RecordingLayer, VORN_MoveHorzLayer> {
public:
    // Hooks append in the order they are called and nothing here clears it. BeforeHide(true)
    // followed by OnCompleteHide reads "beforeHide(back);hidden;".
    std::string log;
    // Set to false to make the layer refuse when it is asked whether it may hide.
    bool allowHide = true;
    bool IsAllowHide() override { return allowHide; }
    void OnCompleteShow() override {
        // Written before the base call, so "shown;" precedes any hook which that call may lead to.
        // The other overrides only record and do not pass on to the base class.
        log += "shown;";
        VORN_MoveHorzLayer::OnCompleteShow();
    }
    void OnCompleteHide() override { log += "hidden;"; }
    void BeforeHide(bool byBackKey) override { log += byBackKey ? "beforeHide(back);" : "beforeHide;"; }
    void AfterHide(bool byBackKey) override { log += byBackKey ? "afterHide(back);" : "afterHide;"; }
    void OnTop() override { log += "top;"; }
    void OnNonTop() override { log += "nonTop;"; }
};

// The raw pointers refer to objects owned by the Player in tp and dangle once a test destroys
// them. The fake activity captures this scene's address, so a scene must not be copied or moved
// after construction.
struct PopupScene {
    testing_support::TestPlayer tp;
    platform::GameObject* canvas = nullptr;
    VORN_PopupManager* manager = nullptr;
    VORN_SnackBar* bar = nullptr;
    platform::Button* barButton = nullptr;
    MaskUI* mask = nullptr;
    VORN_BackHandler* handler = nullptr;
    platform::GameObject* layers = nullptr;
    RecordingLayer* layerA = nullptr;
    RecordingLayer* layerB = nullptr;
    platform::GameObject* popupTemplate = nullptr;
    int movedToBack = 0;  // moveTaskToBack calls reaching the fake activity

    // The frame length of these tests: a power of two, so tween times land on frames exactly.
    static constexpr float kDt = 1.0f / 32;

    // `configure` runs on the built scene before its first frame (before anything starts).
    explicit PopupScene(const std::function<void(PopupScene&)>& configure = nullptr) {
        // The order matters: configure needs the finished objects, and both it and the activity
        // must come before the first frame, when components start and may read their settings.
        tp.Load([this](platform::Player& p) { Build(p); });
        if (configure) configure(*this);
        InstallActivity();
        Frames(2);  // every Start (the bar starts in the frame after the manager activates it)
    }

    platform::Player& player() { return tp.player(); }
    // At 1/32 second a frame, Frames(16) is exactly half a second, with no rounding in the sum.
    void Frames(int n) { tp.Frames(n, kDt); }
    void Run(float seconds) { tp.Run(seconds, kDt); }
    // Includes the frame in which the press is handled, so running tweens also move on by 1/32
    // second.
    void PressBack() {
        player().Input().PressBack();
        Frames(1);
    }
    float BarY() const { return bar->transform().anchoredPosition().y; }
    // The effect clips played since the last call.
    std::vector<std::string> Sounds() {
        // Reading empties the log, so a second call straight afterwards gives an empty list. The
        // first call also covers whatever played during construction.
        std::vector<std::string> out;
        for (const platform::AudioEvent& e : player().Audio().Played()) out.push_back(e.clip);
        player().Audio().ClearLog();
        return out;
    }

    // A popup template: root with VORN_Popup and an "Open"/"Close" animator, a "Close" button child.
    platform::GameObject* MakePopupTemplate(const std::string& name, bool withAnimator = true) {
        // Made as a template, not as an object of the scene; OpenPopup below hands it to the
        // opener as its prefab. Without the animator a test gets a popup that has no open or close
        // animation to play.
        platform::GameObject* t = player().CreateTemplate(name);
        t->AddComponent<VORN_Popup>();
        if (withAnimator) t->AddComponent<platform::Animator>()->defaultState = "Open";
        t->CreateChild("CloseButton")->AddComponent<platform::Button>();
        return t;
    }
    VORN_Popup* OpenPopup(const platform::GameObject* tmpl) {
        // The prefab stays set on the manager's opener after the call.
        manager->Opener()->popupPrefab = tmpl;
        platform::GameObject* obj = manager->Opener()->OpenPopup();
        // Null when the opener gives back no object, so a test can check for a refused popup.
        return obj ? obj->GetComponent<VORN_Popup>() : nullptr;
    }

private:
    void Build(platform::Player& p) {
        // Registered before the sound component is told to assign its clips, because it picks them
        // by name.
        for (const char* clip : {"Click", "OpenPop", "ClosePop", "Back", "Button"})
            p.Audio().RegisterClip(clip, 0.3f);
        p.CreateObject("Sound")->AddComponent<VORN_SoundBase>()->AssignClipsByName();

        canvas = p.CreateObject("MainCanvas");
        canvas->SetTag("MainCanvas");
        canvas->transform().sizeDelta = {kCanvasWidth, 1920};
        canvas->AddComponent<platform::Canvas>();
        canvas->AddComponent<Loom>();
        handler = canvas->AddComponent<VORN_BackHandler>();
        // Quit without a question, so a back press needs no confirmation; a test that wants other
        // behaviour changes both fields in configure.
        handler->backMode = BackMode::Quit;
        handler->askToConfirm = false;

        platform::GameObject* screen = canvas->CreateChild("Lobby");
        screen->AddComponent<platform::Image>();

        layers = canvas->CreateChild("Layers");
        layerA = MakeLayer("LayerA");
        layerB = MakeLayer("LayerB");

        platform::GameObject* barObj = canvas->CreateChild("SnackBar");
        barObj->transform().sizeDelta = {kCanvasWidth, kBarHeight};
        bar = barObj->AddComponent<VORN_SnackBar>();
        bar->messageText = barObj->CreateChild("Text")->AddComponent<platform::Text>();
        platform::GameObject* buttonObj = barObj->CreateChild("Button");
        barButton = buttonObj->AddComponent<platform::Button>();
        bar->button = barButton;
        bar->buttonText = buttonObj->CreateChild("Caption")->AddComponent<platform::Text>();
        // Switched off only after its text and button are linked. It stays off until the manager
        // activates it, which is why construction runs a second frame.
        barObj->SetActive(false);

        platform::GameObject* maskObj = canvas->CreateChild("Mask");
        mask = maskObj->AddComponent<MaskUI>();
        maskObj->SetActive(false);

        platform::GameObject* managerObj = canvas->CreateChild("PopupManager");
        manager = managerObj->AddComponent<VORN_PopupManager>();
        // Links the parts by hand while nothing has started, so that the manager finds them all in
        // its first frame.
        manager->snackBar = bar;
        manager->BackHandler = handler;
        manager->MaskUI = mask;
        manager->MoveInLayerParent = layers;
    }

    RecordingLayer* MakeLayer(const std::string& name) {
        platform::GameObject* obj = layers->CreateChild(name);
        platform::RectTransform& rt = obj->transform();
        // Anchors at opposite corners with no extra size make the layer exactly as large as its
        // parent.
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, 0};
        // Inactive before the component is added, so the layer begins hidden and stays so until
        // something shows it.
        obj->SetActive(false);
        return obj->AddComponent<RecordingLayer>();
    }

    // Rebuilds the path the back handler takes into Java: player class, static activity field,
    // then moveTaskToBack, which here only counts and reports success.
    void InstallActivity() {
        auto activity = std::make_shared<platform::JavaObject>("android.app.Activity");
        activity->DefineMethod("moveTaskToBack", [this](const platform::JavaArgs&) {
            ++movedToBack;
            return platform::JavaValue(true);
        });
        // Uses the handler's own constants for the class and the field, so the lookup still
        // matches if those names change.
        auto cls = std::make_shared<platform::JavaClass>(VORN_BackHandler::PLAYER_JAVA_CLASS);
        cls->SetStaticField(VORN_BackHandler::CURRENT_ACTIVITY_FIELD, activity);
        player().Java().RegisterClass(VORN_BackHandler::PLAYER_JAVA_CLASS, cls);
    }
};

}  // namespace popup_test
