#pragma once
// What the user sees, as text: the top screen (texts, buttons with their captions, toggles, input
// fields with passwords hidden, a form's validation prompt as "! " lines, pictures) and the names of
// the shown screens beneath it, then the open popups and pickers, the snack bar's message, the busy
// mask and the loading overlay with its prompt and bar. Buttons are written [Name "Caption"];
// `tap Screen/Name` presses one.

#include <string>

namespace platform {
class Player;
}

class ScreenPrinter {
public:
    ScreenPrinter() = delete;

    static std::string Describe(platform::Player& player);
};
