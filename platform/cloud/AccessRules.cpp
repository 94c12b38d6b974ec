#include "platform/cloud/AccessRules.h"

#include <array>
#include <string_view>

namespace platform::cloud::detail {

namespace {

// Top-level folders whose second segment is the owning user's id.
constexpr std::array<std::string_view, 6> kPerUserRoots = {"users",   "chip", "vip",
                                                           "mission", "buy",  "gamelog"};

bool IsOwnNode(const std::string& uid, const Segments& path) {
    if (uid.empty() || path.size() < 2 || path[1] != uid) return false;
    for (auto root : kPerUserRoots) {
        if (path[0] == root) return true;
    }
    return false;
}

// /gamelog/{player}/{round key} and below: one game record of any player.
bool IsGameRecordOrBelow(const Segments& path) {
    return path.size() >= 3 && path[0] == "gamelog";
}

}  // namespace

Access DbReadAccess(const std::string& uid, const Segments& path) {
    if (uid.empty()) return Access::Deny;
    if (IsOwnNode(uid, path)) return Access::Allow;
    // Any client at the table checks whether another player's round is stored or credited already.
    if (IsGameRecordOrBelow(path)) return Access::Allow;
    return Access::Deny;
}

Access DbWriteAccess(const std::string& uid, const Segments& path, bool removal) {
    if (uid.empty()) return Access::Deny;
    if (IsOwnNode(uid, path)) return Access::Allow;
    // The client that logged another player's round uploads it whole, once: it may create the record
    // node but never change, mark or remove a record that is stored already.
    if (!removal && path.size() == 3 && path[0] == "gamelog") return Access::AllowIfAbsent;
    return Access::Deny;
}

bool StorageWriteAllowed(const std::string& uid, const Segments& path) {
    // images/{uid}.{ext}: each user's one avatar photo.
    if (uid.empty() || path.size() != 2 || path[0] != "images") return false;
    const std::string& name = path[1];
    size_t dot = name.find('.');
    return dot != std::string::npos && name.substr(0, dot) == uid && dot + 1 < name.size();
}

bool StorageReadAllowed(const std::string& uid, const Segments& path) {
    return !uid.empty() && !path.empty() && path[0] == "images";
}

}  // namespace platform::cloud::detail
