#pragma once
// Internal: the JSON tree of the database kept as one row per leaf, (path, scalar JSON text), in the
// table `nodes`. A node exists when a leaf lies at or below it. Objects whose keys are exactly
// "0".."n-1" read back as arrays; empty objects and arrays are not stored (they read as no value).

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/SqliteDb.h"

namespace platform::cloud::detail {

// The value at `path` (stored form, "" for the root); null when nothing is stored there.
nlohmann::ordered_json ReadNode(SqliteDb& db, const std::string& path);
bool NodeExists(SqliteDb& db, const std::string& path);
// Whether a value holds no leaf at all (null, {}, [], {"x":null}, ...): writing it is a removal.
bool IsRemoval(const nlohmann::ordered_json& value);
// Replaces the node at `path` with `value` (a removal when IsRemoval); leaves above it that would hide
// it are removed. Run inside a write transaction; `value` must have passed CheckValue.
void WriteNode(SqliteDb& db, const std::string& path, const nlohmann::ordered_json& value);

// Whether two values store alike: the same leaves at the same places, whatever the key order, arrays
// and objects keyed "0".."n-1" alike, nulls and empty objects and arrays counting as nothing, numbers
// compared by value.
bool SameStoredValue(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

// Checks the keys of a value about to be written (valid keys, depth) and replaces every server-timestamp
// placeholder by nowMs. Empty text when fine, otherwise what is wrong.
std::string CheckValue(nlohmann::ordered_json& value, int64_t nowMs, size_t depthLeft);

}  // namespace platform::cloud::detail
