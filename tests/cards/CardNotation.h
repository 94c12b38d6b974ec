/*
 * Turns short card texts into cards and back, so a test can write a hand as one string and compare
 * results as text. Parsing and printing share one notation, so a hand printed after a sort shows
 * which card went where.
 */
#pragma once
// Short card notation for tests: "AS" ace of spades, "10H", "QD", "2C", "JK" the joker, "XX" face down.

#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cards/Card.h"

inline CardPtr C(std::string_view s) {
    if (s == "JK") return Card::MakeJoker();
    if (s == "XX") return Card::MakeBack();
    if (s.size() < 2) throw std::invalid_argument("bad card");
    // The last character is the suit and whatever precedes it is the rank, so "10H" splits into
    // "10" and 'H'. Rank text that is no number makes std::stoi throw.
    std::string_view r = s.substr(0, s.size() - 1);
    char suit = s.back();
    int rank = r == "A" ? 14 : r == "K" ? 13 : r == "Q" ? 12 : r == "J" ? 11 : std::stoi(std::string(r));
    CardSuit cs = suit == 'S' ? CS_SPADE : suit == 'H' ? CS_HEART : suit == 'D' ? CS_DIAMOND : CS_CLUB;
    return Card::Make(cs, static_cast<CardRank>(rank));
}

inline CardList H(std::string_view text) {
    CardList out;
    std::istringstream in{std::string(text)};
    std::string tok;
    while (in >> tok) out.push_back(C(tok));
    return out;
}

// Back to the notation, for readable comparisons.
inline std::string N(const CardPtr& c) {
    if (!c) return "null";
    if (c->IsJoker()) return "JK";
    if (c->IsBack()) return "XX";
    std::string r = c->Rank == 14   ? "A"
                    : c->Rank == 13 ? "K"
                    : c->Rank == 12 ? "Q"
                    : c->Rank == 11 ? "J"
                                    : std::to_string(c->Rank);
    // Slot 0 is a filler because suits count from 1 for spades to 4 for clubs; a suit outside that
    // range prints as '?'.
    const char suits[] = {'?', 'S', 'H', 'D', 'C'};
    return r + (c->Suit >= 1 && c->Suit <= 4 ? suits[c->Suit] : '?');
}

inline std::string N(const CardList& cards) {
    std::string out;
    for (const auto& c : cards) out += (out.empty() ? "" : " ") + N(c);
    return out;
}
