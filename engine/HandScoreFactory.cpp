/*
 * Supplies the fallback blackjack and pai gow scores and holds the process-wide pointer through
 * which a game swaps in its own factory. The base class's Make methods return the ruleless scores
 * themselves, so a plain base object serves as the default, and a derived factory that overrides
 * just one method keeps the fallback for the other.
 */
#include "engine/HandScoreFactory.h"

#include <atomic>

#include "engine/IBJ21Score.h"
#include "engine/IPaigowScore.h"

namespace {

class RulelessBj21Score final : public IBJ21Score {
public:
    void SetCards(const CardList&) override {}
    void DecideResult(const IBJ21Score&) override {}
    NiuNiuGameResult GameResult() const override { return NN_GAME_RESULT_NONE; }
    float PayoutRatio() const override { return 1; }
    std::string PatternString() const override { return {}; }
};

class RulelessPaigowScore final : public IPaigowScore {
public:
    void BuildHand(const CardList&, const CardList&) override {}
    void DecideResult(const IPaigowScore&) override {}
    NiuNiuGameResult GameResult() const override { return NN_GAME_RESULT_NONE; }
    float PayoutRatio() const override { return 1; }
    std::string PatternString() const override { return {}; }
    std::string TwoCardPatternString() const override { return {}; }
};

const HandScoreFactory kRuleless;
std::atomic<const HandScoreFactory*> g_installed{nullptr};

}  // namespace

std::unique_ptr<IBJ21Score> HandScoreFactory::MakeBj21Score() const {
    return std::make_unique<RulelessBj21Score>();
}

std::unique_ptr<IPaigowScore> HandScoreFactory::MakePaigowScore() const {
    return std::make_unique<RulelessPaigowScore>();
}

const HandScoreFactory& HandScoreFactory::Installed() {
    // Acquire pairs with the release store in Install: a thread that reads the new pointer also
    // sees the factory behind it fully built.
    const HandScoreFactory* f = g_installed.load(std::memory_order_acquire);
    return f ? *f : kRuleless;
}

void HandScoreFactory::Install(const HandScoreFactory* factory) {
    g_installed.store(factory, std::memory_order_release);
}
