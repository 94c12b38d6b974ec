/*
 * Converts the four settings to and from JSON and keeps them in a file per user id. LoadFile reads
 * the text and passes it to Overwrite, while SaveFile writes what ToJson gives. Both catch
 * standard exceptions and log them, so callers see no throw from a bad file.
 */
#include "lobby/UserConfig.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "account/VORN_UserFile.h"
#include "foundation/core/VORN_FormatHelper.h"

namespace {

using Json = nlohmann::ordered_json;

void ReadBool(const Json& j, const char* key, bool& out) {
    // A missing key or a value of another type leaves the field alone: {"m":true,"s":1} turns m on
    // and keeps s as it was.
    auto it = j.find(key);
    if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}

}  // namespace

void UserConfig::Overwrite(const std::string& json) {
    // With exceptions switched off, a syntax error gives a discarded value, which the next line
    // turns into the documented exception.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::invalid_argument("user config: not a JSON object");
    ReadBool(j, "m", m);
    ReadBool(j, "s", s);
    ReadBool(j, "vs", vs);
    ReadBool(j, "vt", vt);
}

std::string UserConfig::ToJson() const {
    Json j = Json::object();
    j["m"] = m;
    j["s"] = s;
    j["vs"] = vs;
    j["vt"] = vt;
    return j.dump();
}

bool UserConfig::LoadFile(const std::string& uid) {
    try {
        std::optional<std::string> text = VORN_UserFile(uid).ReadConfigFile();
        if (!text || text->empty()) return false;
        Overwrite(*text);
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "UserConfig.LoadFile");
    }
    return false;
}

void UserConfig::SaveFile(const std::string& uid) const {
    try {
        VORN_UserFile(uid).WriteConfigFile(ToJson());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "UserConfig.SaveFile");
    }
}
