/*
 * Converts cards between suit and rank fields and one integer, and gives them names for logs and
 * display. Decoding accepts whatever number it gets, so range checking is a separate step that
 * callers do first. Ordering and equality both go through the encoded integer, which means two
 * cards with different fields can compare as equal when they encode alike. The list conversions
 * apply the single-card ones entry by entry and keep the order.
 */
#include "cards/Card.h"

#include "cards/CardsHost.h"
#include "platform/core/Value.h"

std::string CardSuitName(int32_t suit) {
    switch (suit) {
        case CS_BACK:
            return "CS_BACK";
        case CS_SPADE:
            return "CS_SPADE";
        case CS_HEART:
            return "CS_HEART";
        case CS_DIAMOND:
            return "CS_DIAMOND";
        case CS_CLUB:
            return "CS_CLUB";
        case CS_JOKER:
            return "CS_JOKER";
        default:
            return std::to_string(suit);
    }
}

std::string CardRankName(int32_t rank) {
    static const char* const kNames[] = {"CR_TWO",   "CR_THREE", "CR_FOUR", "CR_FIVE", "CR_SIX",
                                         "CR_SEVEN", "CR_EIGHT", "CR_NINE", "CR_TEN",  "CR_JACK",
                                         "CR_QUEEN", "CR_KING",  "CR_ACE"};
    if (rank == CR_NONE) return "CR_NONE";
    if (rank == CR_DUMMY_ONE) return "CR_DUMMY_ONE";
    // The table starts at the two, so rank 14 reads index 12, its last entry.
    if (rank >= CR_TWO && rank <= CR_ACE) return kNames[rank - CR_TWO];
    return std::to_string(rank);
}

Card Card::Decode(int32_t value) {
    // Without this case 0 would decode to rank 0 instead of CR_NONE.
    if (value == 0) return Card(CS_BACK, CR_NONE);
    if (value == JOKER_VALUE) return Card(CS_JOKER, CR_JOKER);
    // Both enums have int32_t as their underlying type, so numbers without an enumerator are legal
    // here. Negative values split too: -105 becomes suit -1, rank -5, and encodes back to -105.
    return Card(static_cast<CardSuit>(value / 100), static_cast<CardRank>(value % 100));
}

bool Card::IsValidValue(int32_t value) {
    if (value == 0 || value == JOKER_VALUE) return true;
    const int32_t suit = value / 100;
    const int32_t rank = value % 100;
    // 114 passes as suit 1, rank 14; 215 fails because its rank is 15.
    return suit >= CS_MIN && suit <= CS_MAX && rank >= CR_MIN && rank <= CR_MAX;
}

int32_t Card::ServerValue() const {
    // The suit alone decides for backs and jokers, so not every number survives a round trip: 5
    // decodes to suit 0 and returns as 0, 514 decodes to suit 5 and returns as 999.
    if (Suit == CS_BACK) return 0;
    if (Suit == CS_JOKER) return JOKER_VALUE;
    // Decoded values are at most 21474 * 100 + 99 in size, so this cannot overflow for them; a card
    // built by hand with absurd fields wraps instead of overflowing.
    return static_cast<int32_t>(static_cast<int64_t>(Suit) * 100 + Rank);
}

std::string Card::GetRankName(int32_t rank) {
    switch (rank) {
        case CR_JACK:
            return "J";
        case CR_QUEEN:
            return "Q";
        case CR_KING:
            return "K";
        case CR_ACE:
            return "A";
        default:
            return std::to_string(rank);
    }
}

std::string Card::GetSuitName(int32_t suit) {
    switch (suit) {
        case CS_SPADE:
            return CardsHost::Term("CS_SPADE");
        case CS_HEART:
            return CardsHost::Term("CS_HEART");
        case CS_DIAMOND:
            return CardsHost::Term("CS_DIAMOND");
        case CS_CLUB:
            return CardsHost::Term("CS_CLUB");
        default:
            return std::to_string(suit);
    }
}

std::string Card::ToString() const {
    if (IsJoker()) return "Joker";
    // A face-down card has no names and prints as "0 -1".
    return GetSuitName(Suit) + " " + RankName();
}

int32_t Card::CompareTo(const Card& other) const {
    int32_t a = ServerValue(), b = other.ServerValue();
    // Compares rather than subtracts, which could overflow for extreme values. The larger value
    // sorts first: 999 against 114 gives -1.
    return a > b ? -1 : (a < b ? 1 : 0);
}

std::vector<int32_t> Card::ToValues(const CardList& cards) {
    std::vector<int32_t> out;
    out.reserve(cards.size());
    for (const auto& c : cards) out.push_back(ServerValueOf(c));
    return out;
}

platform::Value Card::ToArrayValues(const CardList& cards) {
    return platform::Value::FromInt32s(ToValues(cards));
}

CardList Card::FromValues(const std::vector<int32_t>& values) {
    CardList out;
    out.reserve(values.size());
    // Each value gets a new card object, even when values repeat.
    for (int32_t v : values) out.push_back(FromServerValue(v));
    return out;
}

CardList Card::FromArrayValues(const platform::Value& value) {
    auto values = value.AsInt32s();
    if (!values) return {};
    return FromValues(*values);
}
