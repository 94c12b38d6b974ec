#pragma once
// Helpers over rows of card views: save and restore their layout state, flip a row, show and collect.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cards/Card.h"

class PokerCard;

// The saved state of each view, as "rotation,scale,flipDegree,x,y,z,face" (in memory only).
using PokerCardValues = std::map<const PokerCard*, std::string>;

class PokerUtils {
public:
    PokerUtils() = delete;

    // Stores the state of every view; stops at the first view that fails.
    static void SaveValues(const std::vector<PokerCard*>& cards, PokerCardValues& cardValues);
    // Restores every view that has a saved state, then (saved or not) deactivates it and calls
    // loadAction with it; stops at the first view that fails.
    static void LoadValues(const std::vector<PokerCard*>& cards, const PokerCardValues& cardValues,
                           const std::function<void(PokerCard&)>& loadAction);
    // Flip degree 0 and a right flip (face down) on every view, except face-down ones when
    // skipBakCard; gives the first view's flip duration + 0.1 s, 0 for an empty row or a failure.
    static float FlipRight(const std::vector<PokerCard*>& pokerCards, const std::string& debugTitle,
                           bool skipBakCard);
    static void ShowAll(const std::vector<PokerCard*>& pokerCards, bool isShow);
    // Appends the active views among the candidates.
    static void AddActive(std::vector<PokerCard*>& pokerCards, const std::vector<PokerCard*>& candidates);
};

namespace CardUtils {
// Card i into view i, face up, activated, for every card that has a view.
void ShowPokerCards(const CardList& cards, const std::vector<PokerCard*>& pokerCards);
}  // namespace CardUtils
