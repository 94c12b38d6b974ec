/*
 * Converts the mission record between its fields and JSON text, and reads and writes that text
 * through VORN_UserFile. Overwrite merges into the existing fields, so a partial object changes
 * just the keys it holds usable values for. The time accessors sit on top of the text fields,
 * which remain the source of truth; the cached date-times are checked against them on each read.
 */
#include "lobby/MissionDbRecord.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "account/VORN_UserFile.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/VORN_FormatHelper.h"

namespace {

using Json = nlohmann::ordered_json;

// Accepts whole JSON numbers only: 3.0, true and "3" all give nullopt. The parser stores
// non-negative integers as unsigned, so values above the int64 maximum are refused before the cast
// could turn them negative.
std::optional<int64_t> ReadInteger(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(v);
    }
    return it->get<int64_t>();
}

// The range check comes before the cast, so a number outside NONE to COMPLETED never reaches the
// enum and the old status stays.
void ReadStatus(const Json& j, const char* key, MISSION_STATUS& out) {
    auto v = ReadInteger(j, key);
    if (v && *v >= 0 && *v <= static_cast<int64_t>(MISSION_STATUS::COMPLETED))
        out = static_cast<MISSION_STATUS>(*v);
}

void ReadInt32(const Json& j, const char* key, int32_t& out) {
    auto v = ReadInteger(j, key);
    if (v && *v >= std::numeric_limits<int32_t>::min() && *v <= std::numeric_limits<int32_t>::max())
        out = static_cast<int32_t>(*v);
}

// Null clears the text, while a missing key or another type keeps it.
void ReadText(const Json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_string())
        out = it->get<std::string>();
    else if (it->is_null())
        out.clear();
}

}  // namespace

void MissionDbRecord::Overwrite(const std::string& json) {
    // With exceptions turned off, a syntax error comes back as a discarded value, so bad syntax
    // and a non-object share one throw, before any field has changed.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::invalid_argument("mission record: not a JSON object");
    ReadStatus(j, "m1", m1);
    ReadStatus(j, "m2", m2);
    ReadStatus(j, "m3", m3);
    ReadInt32(j, "m3c", m3c);
    ReadText(j, "m3ct", m3ct);
    ReadInt32(j, "r", r);
    ReadText(j, "rt", rt);
    ReadText(j, "bt", bt);
}

std::string MissionDbRecord::ToJson() const {
    Json j = Json::object();
    j["m1"] = static_cast<int32_t>(m1);
    j["m2"] = static_cast<int32_t>(m2);
    j["m3"] = static_cast<int32_t>(m3);
    j["m3c"] = m3c;
    j["m3ct"] = m3ct;
    j["r"] = r;
    j["rt"] = rt;
    j["bt"] = bt;
    return j.dump();
}

bool MissionDbRecord::LoadFile(const std::string& uid) {
    try {
        std::optional<std::string> text = VORN_UserFile(uid).ReadMissionFile();
        // A missing or empty file is an ordinary case and is not logged; only an exception reaches
        // the hook.
        if (!text || text->empty()) return false;
        Overwrite(*text);
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "MissionDbRecord.LoadFile");
    }
    return false;
}

void MissionDbRecord::SaveFile(const std::string& uid) const {
    try {
        // ToJson stays inside the try because dump throws on text that is not valid UTF-8.
        VORN_UserFile(uid).WriteMissionFile(ToJson());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "MissionDbRecord.SaveFile");
    }
}

// The cache is keyed by the text it was parsed from, so Overwrite or a direct write to a public
// field needs no invalidation: the next read sees different text and parses again. Empty text
// skips the parser and gives the default DateTime.
platform::DateTime MissionDbRecord::Parse(const std::string& text, std::optional<Cached>& cache) {
    if (!cache || cache->text != text) {
        platform::DateTime value;
        if (!text.empty()) value = DateTimeHelper::DateTimeFromSimpleStampString(text);
        cache = Cached{text, value};
    }
    return cache->value;
}

platform::DateTime MissionDbRecord::DailyPlayCountTime() const {
    return Parse(m3ct, m_countTime);
}
void MissionDbRecord::DailyPlayCountTime(const platform::DateTime& value) {
    m3ct = DateTimeHelper::GetSimpleStampString(value);
    // Storing the new text together with its value lets the next read return that value without
    // parsing. The text must be set first, since it is the cache key.
    m_countTime = Cached{m3ct, value};
}
platform::DateTime MissionDbRecord::RewardDayTimerStartTime() const {
    return Parse(rt, m_timerStart);
}
void MissionDbRecord::RewardDayTimerStartTime(const platform::DateTime& value) {
    rt = value.IsEmpty() ? std::string() : DateTimeHelper::GetSimpleStampString(value);
    m_timerStart = Cached{rt, value};
}
platform::DateTime MissionDbRecord::GetLoginBonusTime() const {
    return Parse(bt, m_bonusTime);
}
void MissionDbRecord::GetLoginBonusTime(const platform::DateTime& value) {
    bt = value.IsEmpty() ? std::string() : DateTimeHelper::GetSimpleStampString(value);
    m_bonusTime = Cached{bt, value};
}
