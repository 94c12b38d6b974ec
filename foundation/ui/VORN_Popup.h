#pragma once
// The component on the root of every modal popup. Opening dims the screen behind the popup with two
// generated backgrounds (a transparent one that keeps touches off the screens beneath and a visible
// one that fades in), sorts the popup above the main canvas, puts it on the back-key stack and
// counts it as open. Closing counts it as closed at once, fades the dim background out, plays the
// popup's "Close" animation and destroys the popup after destroyTime; the destruction raises
// OnClose and takes the popup off the back-key stack.
//
// The count of open popups belongs to the current Player.

#include <string>

#include "foundation/ui/IBackKeyTarget.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Widgets.h"
#include "platform/tween/Tween.h"

class VORN_Popup : public platform::Cloneable<VORN_Popup>, public IBackKeyTarget {
public:
    static constexpr const char* POPUP_SORTING_LAYER_NAME = "Foreground";
    static constexpr int POPUP_SORTING_ORDER = 99;  // its dim background 98, its particles 100
    static constexpr float IMMEDIATE_DESTORY_TIME = 0.1f;
    static constexpr float BACKGROUND_FADE_IN_TIME = 0.4f;
    static constexpr float BACKGROUND_FADE_OUT_TIME = 0.2f;

    platform::Color backgroundColor = {10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 0.6f};
    float destroyTime = 0.5f;                             // from the start of closing to the destruction
    platform::Weak<platform::GameObject> m_background;    // the visible dim background
    platform::Weak<platform::GameObject> m_background_0;  // the transparent one beneath it
    bool IgnoreBackKey = false;
    platform::Event<> OnClose;  // raised when the popup is destroyed, unless ignoreOnClose
    bool ignoreOnClose = true;

    VORN_Popup() = default;
    VORN_Popup(const VORN_Popup& o);

    // Called by the opener right after the popup was made.
    void Open();
    // Animated close; closeImmediately shortens the destroy delay to IMMEDIATE_DESTORY_TIME. Only
    // the first close of a popup counts it as closed; later ones change nothing.
    void Close(bool closeImmediately);
    // Close and destroy in this frame (also ends a close that is waiting for its delay).
    void CloseNow();
    void OnBackKey() override;

    bool IsOpen() const { return m_counted; }
    bool IsClosing() const { return m_closing; }

    // Open popups of the current Player. Writing true counts one more, false one fewer (never
    // below 0).
    static bool hasPopup();
    static void SetHasPopup(bool value);
    static int PopupCounter();

    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "VORN_Popup"; }

private:
    struct Statics {
        int m_popup_counter = 0;
    };

    void SetOpen(bool open);
    void AddBackgrounds();
    platform::GameObject* MakeBackground(const char* name, platform::GameObject* parent);
    void AdjustSorting();
    void FadeBackground(float to, float duration);
    void BeginClose();
    platform::Routine DestroyAfter(float seconds);
    void DestroyPopup();
    void RemoveFromBackKeyStack();

    bool m_counted = false;  // counted as open; cleared by the first close
    bool m_closing = false;
    bool m_destroying = false;
    platform::Tween m_fade;
    platform::RoutineHandle m_destroyRoutine;
};
