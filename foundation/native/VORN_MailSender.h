#pragma once
// Support mails: composes a "mailto:" link and hands it to the system mail app through the Player's
// URL opener. Failures are dropped (to the failure hook); the user sees nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VORN_MailSender {
public:
    VORN_MailSender() = delete;

    // Opens "mailto:" + to + "?subject=" + escaped subject + "&body=" + escaped body. In the body every
    // "<br/>" becomes a line feed first. `to` is not escaped; a missing text adds nothing.
    static void Send(const std::string& to, const std::optional<std::string>& subjectText,
                     const std::optional<std::string>& bodyText);
    // The support mail: the configured address, the configured title format filled with the app name
    // and version, and the body term filled with the device model, the operating system, the screen
    // size in pixels ("W x H") and the user record's service ticket (empty without a user record).
    static void SendContact();

    // Form-style URL escaping (UTF-8 bytes; letters, digits and "-_.*" stay, a blank becomes "+",
    // everything else "%XX"), after which every "+" becomes "%20". A "+" of the text itself is
    // "%2B" by then, so it never reads as a blank. None stays none.
    static std::optional<std::string> EscapeText(const std::optional<std::string>& text);
    // "{0}", "{1}" ... of a composite format replaced by the arguments (a missing argument is the empty
    // text; "{{" and "}}" are braces; alignment and format parts are ignored). Throws
    // std::invalid_argument for a malformed format or an index beyond the arguments.
    static std::string FormatText(std::string_view format,
                                  const std::vector<std::optional<std::string>>& args);
};
