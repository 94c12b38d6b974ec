/*
 * Works on groups of card views: saves and restores their placement as text, flips them together,
 * and shows, collects or deals faces to them. A saved state is keyed by the view's pointer, so it
 * can be restored only to the same view. SaveValues and LoadValues must keep the same seven values
 * in the same order.
 */
#include "engine/PokerUtils.h"

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/PokerCard.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"

namespace {

// The seven numbers of a saved state; throws std::invalid_argument for anything else.
std::vector<float> ParseValues(const std::string& text) {
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // No number where one is due, as between the commas of "1,,2", ends here rather than
        // counting as zero.
        if (end == p) throw std::invalid_argument("PokerUtils.LoadValues: bad saved state \"" + text + "\"");
        out.push_back(v);
        p = end;
        if (*p == ',') ++p;
    }
    if (out.size() != 7)
        throw std::invalid_argument("PokerUtils.LoadValues: bad saved state \"" + text + "\"");
    return out;
}

}  // namespace

void PokerUtils::SaveValues(const std::vector<PokerCard*>& cards, PokerCardValues& cardValues) {
    try {
        for (PokerCard* card : cards) {
            // A null view ends the loop through the catch below: views before it are already
            // saved, later ones are not.
            if (!card) throw std::invalid_argument("PokerUtils.SaveValues: no card view");
            const platform::Vector3 p = card->transform().localPosition;
            cardValues[card] = fmt::format("{},{},{},{},{},{},{}", card->RotateDegree(), card->CardScale(),
                                           card->FlipDegree(), p.x, p.y, p.z, card->ShowBack() ? 0 : 1);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PokerUtils.SaveValues");
    }
}

void PokerUtils::LoadValues(const std::vector<PokerCard*>& cards, const PokerCardValues& cardValues,
                            const std::function<void(PokerCard&)>& loadAction) {
    try {
        for (PokerCard* card : cards) {
            if (!card) throw std::invalid_argument("PokerUtils.LoadValues: no card view");
            if (auto it = cardValues.find(card); it != cardValues.end()) {
                // Parsed in full before anything is applied, so a malformed state changes nothing
                // on this view. It also ends the loop, leaving this view and the later ones as
                // they were.
                const std::vector<float> v = ParseValues(it->second);
                card->SetRotateDegree(v[0]);
                card->SetCardScale(v[1]);
                card->SetFlipDegree(v[2]);
                card->transform().localPosition = {v[3], v[4], v[5]};
                card->showBack = v[6] == 0;
                card->CheckImage();
            }
            // Hidden even when no state was saved for it. This comes before loadAction so that the
            // action can show the view again.
            card->gameObject()->SetActive(false);
            if (loadAction) loadAction(*card);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PokerUtils.LoadValues");
    }
}

float PokerUtils::FlipRight(const std::vector<PokerCard*>& pokerCards, const std::string& debugTitle,
                            bool skipBakCard) {
    try {
        // The first view supplies the duration, so a null there means no view is flipped; nulls
        // further on are just skipped.
        if (pokerCards.empty() || !pokerCards.front()) return 0;
        for (PokerCard* card : pokerCards) {
            if (!card) continue;
            // Set before FlipRight, which starts from the current degree, so the turn runs from 0
            // to 180. Views skipped as face down are straightened too.
            card->SetFlipDegree(0);
            if (skipBakCard && card->ShowBack()) continue;
            card->FlipRight(debugTitle);
        }
        // At the default speed of 4 this is 0.25 + 0.1 = 0.35 seconds, taken from the first view
        // even if it was skipped.
        return pokerCards.front()->FlipDuration() + 0.1f;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PokerUtils.FlipRight");
        return 0;
    }
}

void PokerUtils::ShowAll(const std::vector<PokerCard*>& pokerCards, bool isShow) {
    for (PokerCard* card : pokerCards)
        if (card) card->gameObject()->SetActive(isShow);
}

void PokerUtils::AddActive(std::vector<PokerCard*>& pokerCards, const std::vector<PokerCard*>& candidates) {
    // Appends to what the list already holds, without clearing it or looking for duplicates.
    for (PokerCard* card : candidates)
        if (card && card->gameObject()->activeSelf()) pokerCards.push_back(card);
}

void CardUtils::ShowPokerCards(const CardList& cards, const std::vector<PokerCard*>& pokerCards) {
    // Stops at the shorter list; with three cards and five views, the last two views stay as they
    // are.
    for (size_t i = 0; i < cards.size() && i < pokerCards.size(); ++i) {
        PokerCard* view = pokerCards[i];
        if (!view) continue;
        view->SetCard(cards[i]);
        view->Show(true);
    }
}
