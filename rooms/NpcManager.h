#pragma once
// The bot pool: bot nicknames and avatar indexes, drawn from the bot file of the device's system
// language (Traditional Chinese for Chinese without a script) into a pool of PoolSize distinct lines
// kept in file order. The shell holds one (scene data); the pool is built on first use and kept, so
// a second language is never loaded in the same run.
//
// Bot file: columns "name" (text) and "index" (a whole number). Only the drawn lines are read: one
// without a name or with an index that is not a whole 32-bit number stops the pool there (the entries
// before it stay), with a message naming the file and the data line (from 1; the header and the
// lines the CSV reader skips are not counted).
//
// Draws come from the current Player's random source when its seed is fixed (tests), otherwise from
// a generator seeded with the hash of a new GUID, so every run draws a different pool.

#include <optional>
#include <string>
#include <vector>

#include "foundation/core/GameUtils.h"
#include "foundation/core/TextAsset.h"
#include "rooms/NpcData.h"

namespace platform {
class RandomSource;
}

class NpcManager {
public:
    static constexpr const char* kEnglishFile = "bots/bots_en.csv";
    static constexpr const char* kChineseTwFile = "bots/bots_zh_tw.csv";
    static constexpr const char* kChineseCnFile = "bots/bots_zh_cn.csv";
    // The data lines of the authored files.
    static constexpr int kEnglishLines = 33464;
    static constexpr int kChineseLines = 3382;

    // ---- scene data ----
    TextAsset EnglishCsv;
    TextAsset ChineseTwCsv;
    TextAsset ChineseCnCsv;
    int EnglishSize = kEnglishLines;  // data lines of the English file: the range drawn from
    int ChinsesSize = kChineseLines;  // data lines of each Chinese file
    int PoolSize = 300;

    // None until loaded; it goes with the asset.
    std::optional<std::vector<NpcData>> NpcPool;

    // Builds the pool from the file of the current Player's language zone when there is none yet.
    // A problem is written to the current Player's log as an error and returned ("" when none).
    std::string LoadCsv();
    // The same for an explicit zone and generator.
    std::string LoadCsv(LANGUAGE_TYPE zone, platform::RandomSource& random);

    // One pool entry chosen uniformly at random (the pool is loaded first when there is none);
    // none when the pool is empty.
    std::optional<NpcData> GetRandomData();
    std::optional<NpcData> GetRandomData(platform::RandomSource& random);

    // `count` distinct numbers from 0 to range - 1, sorted (count is capped at range). A source
    // that keeps repeating itself cannot stall it: after many repeats the lowest unchosen numbers
    // complete the set.
    static std::vector<int> DrawLineNumbers(int count, int range, platform::RandomSource& random);
};
