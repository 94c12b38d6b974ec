/*
 * Writes the user's answer as JSON text, the option as its integer.
 */
#include "foundation/shell/VORN_DeleteAccountOption.h"

#include <nlohmann/json.hpp>

std::string VORN_DeleteAccountOption::ToString() const {
    nlohmann::ordered_json j;
    j["Option"] = static_cast<int32_t>(Option);
    return j.dump();
}
