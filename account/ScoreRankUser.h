#pragma once
// One row of a ranking list as the web service sends it: user id, nickname, score and rank under
// their wire names "u", "n", "s", "r".

#include <cstdint>
#include <string>

class ScoreRankUser {
public:
    std::string u;  // user id
    std::string n;  // nickname
    int64_t s = 0;  // score
    int32_t r = 0;  // rank

    const std::string& UserId() const { return u; }
    const std::string& Nickname() const { return n; }
    int64_t Score() const { return s; }
    int32_t Rank() const { return r; }

    // Order by score, higher first: negative when this row comes before `other`.
    int CompareTo(const ScoreRankUser& other) const;
};
