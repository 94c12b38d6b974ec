/*
 * Names the scripted answers and searches nested profile tables, depth first, for a picture
 * address.
 */
#include "platform/sdk/SdkTypes.h"

namespace platform::sdk {

const char* AnswerName(Answer answer) {
    switch (answer) {
        case Answer::Accept:
            return "Accept";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Fail:
            return "Fail";
        case Answer::Late:
            return "Late";
        case Answer::Never:
            return "Never";
    }
    // Reached only by a value outside the enumerators.
    return "Accept";
}

namespace {

std::optional<std::string> FindUrlAt(const platform::Table& t, int depth, int maxDepth) {
    if (depth > maxDepth) return std::nullopt;
    if (auto* u = t.GetString("url")) return *u;
    for (const auto& e : t) {
        if (auto* sub = e.value.AsTable()) {
            // For picture -> data -> url the text is found at depth 3, so a maxDepth of 2 returns
            // none.
            if (auto u = FindUrlAt(*sub, depth + 1, maxDepth)) return u;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProfileUrl(const platform::Table& profile, int maxDepth) {
    return FindUrlAt(profile, 1, maxDepth);
}

}  // namespace platform::sdk
