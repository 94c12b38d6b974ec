/*
 * Turns a CSV asset into typed rows in stages: AssetsRoot picks the folder, LoadTextAsset checks
 * the name and reads the file, SplitLines and SplitCells cut the text, and CellValue types each
 * cell. The split functions return views into the caller's text, which has to outlive them. The
 * one piece of shared state is the optional root folder, read and written under its mutex.
 */
#include "foundation/core/CSVReader.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

namespace {

std::mutex g_rootMutex;
std::optional<std::filesystem::path> g_root;  // none: the current Player's assets folder

// A relative name of plain parts, none of them "." or "..".
bool SafeAssetName(std::string_view name) {
    // A backslash separates folders on some platforms and is an ordinary character on others, so
    // it is refused everywhere.
    if (name.empty() || name.find('\0') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    std::filesystem::path p{std::string(name)};
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p) {
        // A trailing slash yields an empty last part, so "tables/" is refused while "tables/odds"
        // passes.
        if (part == ".." || part == "." || part.empty()) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string_view> CSVReader::SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        // Blank lines are kept here and dropped later by ReadText. "a", CR LF, CR LF, "b" gives
        // "a", "" and "b"; two equal break characters in a row also count as two breaks.
        lines.push_back(text.substr(start, i - start));
        // CR LF and LF CR are one break each
        bool pair = i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c;
        i += pair ? 2 : 1;
        start = i;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> CSVReader::SplitCells(std::string_view line) {
    // Counting all quotes first lets one pass know how many remain to the right of each comma. In
    // 1,"a,b",2 the commas see 2, 1 and 0 quotes left, so the middle one stays inside its cell and
    // three cells result.
    size_t quotesLeft = 0;
    for (char c : line)
        if (c == '"') ++quotesLeft;
    std::vector<std::string_view> cells;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            --quotesLeft;
        } else if (line[i] == ',' && quotesLeft % 2 == 0) {
            cells.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    cells.push_back(line.substr(start));
    return cells;
}

platform::Value CSVReader::CellValue(std::string_view cell) {
    while (!cell.empty() && cell.front() == TRIM_CHARS) cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == TRIM_CHARS) cell.remove_suffix(1);
    std::string text;
    text.reserve(cell.size());
    for (char c : cell)
        if (c != '\\') text += c;
    // Whole numbers are tried before decimals, since a float parse would accept them as well. The
    // quotes are already gone, so a quoted "12" becomes a number too.
    if (auto i = VORN_FormatHelper::TryParseLong(text)) return platform::Value(*i);
    if (auto f = VORN_FormatHelper::TryParseFloat(text)) return platform::Value(*f);
    return platform::Value(std::move(text));
}

std::vector<platform::Table> CSVReader::ReadText(std::string_view text) {
    std::vector<platform::Table> rows;
    std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() <= 1) return rows;
    std::vector<std::string_view> header = SplitCells(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> cells = SplitCells(lines[i]);
        // The test sees the raw cell, before trimming: a line starting with a comma is skipped,
        // but one whose first cell is a pair of quotes is kept.
        if (cells.empty() || cells[0].empty()) continue;
        platform::Table row;
        // The shorter of the two lists sets the limit: a short line leaves its last columns unset,
        // and cells beyond the header are dropped.
        for (size_t j = 0; j < header.size() && j < cells.size(); ++j)
            row.Set(header[j], CellValue(cells[j]));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CSVReader::LoadTextAsset(std::string_view file, const std::filesystem::path& assetsRoot) {
    if (!SafeAssetName(file)) throw std::runtime_error("bad text asset name: " + std::string(file));
    std::filesystem::path base = assetsRoot / std::string(file);
    std::filesystem::path found;
    // The first regular file wins, so "odds" is preferred to "odds.csv", and that to "odds.txt".
    // With the error code passed in, a failed lookup counts as no match instead of throwing.
    for (const char* ext : {"", ".csv", ".txt"}) {
        std::filesystem::path candidate = base;
        candidate += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            found = candidate;
            break;
        }
    }
    if (found.empty()) throw std::runtime_error("text asset not found: " + std::string(file));
    std::ifstream in(found, std::ios::binary);
    if (!in) throw std::runtime_error("text asset not readable: " + std::string(file));
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = std::move(ss).str();
    // Left in place, the mark would become part of the first column's name, and lookups by that
    // name would miss.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

std::vector<platform::Table> CSVReader::Read(std::string_view file, const std::filesystem::path& assetsRoot) {
    return ReadText(LoadTextAsset(file, assetsRoot));
}

std::vector<platform::Table> CSVReader::Read(std::string_view file) {
    return Read(file, AssetsRoot());
}

std::filesystem::path CSVReader::AssetsRoot() {
    {
        // The inner block releases the lock before the Player or the environment is asked.
        std::lock_guard lock(g_rootMutex);
        if (g_root) return *g_root;
    }
    if (platform::Player* p = platform::Player::Current()) return p->AssetsFolder();
    if (const char* env = std::getenv("VORN_ASSETS"); env && *env) return std::filesystem::path(env);
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets";
}

void CSVReader::SetAssetsRoot(const std::filesystem::path& root) {
    std::lock_guard lock(g_rootMutex);
    if (root.empty())
        g_root.reset();
    else
        g_root = root;
}
