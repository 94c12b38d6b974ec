/*
 * Gives screens the main canvas and its size, forwards edge offsets to RectTransformExtensions and
 * parses HTML colours. The parser takes one of two paths: a leading # means hex digits, anything
 * else is looked up in a table of names. It keeps no state between calls apart from that constant
 * table.
 */
#include "foundation/ui/VORN_GUIUtils.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "foundation/widgets/RectTransformExtensions.h"
#include "platform/runtime/Player.h"

using platform::Color;
using platform::RectTransform;
using platform::Vector2;

platform::GameObject* VORN_GUIUtils::GetMainCanvas() {
    platform::Player* p = platform::Player::Current();
    return p ? p->FindWithTag(MAIN_CANVAS_TAG) : nullptr;
}

Vector2 VORN_GUIUtils::GetMainCanvasSize() {
    platform::GameObject* canvas = GetMainCanvas();
    return canvas ? canvas->transform().size() : Vector2::zero();
}

// The same edge offsets as the layout helpers use.
Vector2 VORN_GUIUtils::GetOffsetMin(const RectTransform& rt) {
    return RectTransformExtensions::OffsetMin(rt);
}

Vector2 VORN_GUIUtils::GetOffsetMax(const RectTransform& rt) {
    return RectTransformExtensions::OffsetMax(rt);
}

void VORN_GUIUtils::SetOffsetMin(RectTransform& rt, Vector2 value) {
    RectTransformExtensions::SetOffsetMin(rt, value);
}

void VORN_GUIUtils::SetOffsetMax(RectTransform& rt, Vector2 value) {
    RectTransformExtensions::SetOffsetMax(rt, value);
}

namespace {

// Returns 0 to 15, or -1 for a character that is not a hex digit, which the parser uses to reject
// the whole string.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool VORN_GUIUtils::TryParseHtmlString(std::string_view html, Color& out) {
    if (html.empty()) return false;
    if (html.front() == '#') {
        const std::string_view hex = html.substr(1);
        // The length after the # decides the form: 3 or 4 digits give one per channel, 6 or 8 give
        // two, and other lengths are refused.
        const bool shortForm = hex.size() == 3 || hex.size() == 4;
        if (!shortForm && hex.size() != 6 && hex.size() != 8) return false;
        // Channels start at 255, so alpha stays opaque when the string has only three channels.
        std::array<int, 4> channel = {255, 255, 255, 255};
        const size_t width = shortForm ? 1 : 2;
        // One pass per channel in the order red, green, blue, alpha. The accepted lengths are
        // multiples of width and give at most four channels, so neither hex nor channel is read or
        // written past its end.
        for (size_t i = 0; i * width < hex.size(); ++i) {
            int v = 0;
            for (size_t k = 0; k < width; ++k) {
                const int d = HexDigit(hex[i * width + k]);
                if (d < 0) return false;
                v = v * 16 + d;
            }
            // Multiplying by 17 repeats the digit, as d * 16 + d: "#F80" gives 255, 136, 0. In the
            // long form "#FF8000" gives 255, 128, 0.
            channel[i] = shortForm ? v * 17 : v;
        }
        // Written only after all digits have passed, so a bad digit late in the string leaves the
        // caller's colour untouched.
        out = Color::FromBytes(channel[0], channel[1], channel[2], channel[3]);
        return true;
    }
    static const std::pair<const char*, Color> kNames[] = {
        {"red", Color(1, 0, 0)},
        {"cyan", Color(0, 1, 1)},
        {"aqua", Color(0, 1, 1)},
        {"blue", Color(0, 0, 1)},
        {"darkblue", Color::FromBytes(0, 0, 160)},
        {"lightblue", Color::FromBytes(173, 216, 230)},
        {"purple", Color::FromBytes(128, 0, 128)},
        {"yellow", Color(1, 1, 0)},
        {"lime", Color(0, 1, 0)},
        {"fuchsia", Color(1, 0, 1)},
        {"magenta", Color(1, 0, 1)},
        {"white", Color(1, 1, 1)},
        {"silver", Color::FromBytes(192, 192, 192)},
        {"grey", Color::FromBytes(128, 128, 128)},
        {"gray", Color::FromBytes(128, 128, 128)},
        {"black", Color(0, 0, 0)},
        {"orange", Color::FromBytes(255, 165, 0)},
        {"brown", Color::FromBytes(165, 42, 42)},
        {"maroon", Color::FromBytes(128, 0, 0)},
        {"green", Color::FromBytes(0, 128, 0)},
        {"olive", Color::FromBytes(128, 128, 0)},
        {"navy", Color::FromBytes(0, 0, 128)},
        {"teal", Color::FromBytes(0, 128, 128)},
    };
    std::string lower(html);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold. Lowering the copy makes "Red" match "red".
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [name, color] : kNames) {
        if (lower == name) {
            out = color;
            return true;
        }
    }
    return false;
}
