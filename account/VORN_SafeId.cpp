/*
 * Checks the length first and then compares each character with a fixed ASCII set, so a slash, a
 * space or any byte of a multi-byte UTF-8 letter makes either check fail.
 */
#include "account/VORN_SafeId.h"

namespace {

bool IsIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

bool VORN_SafeId::IsSafeId(std::string_view id) {
    if (id.empty() || id.size() > MAX_ID_LENGTH) return false;
    for (char c : id)
        if (!IsIdChar(c)) return false;
    return true;
}

bool VORN_SafeId::IsSafeFileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_ID_LENGTH || name == "." || name == "..") return false;
    for (char c : name)
        if (!IsIdChar(c) && c != '.') return false;
    return true;
}
