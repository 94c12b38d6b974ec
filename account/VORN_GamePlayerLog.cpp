/*
 * Holds one round result and carries it between three forms: the object, a comma-separated line
 * for the file and a JSON text. MakeMd5 computes a check value from the ids, the round and the
 * chips. The writers AsString and AsJsonString compute it anew, while the readers FromString and
 * FromJson keep the value they find. Reading therefore proves nothing about a record; IsValid has
 * to be called afterwards to compare the two values.
 */
#include "account/VORN_GamePlayerLog.h"

#include <exception>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "account/VORN_User.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/VORN_FormatHelper.h"

namespace {

using Json = nlohmann::ordered_json;

// Empty parts are kept, so "a,,b" gives three parts and the positions stay fixed. The views point
// into the text behind line, which must outlive them.
std::vector<std::string_view> SplitComma(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t pos = line.find(',', start);
        if (pos == std::string_view::npos) {
            out.push_back(line.substr(start));
            return out;
        }
        out.push_back(line.substr(start, pos - start));
        start = pos + 1;
    }
}

// An exact stamp, or the empty date-time (quietly: a bad line is dropped by its check, not reported).
platform::DateTime ParseStamp(std::string_view text) {
    if (text.size() != 14) return {};
    for (char c : text)
        if (c < '0' || c > '9') return {};
    return DateTimeHelper::DateTimeFromSimpleStampString(text);
}

// False means that the key is absent, of another type or out of range; out then keeps its value,
// so a record field stays at its default.
template <class T>
bool Read(const Json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return false;
        out = it->template get<std::string>();
    } else {
        if (!it->is_number_integer()) return false;
        if (it->is_number_unsigned()) {
            const uint64_t u = it->template get<uint64_t>();
            // A parsed number without a minus sign is held as unsigned, so it is checked against
            // the largest T before the cast: 3000000000 read into an int32_t is above 2147483647
            // and is refused instead of wrapping.
            if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(u);
            return true;
        }
        const int64_t v = it->template get<int64_t>();
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(v);
    }
    return true;
}

}  // namespace

VORN_GamePlayerLog::VORN_GamePlayerLog(const platform::DateTime& logTime, std::string gameId,
                                       int32_t gameRound, std::string playerId, int64_t betChips,
                                       int64_t wonChips)
    : LogTime(logTime),
      GameId(std::move(gameId)),
      GameRound(gameRound),
      PlayerId(std::move(playerId)),
      BetChips(betChips),
      WonChips(wonChips) {
    Md5 = MakeMd5();
}

std::string VORN_GamePlayerLog::IdentityKey() const {
    // The check value is computed anew, so the key follows the content even if Md5 is empty or
    // does not match it.
    return RoundKey() + "/" + PlayerId + "/" + MakeMd5();
}

bool VORN_GamePlayerLog::IsSameLog(const VORN_GamePlayerLog& other) const {
    if (GameId.empty() || PlayerId.empty()) return false;
    return GameId == other.GameId && PlayerId == other.PlayerId && GameRound == other.GameRound &&
           BetChips == other.BetChips && WonChips == other.WonChips;
}

std::string VORN_GamePlayerLog::MakeMd5() const {
    // LogTime, the patterns and the marks are left out, so raising Commited or IsDb leaves the
    // check value as it was. A change to this list or its order would make lines already stored
    // fail IsValid.
    return VORN_FormatHelper::GetMd5(
        {GameId, std::to_string(GameRound), PlayerId, std::to_string(BetChips), std::to_string(WonChips)});
}

bool VORN_GamePlayerLog::IsValid() const {
    return !GameId.empty() && !PlayerId.empty() && GameRound > 0 && Md5 == MakeMd5();
}

bool VORN_GamePlayerLog::IsLocalUser() const {
    VORN_User* user = VORN_User::CurrentUser();
    return user && !user->UserId.empty() && user->UserId == PlayerId;
}

std::string VORN_GamePlayerLog::AsString() const {
    // FromString reads these fields by position, from the stamp at f[0] to the check value at
    // f[11], so the two must change together.
    return fmt::format("{},{},{},{},{},{},{},{},{},{},{},{}", DateTimeHelper::GetSimpleStampString(LogTime),
                       GameId, GameRound, PlayerId, BetChips, WonChips, static_cast<int32_t>(MyPattern),
                       static_cast<int32_t>(OpPattern), static_cast<int32_t>(SideBetTarget), Commited ? 1 : 0,
                       IsDb ? 1 : 0, MakeMd5());
}

VORN_GamePlayerLog VORN_GamePlayerLog::FromString(const std::string& line) {
    VORN_GamePlayerLog log;
    const std::vector<std::string_view> f = SplitComma(line);
    if (f.size() < FIELD_COUNT) {
        // The fields that are there are read; the record stays invalid (no check value).
        return log;
    }
    log.LogTime = ParseStamp(f[0]);
    log.GameId = std::string(f[1]);
    log.GameRound = VORN_FormatHelper::SafeParseInt(f[2]);
    log.PlayerId = std::string(f[3]);
    log.BetChips = VORN_FormatHelper::SafeParseLong(f[4], 0);
    log.WonChips = VORN_FormatHelper::SafeParseLong(f[5], 0);
    // Patterns and target are written as 0 and not used; an unknown value is not kept.
    log.MyPattern = NIU_PATTERN_NONE;
    log.OpPattern = NIU_PATTERN_NONE;
    log.SideBetTarget = ::SideBetTarget::NONE;
    log.Commited = f[9] == "1";
    log.IsDb = f[10] == "1";
    // Taken as it stands and not recomputed, as IsValid would otherwise compare the content with
    // itself.
    log.Md5 = std::string(f[11]);
    return log;
}

std::string VORN_GamePlayerLog::AsJsonString() const {
    try {
        Json j = Json::object();
        j["t"] = DateTimeHelper::GetSimpleStampString(LogTime);
        j["d"] = GameId;
        j["r"] = GameRound;
        j["p"] = PlayerId;
        j["b"] = BetChips;
        j["w"] = WonChips;
        j["c"] = Commited ? 1 : 0;
        j["m"] = MakeMd5();
        j["mp"] = static_cast<int32_t>(MyPattern);
        j["op"] = static_cast<int32_t>(OpPattern);
        j["st"] = static_cast<int32_t>(SideBetTarget);
        // dump throws on text that is not valid UTF-8; the caller then gets an empty string.
        return j.dump();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AsJsonString");
        return {};
    }
}

std::optional<VORN_GamePlayerLog> VORN_GamePlayerLog::FromJson(const std::string& json) {
    // With false as the third argument, malformed text gives a discarded value instead of an
    // exception.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return FromJson(j);
}

std::optional<VORN_GamePlayerLog> VORN_GamePlayerLog::FromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    VORN_GamePlayerLog log;
    std::string stamp;
    if (Read(j, "t", stamp)) log.LogTime = ParseStamp(stamp);
    Read(j, "d", log.GameId);
    Read(j, "r", log.GameRound);
    Read(j, "p", log.PlayerId);
    Read(j, "b", log.BetChips);
    Read(j, "w", log.WonChips);
    // The patterns and the target written by AsJsonString are not read back, and IsDb has no key
    // in this form.
    Read(j, "m", log.Md5);
    // "c" counts when it reads "1", as a number or as a text.
    if (auto it = j.find("c"); it != j.end())
        log.Commited = (it->is_number_integer() && it->get<int64_t>() == 1) ||
                       (it->is_string() && it->get<std::string>() == "1");
    return log;
}

std::string VORN_GamePlayerLog::ToString() const {
    // Prints the Md5 the record holds, not a recomputed one.
    return fmt::format("{} {}_{} {}: B={} W={} S={} {}x{} T={}, {}",
                       DateTimeHelper::GetSimpleStampString(LogTime), GameId, GameRound, PlayerId, BetChips,
                       WonChips, Score(), static_cast<int32_t>(MyPattern), static_cast<int32_t>(OpPattern),
                       static_cast<int32_t>(SideBetTarget), Md5);
}
