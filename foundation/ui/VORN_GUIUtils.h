#pragma once
// Layout helpers of the app's screens: the main canvas's size (sliding layers move by its width),
// the edge offsets of a rectangle, and HTML colour strings.

#include <string_view>

#include "platform/runtime/GameObject.h"
#include "platform/runtime/Math.h"

class VORN_GUIUtils {
public:
    VORN_GUIUtils() = delete;

    static constexpr const char* MAIN_CANVAS_TAG = "MainCanvas";

    // The object tagged "MainCanvas" in the current Player, or null.
    static platform::GameObject* GetMainCanvas();
    // The size of the main canvas's rectangle; (0, 0) when there is no main canvas.
    static platform::Vector2 GetMainCanvasSize();

    // The lower-left and upper-right corners of a rectangle relative to its anchors. Setting one
    // moves that edge only (the size and position change, the other edge stays).
    static platform::Vector2 GetOffsetMin(const platform::RectTransform& rt);
    static platform::Vector2 GetOffsetMax(const platform::RectTransform& rt);
    static void SetOffsetMin(platform::RectTransform& rt, platform::Vector2 value);
    static void SetOffsetMax(platform::RectTransform& rt, platform::Vector2 value);

    // "#RGB", "#RRGGBB", "#RGBA", "#RRGGBBAA" (hex digits of either case) and the names red, cyan,
    // blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white, silver, grey, gray, black,
    // orange, brown, maroon, green, olive, navy, teal, aqua, magenta. False, leaving `out`, otherwise.
    static bool TryParseHtmlString(std::string_view html, platform::Color& out);
};
