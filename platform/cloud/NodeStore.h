#pragma once
// Internal: the JSON tree of the database kept in the table `nodes` as rows (path, JSON text), one for
// each node written whole: its value, arrays stored as objects keyed "0".."n-1", without nulls and
// empty objects. Rows never lie inside one another: a write below a row splits that row into rows of
// its members along the way, and a write at a node replaces the rows below it. (A file with a row per
// leaf, as earlier versions kept it, is such a table too.) A node exists when a leaf lies at or below
// it. Objects whose keys are exactly "0".."n-1" read back as arrays; empty objects and arrays are not
// stored (they read as no value). Members read back in the byte order of their paths.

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
