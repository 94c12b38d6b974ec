/*
 * Moves one player's round state to and from a Table and applies that player's decisions to the
 * bets and flags. Serialize and Deserialize work over the same keys, so a change to one needs the
 * matching change in the other. DoStand and DoDouble act on the hand that m_handIndex selects,
 * while DoSurrender and DoInsure work from the initial bet whatever the index is.
 */
#include "games/blackjack/BJ21Hand.h"

#include <fmt/format.h>

#include "platform/core/Value.h"

using platform::Table;
using platform::Value;

namespace {

// The size and every value are checked before Card::FromValues runs, so one bad value refuses the
// whole list. A list of 32 cards passes and one of 33 gives nullopt; an empty list is valid, as
// for a hand that was never split.
std::optional<CardList> ReadCards(const Table& data, const char* key) {
    auto values = data.Get(key).AsInt32s();
    if (!values || values->size() > BJ21Hand::kMaxCardsPerHand) return std::nullopt;
    for (int32_t v : *values)
        if (!Card::IsValidValue(v)) return std::nullopt;
    return Card::FromValues(*values);
}

}  // namespace

BJ21Hand::BJ21Hand(int64_t initBetAmount) : m_initBetAmount(initBetAmount), m_betAmount(initBetAmount) {}

std::string BJ21Hand::ToString() const {
    return fmt::format(
        "initBet={}, handCount={}, handIndex={}, bet={}, bet2={}, win={}, win2={}, insu={}, "
        "insuWin={}, double1={}, double2={}, stand1={}, stand2={}, surrender={}, doneInsure={}, "
        "doneCheckInsure={}, firstCards={}, splitCards={}",
        m_initBetAmount, m_handCount, m_handIndex, m_betAmount, m_betAmount2, m_winAmount, m_winAmount2,
        m_insuAmount, m_insuWinAmount, m_isDouble1, m_isDouble2, m_isStand1, m_isStand2, m_IsSurrender,
        DoneInsure, DoneCheckInsure, firstCards.size(), splitCards.size());
}

// DoneCheckInsure is not written, so it does not travel with the record and Deserialize leaves it
// alone.
std::optional<Table> BJ21Hand::Serialize() const {
    Table t;
    t.Set(INIT_BET_AMOUNT, m_initBetAmount);
    t.Set(HAND_COUNT, m_handCount);
    t.Set(HAND_INDEX, m_handIndex);
    t.Set(BET_AMOUNT, m_betAmount);
    t.Set(BET_AMOUNT2, m_betAmount2);
    t.Set(WIN_AMOUNT, m_winAmount);
    t.Set(WIN_AMOUNT2, m_winAmount2);
    t.Set(INSU_AMOUNT, m_insuAmount);
    t.Set(INSU_WIN_AMOUNT, m_insuWinAmount);
    t.Set(IS_DOUBLE1, m_isDouble1);
    t.Set(IS_DOUBLE2, m_isDouble2);
    t.Set(IS_STAND1, m_isStand1);
    t.Set(IS_STAND2, m_isStand2);
    t.Set(IS_SURRENDER, m_IsSurrender);
    t.Set(DONE_INSURE, DoneInsure);
    t.Set(FIRST_CARDS, Card::ToArrayValues(firstCards));
    t.Set(SPLIT_CARDS, Card::ToArrayValues(splitCards));
    return t;
}

bool BJ21Hand::Deserialize(const Table& data) {
    // All values go into locals first, so a refusal at either check below leaves the hand
    // untouched.
    auto iba = data.GetInt64(INIT_BET_AMOUNT);
    auto hc = data.GetInt32(HAND_COUNT);
    auto hi = data.GetInt32(HAND_INDEX);
    auto ba = data.GetInt64(BET_AMOUNT);
    auto ba2 = data.GetInt64(BET_AMOUNT2);
    auto wa = data.GetInt64(WIN_AMOUNT);
    auto wa2 = data.GetInt64(WIN_AMOUNT2);
    auto ia = data.GetInt64(INSU_AMOUNT);
    auto iwa = data.GetInt64(INSU_WIN_AMOUNT);
    auto id1 = data.GetBool(IS_DOUBLE1);
    auto id2 = data.GetBool(IS_DOUBLE2);
    auto is1 = data.GetBool(IS_STAND1);
    auto is2 = data.GetBool(IS_STAND2);
    auto isur = data.GetBool(IS_SURRENDER);
    auto di = data.GetBool(DONE_INSURE);
    auto fc = ReadCards(data, FIRST_CARDS);
    auto sc = ReadCards(data, SPLIT_CARDS);
    if (!iba || !hc || !hi || !ba || !ba2 || !wa || !wa2 || !ia || !iwa || !id1 || !id2 || !is1 || !is2 ||
        !isur || !di || !fc || !sc)
        return false;
    // The hand index runs to 2 once the split hand has stood.
    if (*hc < 1 || *hc > 2 || *hi < 0 || *hi > 2) return false;
    m_initBetAmount = *iba;
    m_handCount = *hc;
    m_handIndex = *hi;
    m_betAmount = *ba;
    m_betAmount2 = *ba2;
    m_winAmount = *wa;
    m_winAmount2 = *wa2;
    m_insuAmount = *ia;
    m_insuWinAmount = *iwa;
    m_isDouble1 = *id1;
    m_isDouble2 = *id2;
    m_isStand1 = *is1;
    m_isStand2 = *is2;
    m_IsSurrender = *isur;
    DoneInsure = *di;
    firstCards = std::move(*fc);
    splitCards = std::move(*sc);
    return true;
}

// Steps the index 0, 1, 2 and marks the hand being left; at 2 a further call changes nothing.
// m_handCount plays no part, so a single hand also ends at index 1 after its stand.
void BJ21Hand::DoStand() {
    if (m_handIndex == 0) {
        m_isStand1 = true;
        m_handIndex = 1;
    } else if (m_handIndex == 1) {
        m_isStand2 = true;
        m_handIndex = 2;
    }
}

void BJ21Hand::DoDouble() {
    if (m_handIndex == 0) {
        m_isDouble1 = true;
        // Computed from the initial bet, not the current one: with 100 the bet becomes 200, and a
        // repeated call keeps it at 200.
        m_betAmount = 2 * m_initBetAmount;
    } else if (m_handIndex == 1) {
        m_isDouble2 = true;
        m_betAmount2 = 2 * m_initBetAmount;
    }
}

void BJ21Hand::DoSurrender() {
    m_IsSurrender = true;
    // Integer division drops the remainder, so an initial bet of 25 leaves 12.
    m_betAmount = m_initBetAmount / 2;
}

void BJ21Hand::DoInsure(bool betInsurance) {
    // The first answer is final, a refusal included, since declining also sets DoneInsure.
    if (DoneInsure) return;
    DoneInsure = true;
    m_insuAmount = betInsurance ? m_initBetAmount / 2 : 0;
}
