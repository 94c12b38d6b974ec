/*
 * Builds the sprite names of one design by joining the design name, a suit letter and a rank name.
 * Named calls SuitNamed once for each suit and adds the joker and the back itself.
 */
#include "engine/PokerCardSprites.h"

namespace {

PokerCardSprites::SuitSprites SuitNamed(const std::string& design, const char* suit) {
    PokerCardSprites::SuitSprites out;
    for (int32_t i = 0; i < PokerCardSprites::kRankCount; ++i) {
        // Index 8 is rank 10 and gives "cards1/S_10"; index 12 is rank 14 and gives "cards1/S_A".
        // PokerCardManager relies on this order when it indexes by rank.
        const int32_t rank = i + 2;
        std::string rankName;
        switch (rank) {
            case 11:
                rankName = "J";
                break;
            case 12:
                rankName = "Q";
                break;
            case 13:
                rankName = "K";
                break;
            case 14:
                rankName = "A";
                break;
            default:
                rankName = std::to_string(rank);
                break;
        }
        out[static_cast<size_t>(i)] = platform::Sprite(design + "/" + suit + "_" + rankName);
    }
    return out;
}

}  // namespace

PokerCardSprites PokerCardSprites::Named(const std::string& design) {
    PokerCardSprites s;
    s.Joker = platform::Sprite(design + "/joker");
    s.Spades = SuitNamed(design, "S");
    s.Hearts = SuitNamed(design, "H");
    s.Diamonds = SuitNamed(design, "D");
    s.Clubs = SuitNamed(design, "C");
    s.CardBack = platform::Sprite(design + "/back");
    return s;
}
