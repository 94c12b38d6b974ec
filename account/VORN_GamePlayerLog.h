#pragma once
// One player's result of one round, as the table games log it at settlement: kept in memory, as one
// line of the user's game-log file and as one record node of the player's game log in the database.
//
// File line (no quoting, 12 fields):
//   {LogTime stamp},{GameId},{GameRound},{PlayerId},{BetChips},{WonChips},{MyPattern},{OpPattern},
//   {SideBetTarget},{Commited 1/0},{IsDb 1/0},{Md5}
// Database record: {"t", "d", "r", "p", "b", "w", "c", "m", "mp", "op", "st"} (JsonData).
//
// The check value is the MD5 of GameId;GameRound;PlayerId;BetChips;WonChips, computed afresh whenever
// the record is written out; a record whose stored value differs is not valid and is never credited.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "cards/NiuNiuScore.h"
#include "cards/SideBetTarget.h"
#include "platform/core/DateTime.h"

class VORN_GamePlayerLog {
public:
    // The database form of a record, members in stored order.
    struct JsonData {
        std::string t;  // LogTime stamp
        std::string d;  // GameId
        int32_t r = 0;  // GameRound
        std::string p;  // PlayerId
        int64_t b = 0;  // BetChips
        int64_t w = 0;  // WonChips
        int32_t c = 0;  // 1 when credited
        std::string m;  // check value
        int32_t mp = 0;
        int32_t op = 0;
        int32_t st = 0;
    };

    static constexpr int FIELD_COUNT = 12;

    platform::DateTime LogTime;
    std::string GameId;
    int32_t GameRound = 0;
    std::string PlayerId;
    int64_t BetChips = 0;
    int64_t WonChips = 0;
    bool Commited = false;
    bool IsDb = false;
    std::string Md5;
    NiuNiuPattern MyPattern = NIU_PATTERN_NONE;
    NiuNiuPattern OpPattern = NIU_PATTERN_NONE;
    ::SideBetTarget SideBetTarget = ::SideBetTarget::NONE;

    VORN_GamePlayerLog() = default;
    VORN_GamePlayerLog(const platform::DateTime& logTime, std::string gameId, int32_t gameRound,
                       std::string playerId, int64_t betChips, int64_t wonChips);

    // "{GameId}_{GameRound}".
    std::string RoundKey() const { return GameId + "_" + std::to_string(GameRound); }
    // What makes two records the same result: round key, player and check value (two rounds that
    // happen to share a round key, such as two tables that started in the same second, stay apart).
    std::string IdentityKey() const;
    bool IsSameLog(const VORN_GamePlayerLog& other) const;

    std::string MakeMd5() const;
    bool IsValid() const;
    bool IsTooOld(const platform::DateTime& limit) const { return LogTime < limit; }
    // WonChips when positive, otherwise 0.
    int64_t Score() const { return WonChips > 0 ? WonChips : 0; }
    // The record belongs to the signed-in user.
    bool IsLocalUser() const;

    // The file line (the check value computed afresh).
    std::string AsString() const;
    // Reads a file line; a line with fewer than 12 fields yields an invalid record.
    static VORN_GamePlayerLog FromString(const std::string& line);

    // The database record as JSON text (the check value computed afresh); "" on a failure.
    std::string AsJsonString() const;
    // None for text that does not parse as a JSON object.
    static std::optional<VORN_GamePlayerLog> FromJson(const std::string& json);
    static std::optional<VORN_GamePlayerLog> FromJson(const nlohmann::ordered_json& json);

    // "{stamp} {GameId}_{GameRound} {PlayerId}: B={bet} W={won} S={score} {mp}x{op} T={st}, {md5}".
    std::string ToString() const;
};
