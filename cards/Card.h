#pragma once
// One playing card and its wire value, the one form in which cards travel between clients and into
// stored records: suit * 100 + rank, 0 for a face-down card, 999 for the joker.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Value;
}

enum CardSuit : int32_t {
    CS_BACK = 0,
    CS_SPADE = 1,
    CS_HEART = 2,
    CS_DIAMOND = 3,
    CS_CLUB = 4,
    CS_JOKER = 5,
    CS_MIN = 1,
    CS_MAX = 4,
};

enum CardRank : int32_t {
    CR_NONE = -1,
    CR_DUMMY_ONE = 1,  // an ace counted low; only ever a sort rank
    CR_TWO = 2,
    CR_THREE = 3,
    CR_FOUR = 4,
    CR_FIVE = 5,
    CR_SIX = 6,
    CR_SEVEN = 7,
    CR_EIGHT = 8,
    CR_NINE = 9,
    CR_TEN = 10,
    CR_JACK = 11,
    CR_QUEEN = 12,
    CR_KING = 13,
    CR_ACE = 14,
    CR_MIN = 2,
    CR_MAX = 14,
    CR_JOKER = 14,  // rules that look at ranks only treat the joker as an ace
};

// Enumeration names, as logs and pattern keys print them ("CS_SPADE", "CR_ACE"); the decimal number
// for a value that has no name.
std::string CardSuitName(int32_t suit);
std::string CardRankName(int32_t rank);

class Card;
// Lists hold shared cards: one card may sit in several lists, and the sort-rank marks that the
// five-card evaluator writes are seen by everyone holding the card.
using CardPtr = std::shared_ptr<Card>;
using CardList = std::vector<CardPtr>;

class Card {
public:
    static constexpr int32_t JOKER_VALUE = 999;

    Card() = default;
    Card(CardSuit suit, CardRank rank) : Suit(suit), Rank(rank) {}
    // Copies suit and rank only; the sort rank is display state and stays unset.
    Card(const Card& other) : Suit(other.Suit), Rank(other.Rank) {}
    Card& operator=(const Card& other) {
        Suit = other.Suit;
        Rank = other.Rank;
        SortRank = CR_NONE;
        return *this;
    }
    virtual ~Card() = default;

    static CardPtr Make(CardSuit suit, CardRank rank) { return std::make_shared<Card>(suit, rank); }
    static CardPtr MakeJoker() { return Make(CS_JOKER, CR_JOKER); }
    static CardPtr MakeBack() { return Make(CS_BACK, CR_NONE); }

    // Decoding never validates and never fails: 0 is a face-down card, 999 the joker, anything else
    // suit = v / 100 and rank = v % 100 (so 1515 is suit 15, rank 15).
    static Card Decode(int32_t value);
    static CardPtr FromServerValue(int32_t value) { return std::make_shared<Card>(Decode(value)); }
    // Whether a wire value names a card: 0 (face-down), the joker, or suit 1 to 4 with rank 2 to 14.
    // Values from a peer or a record are checked with it before they become cards.
    static bool IsValidValue(int32_t value);

    int32_t ServerValue() const;
    // The wire value of a list entry; an empty entry reads as a face-down card.
    static int32_t ServerValueOf(const CardPtr& card) { return card ? card->ServerValue() : 0; }

    void Reset() { SortRank = CR_NONE; }
    bool IsEqual(const Card& other) const { return ServerValue() == other.ServerValue(); }
    bool IsBack() const { return Suit == CS_BACK; }
    bool IsJoker() const { return Suit == CS_JOKER; }
    bool IsFace() const { return Rank == CR_JACK || Rank == CR_QUEEN || Rank == CR_KING; }

    std::string RankName() const { return GetRankName(Rank); }
    static std::string GetRankName(int32_t rank);
    // The localized suit name for suits 1 to 4, the decimal number otherwise.
    static std::string GetSuitName(int32_t suit);

    // "Joker", or "<suit name> <rank name>"; for logs and debug output.
    virtual std::string ToString() const;
    // Natural order: descending wire value (joker first, face-down cards last). Negative when this
    // card sorts before other.
    virtual int32_t CompareTo(const Card& other) const;

    // Card lists on the wire: one int32 wire value per card, in list order.
    static std::vector<int32_t> ToValues(const CardList& cards);
    static platform::Value ToArrayValues(const CardList& cards);
    static CardList FromValues(const std::vector<int32_t>& values);
    // An array of int32 values; anything else (absent, another type, a mixed array) gives an empty list.
    static CardList FromArrayValues(const platform::Value& value);

    CardSuit Suit = CS_BACK;
    CardRank Rank = CR_NONE;
    // The rank this card stands for inside a recognised five-card pattern (-1 when unset). Display
    // and grouping state only: not part of the card's identity, never sent.
    CardRank SortRank = CR_NONE;
};
