#pragma once
// The base of the per-player records a table game keeps in a player's extra data, stored under
// UniqueKey and carried as a key-value table.

#include <optional>
#include <string>

namespace platform {
class Table;
}  // namespace platform

class GameSerializable {
public:
    GameSerializable() = default;
    virtual ~GameSerializable() = default;

    virtual std::string UniqueKey() const;
    // None when the record cannot be written.
    virtual std::optional<platform::Table> Serialize() const;
    // False when the table is not a record of this kind; the record then stays as it was.
    virtual bool Deserialize(const platform::Table& data);
};
