/*
 * Builds mail links and opens them on the device. SendContact fills the configured title and body
 * formats through FormatText and passes the results to Send, which escapes them and opens the
 * link. Both catch standard exceptions and log them, so a malformed format means that no mail
 * opens rather than an error for the caller.
 */
#include "foundation/native/VORN_MailSender.h"

#include <exception>
#include <stdexcept>

#include "account/VORN_User.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Device.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SystemInfo.h"

namespace {

// Compares byte ranges instead of using the locale-dependent character functions, so bytes of
// UTF-8 sequences are escaped under any locale.
bool StaysAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '*';
}

// Form-style escaping: a blank is "+", every other byte outside the plain set "%XX".
std::string FormEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three characters per byte is the worst case, so the text never has to grow while it is
    // built.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (StaysAsIs(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high half of the byte comes first: 0xC3 is written as "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement containing `from` is not replaced
// again. `from` must not be empty, since it would match everywhere and the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

}  // namespace

std::optional<std::string> VORN_MailSender::EscapeText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // The order matters: "a+b c" is first "a%2Bb+c" and then "a%2Bb%20c". Mail apps may show a
    // plus sign in a mailto link literally, hence the second step.
    return ReplaceAll(FormEscape(*text), "+", "%20");
}

std::string VORN_MailSender::FormatText(std::string_view format,
                                        const std::vector<std::optional<std::string>>& args) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            throw std::invalid_argument("format: unmatched '}'");
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        const size_t close = format.find('}', i);
        if (close == std::string_view::npos) throw std::invalid_argument("format: unmatched '{'");
        std::string_view item = format.substr(i + 1, close - i - 1);
        const size_t end = item.find_first_of(",:");
        // Without a separator `end` is npos and the whole item is taken. "{0,5}" and "{0 }" both
        // give "0", while "{ 0}" is refused because only trailing blanks are dropped.
        std::string_view digits = item.substr(0, end);
        while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
        // Six digits at most keep the index at or below 999999, so the sum below cannot overflow.
        if (digits.empty() || digits.size() > 6) throw std::invalid_argument("format: bad placeholder");
        size_t index = 0;
        for (char d : digits) {
            if (d < '0' || d > '9') throw std::invalid_argument("format: bad placeholder");
            index = index * 10 + static_cast<size_t>(d - '0');
        }
        if (index >= args.size()) throw std::invalid_argument("format: argument index out of range");
        // The argument goes straight to the output and is not scanned, so braces inside it are
        // plain text.
        if (args[index]) out += *args[index];
        i = close;
    }
    return out;
}

void VORN_MailSender::Send(const std::string& to, const std::optional<std::string>& subjectText,
                           const std::optional<std::string>& bodyText) {
    try {
        std::optional<std::string> body = bodyText;
        // Must come before escaping, which would turn the tag into "%3Cbr%2F%3E" and leave nothing
        // to match.
        if (body) body = ReplaceAll(*body, "<br/>", "\n");
        const std::string url = "mailto:" + to + "?subject=" + EscapeText(subjectText).value_or("") +
                                "&body=" + EscapeText(body).value_or("");
        platform::Player::Require().Device().OpenURL(url);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_MailSender.Send");
    }
}

void VORN_MailSender::SendContact() {
    try {
        platform::Player& player = platform::Player::Require();
        platform::SystemInfo& system = player.System();
        const std::string to = VORN_ConfigController::SERVICE_EMAIL_ADDR();
        const std::string subject = FormatText(VORN_ConfigController::SERVICE_EMAIL_TITLE(),
                                               {ScriptLocalization::App_Name(), system.AppVersion()});
        const std::string screen = FormatText(
            "{0} x {1}", {std::to_string(system.ScreenWidth()), std::to_string(system.ScreenHeight())});
        // Stays none without a user record, which FormatText writes as empty text. The fifth
        // argument below is none for a similar reason: a "{4}" in the body term yields nothing
        // instead of throwing.
        std::optional<std::string> ticket;
        if (const VORN_User* user = VORN_User::CurrentUser()) ticket = user->ServiceTicket();
        const std::string body =
            FormatText(ScriptLocalization::SERVICE_EMAIL_BODY(),
                       {system.DeviceModel(), system.OperatingSystem(), screen, ticket, std::nullopt});
        Send(to, subject, body);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_MailSender.SendContact");
    }
}
