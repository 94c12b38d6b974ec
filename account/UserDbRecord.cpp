/*
 * Converts a user to and from the JSON text kept in the database. Saving runs FromUser and then
 * ToJson. Loading runs Overwrite, which changes only the members it finds a usable value for, and
 * then CopyTo, which applies the result to a live user. Photo addresses pass through the host
 * rewrite on the way into the user, not on the way out.
 */
#include "account/UserDbRecord.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "account/VORN_MemberManager.h"
#include "account/VORN_SafeId.h"
#include "account/VORN_User.h"

namespace {

using Json = nlohmann::ordered_json;

void ReadText(const Json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_string())
        out = it->get<std::string>();
    else if (it->is_null())
        out.clear();
}

void ReadInt32(const Json& j, const char* key, int32_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return;
    // The parser holds non-negative integers as unsigned, so they are compared as uint64_t first;
    // read as int64_t, a value above 2^63-1 would turn negative. For example 3000000000 exceeds
    // 2147483647, so `out` keeps its value.
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) out = static_cast<int32_t>(v);
        return;
    }
    auto v = it->get<int64_t>();
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        out = static_cast<int32_t>(v);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so the loop ends even when `to` contains
    // `from`.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

}  // namespace

UserDbRecord UserDbRecord::FromUser(const VORN_User& user) {
    UserDbRecord r;
    r.t = VORN_User::AccountTypeToString(user.AccountType);
    r.mid = user.MemberId;
    r.n = user.DisplayName;
    r.pi = user.PhotoIndex;
    r.pu = user.PhotoUri;
    r.ps = user.SnsPhotoUri;
    r.puz = user.UploadPhotoZ;
    r.psz = user.SnsPhotoZ;
    r.sid = user.SnsUid;
    r.sn = user.SnsDisplayName;
    r.e = user.Email;
    return r;
}

std::string UserDbRecord::ToJson() const {
    // ordered_json writes keys in insertion order, so the order of these assignments is the stored
    // order.
    Json j = Json::object();
    j["t"] = t;
    j["mid"] = mid;
    j["n"] = n;
    j["pi"] = pi;
    j["pu"] = pu;
    j["ps"] = ps;
    j["puz"] = puz;
    j["psz"] = psz;
    j["sid"] = sid;
    j["sn"] = sn;
    j["e"] = e;
    return j.dump();
}

void UserDbRecord::Overwrite(const std::string& json) {
    // With exceptions off, malformed text gives a discarded value, which the next line turns into
    // the one exception callers have to expect.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::invalid_argument("user record: not a JSON object");
    ReadText(j, "t", t);
    ReadText(j, "mid", mid);
    ReadText(j, "n", n);
    ReadInt32(j, "pi", pi);
    ReadText(j, "pu", pu);
    ReadText(j, "ps", ps);
    ReadInt32(j, "puz", puz);
    ReadInt32(j, "psz", psz);
    ReadText(j, "sid", sid);
    ReadText(j, "sn", sn);
    ReadText(j, "e", e);
}

void UserDbRecord::CopyTo(VORN_User& user) const {
    // The member id names the user's local folder: a stored one of another form is not taken.
    if (VORN_SafeId::IsSafeId(mid)) user.MemberId = mid;
    // A guest without a usable stored id gets one derived from the user id; other account types
    // keep an empty one.
    if (user.AccountType == AUTH_ACCOUNT_TYPE::GUEST && user.MemberId.empty())
        user.MemberId = VORN_MemberManager::GetMemberIdFromGuestId(user.UserId);
    // An empty stored name keeps the current one, whereas an empty photo address below clears the
    // user's.
    if (!n.empty()) user.DisplayName = n;
    user.PhotoIndex = pi;
    user.PhotoUri = pu.empty() ? std::string() : RewritePhotoHost(pu);
    user.UploadPhotoZ = puz;
    user.SnsPhotoZ = psz;
}

std::string UserDbRecord::RewritePhotoHost(const std::string& uri) {
    return ReplaceAll(uri, OLD_PHOTO_HOST, PHOTO_HOST);
}
