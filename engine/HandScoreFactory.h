#pragma once
// Makes the blackjack and pai gow scores of the hand views. The games install the factory of their
// rules; until one is installed a hand of those kinds gets a score that knows no rule: no pattern
// text, no result (NN_GAME_RESULT_NONE) and a ratio of 1, so its settlement moves nothing it cannot
// justify.

#include <memory>

class IBJ21Score;
class IPaigowScore;

class HandScoreFactory {
public:
    virtual ~HandScoreFactory() = default;

    virtual std::unique_ptr<IBJ21Score> MakeBj21Score() const;
    virtual std::unique_ptr<IPaigowScore> MakePaigowScore() const;

    // The installed factory, else the one of scores without rules. Install(nullptr) removes it; the
    // factory must outlive its installation.
    static const HandScoreFactory& Installed();
    static void Install(const HandScoreFactory* factory);
};
