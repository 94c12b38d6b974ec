#include "rooms/NpcManager.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

#include "account/VORN_MemberManager.h"
#include "foundation/core/CSVReader.h"
#include "platform/core/Guid.h"
#include "platform/core/Random.h"
#include "platform/core/Value.h"
#include "platform/runtime/Player.h"

namespace {

// The generator of one drawing: the current Player's source when its seed is fixed, else a new one
// from a new GUID's hash.
class DrawSource {
public:
    DrawSource() {
        platform::Player* p = platform::Player::Current();
        if (p && p->options().randomSeed != 0) {
            m_random = &p->Random();
        } else {
            m_own = std::make_unique<platform::RandomSource>(
                VORN_MemberManager::SeedOf(platform::Guid::NewGuid()));
            m_random = m_own.get();
        }
    }
    platform::RandomSource& operator*() { return *m_random; }

private:
    std::unique_ptr<platform::RandomSource> m_own;
    platform::RandomSource* m_random = nullptr;
};

// The bot file, walked line by line as CSVReader::ReadText reads it; only the lines asked for are
// split and typed, so a file of tens of thousands of bots costs one scan.
class BotLines {
public:
    explicit BotLines(std::string_view text) : m_lines(CSVReader::SplitLines(text)) {
        if (m_lines.size() <= 1) return;  // no header, or nothing after it
        const std::vector<std::string_view> header = CSVReader::SplitCells(m_lines[0]);
        for (size_t j = 0; j < header.size(); ++j) {
            if (header[j] == "name") m_nameAt.push_back(j);
            if (header[j] == "index") m_indexAt.push_back(j);
        }
        m_next = 1;
    }

    // The next data line (a line whose first cell is empty is no data line); false at the end.
    bool Next(std::string_view& line) {
        while (m_next > 0 && m_next < m_lines.size()) {
            std::string_view l = m_lines[m_next++];
            if (l.empty() || (l.front() == ',' && CSVReader::SplitCells(l).front().empty())) continue;
            line = l;
            return true;
        }
        return false;
    }

    // A data line's "name" and "index" values (null when the line has no such cell).
    void Read(std::string_view line, platform::Value& name, platform::Value& index) const {
        const std::vector<std::string_view> cells = CSVReader::SplitCells(line);
        name = Cell(cells, m_nameAt);
        index = Cell(cells, m_indexAt);
    }

private:
    // A later column of the same name wins, when the line reaches it.
    static platform::Value Cell(const std::vector<std::string_view>& cells, const std::vector<size_t>& at) {
        for (auto j = at.rbegin(); j != at.rend(); ++j)
            if (*j < cells.size()) return CSVReader::CellValue(cells[*j]);
        return platform::Value();
    }

    std::vector<std::string_view> m_lines;
    std::vector<size_t> m_nameAt;
    std::vector<size_t> m_indexAt;
    size_t m_next = 0;  // 0: no data lines
};

// The nickname of a bot line: a text, or a cell the reader typed as a whole number, as its digits.
std::optional<std::string> NameOf(const platform::Value& v) {
    if (const std::string* s = v.AsString()) {
        if (s->empty()) return std::nullopt;
        return *s;
    }
    if (auto i = v.AsInt64()) return std::to_string(*i);
    return std::nullopt;
}

std::optional<int32_t> IndexOf(const platform::Value& v) {
    auto i = v.AsInt64();
    if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*i);
}

}  // namespace

std::vector<int> NpcManager::DrawLineNumbers(int count, int range, platform::RandomSource& random) {
    count = std::min(count, range);
    if (count <= 0) return {};
    std::set<int> chosen;
    // Far more than a fair source needs even when count is range (about range * ln(range)).
    const int64_t maxDraws = 64LL * count + 1024;
    for (int64_t draws = 0; static_cast<int>(chosen.size()) < count && draws < maxDraws; ++draws) {
        const int n = random.Range(0, range);
        if (n >= 0 && n < range) chosen.insert(n);
    }
    for (int n = 0; static_cast<int>(chosen.size()) < count; ++n) chosen.insert(n);
    return std::vector<int>(chosen.begin(), chosen.end());
}

std::string NpcManager::LoadCsv() {
    if (NpcPool) return "";
    DrawSource random;
    return LoadCsv(GameUtils::GetSystemLanguageType(), *random);
}

std::string NpcManager::LoadCsv(LANGUAGE_TYPE zone, platform::RandomSource& random) {
    const TextAsset* asset = &EnglishCsv;
    int range = EnglishSize;
    if (zone == LANGUAGE_TYPE::ZH_TW) {
        asset = &ChineseTwCsv;
        range = ChinsesSize;
    } else if (zone == LANGUAGE_TYPE::ZH_CN) {
        asset = &ChineseCnCsv;
        range = ChinsesSize;
    }
    const int poolSize = std::min(PoolSize, range);
    if (NpcPool) return "";
    NpcPool.emplace();

    const std::vector<int> numbers = DrawLineNumbers(poolSize, range, random);
    if (numbers.empty()) return "";
    BotLines lines(asset->text);
    std::string problem;
    std::string_view text;
    size_t next = 0;  // the next chosen number
    for (size_t line = 0; next < numbers.size() && lines.Next(text); ++line) {
        if (static_cast<size_t>(numbers[next]) != line) continue;
        ++next;
        platform::Value nameCell, indexCell;
        lines.Read(text, nameCell, indexCell);
        std::optional<std::string> name = NameOf(nameCell);
        std::optional<int32_t> index = IndexOf(indexCell);
        if (!name || !index) {
            problem = asset->name + " data line " + std::to_string(line + 1) + ": " +
                      (!name ? "no \"name\"" : "\"index\" is not a whole 32-bit number");
            break;
        }
        NpcPool->emplace_back(std::move(*name), *index);
    }
    if (!problem.empty())
        if (platform::Player* p = platform::Player::Current()) p->LogError("bot pool: " + problem);
    return problem;
}

std::optional<NpcData> NpcManager::GetRandomData() {
    DrawSource random;
    return GetRandomData(*random);
}

std::optional<NpcData> NpcManager::GetRandomData(platform::RandomSource& random) {
    if (!NpcPool) LoadCsv(GameUtils::GetSystemLanguageType(), random);
    if (NpcPool->empty()) return std::nullopt;
    const int size = static_cast<int>(std::min<size_t>(NpcPool->size(), std::numeric_limits<int>::max()));
    const int at = random.Range(0, size);
    if (at < 0 || at >= size) return std::nullopt;
    return (*NpcPool)[static_cast<size_t>(at)];
}
