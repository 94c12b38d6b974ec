// The typed records peers and the cloud send: any value reads as a record or is refused, and a record
// read writes out to one that reads again. Card values decode without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "cards/BetPayout.h"
#include "cards/Card.h"
#include "cards/PlayerSideBets.h"
#include "cards/PlayerTargetBets.h"
#include "cards/SideBet.h"
#include "cards/SideBetStat.h"
#include "fuzz/FuzzValue.h"

namespace {

void Payout(const platform::Value& v) {
    if (auto p = BetPayout::Deserialize(v)) {
        auto out = BetPayout::Serialize(*p);
        // A record that reads may still yield no output, and that is accepted; only output that
        // fails to read back aborts. The other record helpers keep the same rule.
        if (out && !BetPayout::Deserialize(*out)) std::abort();
        (void)p->ToString();
    }
}

void Chip(const platform::Value& v) {
    // The empty pointer carries no data: its type selects the chip form of Deserialize, where Side
    // passes a SideBet pointer to the same name.
    if (auto c = SideBet::Deserialize(v, std::shared_ptr<SideBetChip>())) {
        auto out = SideBet::Serialize(*c);
        if (out && !SideBet::Deserialize(platform::Value(*out), std::shared_ptr<SideBetChip>())) std::abort();
    }
}

void Side(const platform::Value& v) {
    if (auto s = SideBet::Deserialize(v, std::shared_ptr<SideBet>())) {
        auto out = SideBet::Serialize(*s);
        if (out && !SideBet::Deserialize(platform::Value(*out), std::shared_ptr<SideBet>())) std::abort();
        (void)s->ToString();
    }
}

void PlayerSides(const platform::Value& v) {
    if (auto s = PlayerSideBets::Deserialize(v)) {
        auto out = PlayerSideBets::Serialize(*s);
        if (out && !PlayerSideBets::Deserialize(platform::Value(*out))) std::abort();
    }
}

void Targets(const platform::Value& v) {
    PlayerTargetBets bets;
    // A null value is left out of the round trip even when Deserialize accepts it.
    if (bets.Deserialize(v) && !v.IsNull()) {
        (void)bets.GetTotalBet();
        auto out = bets.Serialize();
        // A fresh object, so nothing left over from the first read can affect the second.
        PlayerTargetBets again;
        if (out && !again.Deserialize(*out)) std::abort();
    }
}

void Stats(const platform::Value& v) {
    if (auto s = SideBetStat::Deserialize(v, std::shared_ptr<SideBetStat>())) {
        (void)s->BarValues();
        auto out = SideBetStat::Serialize(*s);
        if (out && !SideBetStat::Deserialize(platform::Value(*out), std::shared_ptr<SideBetStat>()))
            std::abort();
    }
}

void Cards(const platform::Value& v) {
    for (const auto& card : Card::FromArrayValues(v)) {
        // The list can hold empty entries, which have no card to check.
        if (!card) continue;
        (void)card->ToString();
        (void)card->CompareTo(*card);
        // Compares wire numbers rather than cards: decoding a card's own number must give that
        // number back.
        if (Card::Decode(card->ServerValue()).ServerValue() != card->ServerValue()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The kind is drawn before the value, so swapping the two draws would change what a saved
    // input exercises. The upper bound must grow with the switch, or a new case is never reached;
    // today 6 falls to the default, Cards.
    int kind = in.ConsumeIntegralInRange<int>(0, 6);
    platform::Value v = fuzz::ConsumeValue(in);
    switch (kind) {
        case 0:
            Payout(v);
            break;
        case 1:
            Chip(v);
            break;
        case 2:
            Side(v);
            break;
        case 3:
            PlayerSides(v);
            break;
        case 4:
            Targets(v);
            break;
        case 5:
            Stats(v);
            break;
        default:
            Cards(v);
            break;
    }
    return 0;
}
