#pragma once
// Small builders for the authored scene: screens, labels, buttons with a caption, inputs and
// toggles, and scene-bound button actions that play their effect first.

#include <functional>
#include <string>

#include "foundation/audio/VORN_SoundBase.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"

class SceneKit {
public:
    SceneKit() = delete;

    using Effect = platform::AudioClipPtr VORN_SoundBase::*;

    // A full-screen child, active or not.
    static platform::GameObject* Screen(platform::GameObject* parent, const std::string& name, bool active);
    // A child object with a text.
    static platform::Text* Label(platform::GameObject* parent, const std::string& name,
                                 const std::string& text);
    // A child object with a button and, for a non-empty caption, a "Caption" text child.
    static platform::Button* Button(platform::GameObject* parent, const std::string& name,
                                    const std::string& caption);
    static platform::InputField* Input(platform::GameObject* parent, const std::string& name,
                                       platform::ContentType type, const std::string& placeholder);
    static platform::Toggle* Toggle(platform::GameObject* parent, const std::string& name,
                                    const std::string& caption, bool isOn);
    static platform::Image* Picture(platform::GameObject* parent, const std::string& name,
                                    const std::string& sprite);

    // The text without blanks (spaces, tabs, line ends) at either end.
    static std::string Trimmed(const std::string& text);

    // A scene-bound action of a button that never leaves the scene (not for templates).
    static void Bind(platform::Button* button, std::function<void()> action);
    // The same, with the effect played first.
    static void Bind(platform::Button* button, Effect effect, std::function<void()> action);
    // A scene-bound call of an operation of `target` (kept on the target's clone when cloned).
    template <class T>
    static void Bind(platform::Button* button, T* target, void (T::*operation)()) {
        button->onClick.AddPersistentListener<T>(target, operation);
    }
    template <class T>
    static void Bind(platform::Button* button, T* target, std::function<void(T&)> call) {
        button->onClick.AddPersistentListener<T>(target, std::move(call));
    }
};
