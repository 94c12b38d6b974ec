#pragma once
// The card artwork of a table scene: the designs and the one in use. Every card view asks it for the
// sprite of what it shows. A wire value can name any suit and rank, so every suit and rank is checked
// before it picks a sprite: a card that is no card shows the back.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PokerCardSprites.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class PokerCardManager : public platform::Cloneable<PokerCardManager> {
public:
    // The designs; a manager that loads without any gets two named designs ("cards0", "cards1").
    std::vector<::PokerCardSprites> PokerCardSprites;
    // The design in use (the second one by default); an index outside the designs uses the first.
    int32_t CardTypeIndex = 1;

    // The manager recorded when the scene loaded it, else the first one found in the scene.
    static PokerCardManager* Instance();

    // The back when showBack or the suit is CS_BACK; the joker for CS_JOKER; no sprite for a card not
    // set (rank CR_NONE); the face for suits 1 to 4 and ranks 2 to 14; the back for any other value.
    platform::Sprite GetSprite(bool showBack, int32_t cardSuit, int32_t cardRank) const;
    // True when the sprite is the back of any design.
    bool IsCardBack(const platform::Sprite& sprite) const;

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "PokerCardManager"; }

private:
    const ::PokerCardSprites* Design() const;
};
