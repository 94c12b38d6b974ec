#pragma once
// A blackjack player's state for one round, kept as an extra record on the table player record
// under KEY: the initial bet, a split hand with its bet, doubles, insurance, stands, the surrender,
// the per-hand results and both card lists.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "cards/Card.h"
#include "engine/GameSerializable.h"

class BJ21Hand : public GameSerializable {
public:
    static constexpr const char* KEY = "BJ21Hand";
    static constexpr const char* INIT_BET_AMOUNT = "iba";
    static constexpr const char* HAND_COUNT = "hc";
    static constexpr const char* HAND_INDEX = "hi";
    static constexpr const char* BET_AMOUNT = "ba";
    static constexpr const char* BET_AMOUNT2 = "ba2";
    static constexpr const char* WIN_AMOUNT = "wa";
    static constexpr const char* WIN_AMOUNT2 = "wa2";
    static constexpr const char* INSU_AMOUNT = "ia";
    static constexpr const char* INSU_WIN_AMOUNT = "iwa";
    static constexpr const char* IS_DOUBLE1 = "id1";
    static constexpr const char* IS_DOUBLE2 = "id2";
    static constexpr const char* IS_STAND1 = "is1";
    static constexpr const char* IS_STAND2 = "is2";
    static constexpr const char* IS_SURRENDER = "isur";
    static constexpr const char* DONE_INSURE = "di";
    static constexpr const char* FIRST_CARDS = "fc";
    static constexpr const char* SPLIT_CARDS = "sc";

    static constexpr size_t kMaxCardsPerHand = 32;

    explicit BJ21Hand(int64_t initBetAmount = 0);

    std::string UniqueKey() const override { return KEY; }
    virtual std::string ToString() const;
    std::optional<platform::Table> Serialize() const override;
    // All 17 keys with their exact types, counts and cards in range; otherwise false and the record
    // stays as it was.
    bool Deserialize(const platform::Table& data) override;

    int64_t InitBetAmount() const { return m_initBetAmount; }
    void InitBetAmount(int64_t v) { m_initBetAmount = m_betAmount = v; }
    int64_t GetBet(int32_t handIndex) const { return handIndex != 0 ? m_betAmount2 : m_betAmount; }
    CardList& GetCards(int32_t handIndex) { return handIndex != 0 ? splitCards : firstCards; }
    bool IsInsurance() const { return m_insuAmount > 0; }

    void DoStand();
    void DoSplit() { m_betAmount2 = m_initBetAmount; }
    void DoDouble();
    void DoSurrender();
    void DoInsure(bool betInsurance);

    int64_t m_initBetAmount = 0;
    int32_t m_handCount = 1;
    int32_t m_handIndex = 0;
    int64_t m_betAmount = 0;
    int64_t m_betAmount2 = 0;
    int64_t m_winAmount = 0;
    int64_t m_winAmount2 = 0;
    int64_t m_insuAmount = 0;
    int64_t m_insuWinAmount = 0;
    bool m_isDouble1 = false;
    bool m_isDouble2 = false;
    bool m_isStand1 = false;
    bool m_isStand2 = false;
    bool m_IsSurrender = false;
    bool DoneInsure = false;
    bool DoneCheckInsure = false;  // local only
    CardList firstCards;
    CardList splitCards;
};
