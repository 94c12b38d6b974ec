#pragma once
// CSV text assets to rows keyed by the header line. A value is an int64 when the cell is a whole
// number, a float32 when it is a decimal number, and the text otherwise; so a cell that must be read
// as a float (a payout "pay") is written with a decimal point (2.0, not 2).
//
// Splitting: lines at CR LF, LF CR, LF or CR; cells at every comma followed by an even number of
// double quotes up to the end of its line (a comma outside quotes). The header's cells are the column
// names as they stand. A line whose first cell is empty is skipped. Each cell loses the double quotes
// at its ends and every backslash. A field cannot hold a line break; a doubled quote stays doubled;
// blanks are kept.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

class CSVReader {
public:
    CSVReader() = delete;

    static constexpr const char* LINE_SPLIT_RE = "\\r\\n|\\n\\r|\\n|\\r";
    static constexpr const char* SPLIT_RE = ",(?=(?:[^\"]*\"[^\"]*\")*(?![^\"]*\"))";
    static constexpr char TRIM_CHARS = '"';

    // The rows of a CSV text, in file order; none for a text of one line or none.
    static std::vector<platform::Table> ReadText(std::string_view text);
    // ReadText of the text asset `file` under the assets root (the name as given, else with ".csv",
    // else with ".txt"). Throws std::runtime_error for a missing asset or a name that leaves the root.
    static std::vector<platform::Table> Read(std::string_view file);
    static std::vector<platform::Table> Read(std::string_view file, const std::filesystem::path& assetsRoot);

    // The text of an asset (a UTF-8 byte-order mark dropped); throws as Read does.
    static std::string LoadTextAsset(std::string_view file, const std::filesystem::path& assetsRoot);
    // The folder of the text assets: the one set, else the current Player's assets folder (without a
    // current Player: $VORN_ASSETS, else the source tree's assets/).
    static std::filesystem::path AssetsRoot();
    // An empty path goes back to following the current Player.
    static void SetAssetsRoot(const std::filesystem::path& root);

    // The lines of a text, split at CR LF, LF CR, LF or CR (the last one may be empty).
    static std::vector<std::string_view> SplitLines(std::string_view text);
    // One line's cells, split at the commas outside double quotes (no trimming).
    static std::vector<std::string_view> SplitCells(std::string_view line);
    // One cell's value: quotes trimmed at both ends, backslashes removed, then typed.
    static platform::Value CellValue(std::string_view cell);
};
