/*
 * Makes the widgets the screen builders are assembled from: each builder creates a named child
 * under the given parent, adds one component and returns a pointer to it, or the object itself for
 * a screen. Position, alignment and visibility are left to the caller, except that a screen fills
 * its parent and takes an active flag. Bind then attaches persistent click actions to the buttons.
 * Nothing is kept between calls.
 */
#include "scene/SceneKit.h"

#include <utility>

// Anchors at the parent's opposite corners with a zero size difference make the child exactly as
// large as its parent: under the 1080 by 1920 canvas it is 1080 by 1920, and it follows when the
// parent changes.
platform::GameObject* SceneKit::Screen(platform::GameObject* parent, const std::string& name, bool active) {
    platform::GameObject* o = parent->CreateChild(name);
    platform::RectTransform& rt = o->transform();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    o->SetActive(active);
    return o;
}

platform::Text* SceneKit::Label(platform::GameObject* parent, const std::string& name,
                                const std::string& text) {
    return parent->CreateChild(name)->AddComponent<platform::Text>(text);
}

platform::Button* SceneKit::Button(platform::GameObject* parent, const std::string& name,
                                   const std::string& caption) {
    platform::GameObject* o = parent->CreateChild(name);
    platform::Button* b = o->AddComponent<platform::Button>();
    // An empty caption makes no text child, which leaves the caller free to add a "Caption" of its
    // own and keep the pointer, as the snack bar does.
    if (!caption.empty()) Label(o, "Caption", caption);
    return b;
}

platform::InputField* SceneKit::Input(platform::GameObject* parent, const std::string& name,
                                      platform::ContentType type, const std::string& placeholder) {
    platform::InputField* f = parent->CreateChild(name)->AddComponent<platform::InputField>();
    f->contentType = type;
    f->placeholder = placeholder;
    return f;
}

platform::Toggle* SceneKit::Toggle(platform::GameObject* parent, const std::string& name,
                                   const std::string& caption, bool isOn) {
    platform::GameObject* o = parent->CreateChild(name);
    platform::Toggle* t = o->AddComponent<platform::Toggle>();
    t->SetIsOnWithoutNotify(isOn);
    if (!caption.empty()) Label(o, "Label", caption);
    return t;
}

platform::Image* SceneKit::Picture(platform::GameObject* parent, const std::string& name,
                                   const std::string& sprite) {
    return parent->CreateChild(name)->AddComponent<platform::Image>(platform::Sprite(sprite));
}

std::string SceneKit::Trimmed(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t\r\n");
    // Text that is empty or all blanks ends here. Past this point a non-blank character exists, so
    // the search from the end finds one too: for "  ab " b is 2, the last is 3, and 3 - 2 + 1
    // keeps two characters.
    if (b == std::string::npos) return "";
    return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

// The action keeps whatever it captured, so a cloned button would still act on the original
// objects; templates need the Bind with a target.
void SceneKit::Bind(platform::Button* button, std::function<void()> action) {
    button->onClick.AddPersistentListener(std::move(action));
}

void SceneKit::Bind(platform::Button* button, Effect effect, std::function<void()> action) {
    button->onClick.AddPersistentListener([effect, action = std::move(action)] {
        VORN_SoundBase::PlayEffect(effect);
        // An empty action is allowed here and leaves a button that only plays its sound; calling
        // an empty std::function would throw.
        if (action) action();
    });
}
