/*
 * Turns the catalogue's CSV text into typed rows and hands out the list for a table kind. LoadCsv
 * runs ReadTables once per asset; that parses the text and passes each row through a RowReader to
 * ReadRow, which fills one GameTableInfo. A cell that cannot be read throws CellError, which
 * ReadTables catches and turns into a message, so bad cells reach LoadCsv as text and not as
 * exceptions. Until LoadCsv has run, TablesOf points at empty lists.
 */
#include "rooms/DefaultGameTables.h"

#include <limits>
#include <stdexcept>

#include "foundation/core/CSVReader.h"
#include "platform/core/Value.h"
#include "platform/runtime/Player.h"

namespace {

// A cell that cannot be read; the message names the column.
struct CellError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The cells of one catalogue row, read by the kind each column needs.
class RowReader {
public:
    // Keeps a reference to the row, so the row must outlive the reader; ReadTables builds one per
    // row, just for the call to ReadRow.
    explicit RowReader(const platform::Table& row) : m_row(row) {}

    // Every typed getter goes through here, so a missing column is an error even for a flag. The
    // returned reference points into the row.
    const platform::Value& Cell(const char* column) const {
        const platform::Value* v = m_row.Find(column);
        if (!v) throw CellError(std::string("column \"") + column + "\" is missing");
        return *v;
    }

    // A text; a cell the reader typed as a whole number reads as its digits.
    std::string Text(const char* column) const {
        const platform::Value& v = Cell(column);
        // The text is tried first and the number second, so a name or prefix made of digits, such
        // as 888, still loads as "888".
        if (const std::string* s = v.AsString()) return *s;
        if (auto i = v.AsInt64()) return std::to_string(*i);
        throw CellError(Where(column, v) + " is not a text");
    }

    int64_t Long(const char* column) const {
        const platform::Value& v = Cell(column);
        if (auto i = v.AsInt64()) return *i;
        throw CellError(Where(column, v) + " is not a whole number");
    }

    // Reads the cell as 64 bits first and checks the range before narrowing: 2147483648 passes
    // Long but is refused here instead of wrapping to a negative number.
    int32_t Int(const char* column) const {
        const int64_t n = Long(column);
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            throw CellError(Where(column, Cell(column)) + " does not fit a 32-bit number");
        return static_cast<int32_t>(n);
    }

    // True exactly for the text "YES".
    bool Flag(const char* column) const {
        // AsString gives null for a cell that is not a text, so a number such as 1 reads as false
        // without an error; so does "yes", as the comparison is case-sensitive.
        const std::string* s = Cell(column).AsString();
        return s && *s == "YES";
    }

    bool Has(const char* column) const { return m_row.Has(column); }

private:
    // Shows the value as JSON, so a text appears in quotes and can be told from a number in the
    // message.
    static std::string Where(const char* column, const platform::Value& v) {
        return std::string("column \"") + column + "\" value " + platform::ToJsonText(v);
    }

    const platform::Table& m_row;
};

GameTableInfo ReadRow(const RowReader& r, GAME_TABLE_TYPE tableType) {
    GameTableInfo info;
    info.GameTableType = tableType;
    info.TableNameEN = r.Text("room_en");
    info.TableNameCN = r.Text("room_cn");
    info.TableNameTW = r.Text("room_tw");
    info.MinBet = r.Long("minbet");
    info.MaxBet = r.Long("maxbet");
    info.MinBringInChips = r.Long("minbring");
    info.MaxBringInChips = r.Long("maxbring");
    info.CountDownSeconds = r.Int("seconds");
    info.IsVipOnly = r.Flag("vip");
    info.RoomIdPrefix = r.Text("idprefix");
    info.RoomCount = r.Int("open");
    info.RoomUsedCount = r.Int("used");
    info.MaxRandomUsedCount = r.Int("used");
    info.IsNpc = r.Flag("npc");
    info.IsVisible = r.Flag("visible");
    info.MinGamePlayerCount = r.Int("minplayer");
    info.MaxGamePlayerCount = r.Int("maxplayer");
    // The presence of this one column decides for all five: a row that has "entry_fee" but lacks
    // "chips" throws and is not listed.
    if (r.Has("entry_fee")) {
        info.EntryFee = r.Long("entry_fee");
        info.Prize = r.Int("prize");
        info.PrizeRatio = r.Int("prize_ratio");
        info.Rounds = r.Int("rounds");
        info.RoundChips = r.Long("chips");
    }
    return info;
}

}  // namespace

std::string DefaultGameTables::ReadTables(const TextAsset& asset, GAME_TABLE_TYPE tableType,
                                          std::vector<GameTableInfo>& tables) {
    // Emptied before parsing, so a second load replaces the rows instead of appending duplicates.
    // Pointers to elements of the old list are invalid afterwards.
    tables.clear();
    const std::vector<platform::Table> rows = CSVReader::ReadText(asset.text);
    for (size_t i = 0; i < rows.size(); ++i) {
        try {
            // A row is kept whole or not at all: one that fails half-way is not listed.
            tables.push_back(ReadRow(RowReader(rows[i]), tableType));
        } catch (const CellError& e) {
            // The index starts at 0 and the message at 1: a failure at i = 2 is reported as row 3,
            // with two rows already kept.
            return asset.name + " row " + std::to_string(i + 1) + ": " + e.what();
        }
    }
    return "";
}

DefaultGameTables::LoadResult DefaultGameTables::LoadCsv() {
    LoadResult result;
    // Binds each asset to its kind and its member list by reference, so the loop fills the members
    // directly. The order here is also the order of the reported problems.
    const struct {
        const TextAsset& asset;
        GAME_TABLE_TYPE type;
        std::vector<GameTableInfo>& tables;
    } files[] = {
        {OneOnOneTableCsv, GAME_TABLE_TYPE::ONE_ON_ONE, OneOnOneTables},
        {MultiplayerTableCsv, GAME_TABLE_TYPE::MULTIPLAYERS, MultiplayerTables},
        {SideBetTableCsv, GAME_TABLE_TYPE::SIDE_BET, SideBetTables},
        {RoundsTableCsv, GAME_TABLE_TYPE::ROUNDS, RoundsTables},
    };
    for (const auto& f : files) {
        std::string problem = ReadTables(f.asset, f.type, f.tables);
        // Counted whether or not the file stopped early, so the rows kept before a bad one are
        // included.
        result.loaded += static_cast<int>(f.tables.size());
        if (!problem.empty()) result.problems.push_back(std::move(problem));
    }
    // With no current Player nothing is logged, and the caller learns of the problems from the
    // result alone.
    if (platform::Player* p = platform::Player::Current())
        for (const auto& problem : result.problems) p->LogError("table catalogue: " + problem);
    return result;
}

// The pointer refers to a member of this object and is valid as long as the object is; a reload
// changes the contents behind it.
std::vector<GameTableInfo>* DefaultGameTables::TablesOf(GAME_TABLE_TYPE tableType) {
    switch (tableType) {
        case GAME_TABLE_TYPE::ONE_ON_ONE:
            return &OneOnOneTables;
        case GAME_TABLE_TYPE::MULTIPLAYERS:
            return &MultiplayerTables;
        case GAME_TABLE_TYPE::SIDE_BET:
            return &SideBetTables;
        case GAME_TABLE_TYPE::ROUNDS:
            return &RoundsTables;
        default:
            return nullptr;
    }
}

// Casting const away is only for sharing the switch: the other overload modifies nothing, and the
// result is const again on return.
const std::vector<GameTableInfo>* DefaultGameTables::TablesOf(GAME_TABLE_TYPE tableType) const {
    return const_cast<DefaultGameTables*>(this)->TablesOf(tableType);
}
