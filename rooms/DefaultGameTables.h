#pragma once
// The table catalogue: four CSV assets, one per table kind, read into catalogue rows. The shell
// holds one (scene data) and reads it the first time it needs the tables.
//
// Columns: "room_en", "room_cn", "room_tw" (texts), "minbet", "maxbet", "minbring", "maxbring"
// (64-bit), "seconds" (below 10 makes the table fast), "vip", "idprefix", "open", "used", "npc",
// "visible", "minplayer", "maxplayer"; rounds tables add "entry_fee", "prize", "prize_ratio",
// "rounds", "chips" (all five when "entry_fee" is there; without it they stay 0). "vip", "npc" and
// "visible" are true exactly for the text "YES".
//
// Every number cell must hold a whole number that fits its field. A row with a missing column, a
// cell of the wrong kind or a number out of its field's range stops the reading of its file there:
// the rows before it stay, that row and the later ones are not kept, and a message names the file,
// the row and the column. The other files are still read.

#include <string>
#include <vector>

#include "foundation/core/TextAsset.h"
#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "rooms/GameTableInfo.h"

class DefaultGameTables {
public:
    // The assets' names under the assets folder.
    static constexpr const char* kOneOnOneFile = "tables/one_on_one.csv";
    static constexpr const char* kMultiplayerFile = "tables/multiplayer.csv";
    static constexpr const char* kSideBetFile = "tables/side_bet.csv";
    static constexpr const char* kRoundsFile = "tables/rounds.csv";

    std::vector<GameTableInfo> OneOnOneTables;
    std::vector<GameTableInfo> MultiplayerTables;
    std::vector<GameTableInfo> SideBetTables;
    std::vector<GameTableInfo> RoundsTables;

    // ---- scene data ----
    TextAsset OneOnOneTableCsv;
    TextAsset MultiplayerTableCsv;
    TextAsset SideBetTableCsv;
    TextAsset RoundsTableCsv;

    struct LoadResult {
        int loaded = 0;  // rows kept, all files
        // One line per file that stopped early: file, row (from 1, the header not counted), column.
        std::vector<std::string> problems;
    };

    // Refills the four lists from their assets (one-on-one, multiplayer, side bet, rounds). Each
    // problem is also written to the current Player's log as an error.
    LoadResult LoadCsv();

    // The list of a table kind; null for NONE and values outside the four.
    std::vector<GameTableInfo>* TablesOf(GAME_TABLE_TYPE tableType);
    const std::vector<GameTableInfo>* TablesOf(GAME_TABLE_TYPE tableType) const;

    // Replaces `tables` by the rows of one catalogue asset, each of kind `tableType`; returns the
    // problem that stopped it, or "" when the whole file was read.
    static std::string ReadTables(const TextAsset& asset, GAME_TABLE_TYPE tableType,
                                  std::vector<GameTableInfo>& tables);
};
