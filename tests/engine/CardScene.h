#pragma once
// A Player with the card artwork and helpers to make card views, stepped in frames of 1/32 s so
// that a flip (a quarter second at the default speed) lands on exact angles.

#include <string>

#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

namespace engine_test {

inline constexpr float kDt = 1.0f / 32;

struct CardScene {
    testing_support::TestPlayer tp;
    PokerCardManager* manager = nullptr;
    platform::GameObject* table = nullptr;

    CardScene() {
        tp.Load([this](platform::Player& p) {
            manager = p.CreateObject("Cards")->AddComponent<PokerCardManager>();
            table = p.CreateObject("Table");
        });
        Frames(1);
    }
    // A live card view (with its image) under `parent`, or under the table.
    PokerCard* MakeCard(const std::string& name, platform::GameObject* parent = nullptr) {
        platform::GameObject* o = (parent ? parent : table)->CreateChild(name);
        o->AddComponent<platform::Image>();
        return o->AddComponent<PokerCard>();
    }
    void Frames(int n) { tp.Frames(n, kDt); }
    void Wait(float seconds) { tp.Run(seconds, kDt); }
    platform::Sprite Face(const PokerCard& c) const {
        return c.cardImage ? c.cardImage->sprite : platform::Sprite();
    }
};

}  // namespace engine_test
