// One seat's avatar: the picture in its frames, the name or action text above it, the chips or the
// state text below it, the two win stars behind it, the turn arc around it and the closed-cards
// layer over it.

#include "engine/PlayerProfile.h"
#include "platform/runtime/ImageLoader.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// Makes an empty, centred white text at a position relative to its anchor. The active flag lets
// two labels share one place, with only one of them visible at the start.
platform::Text* SeatLabel(platform::GameObject* parent, const char* name, platform::Vector2 at, bool active) {
    platform::Text* t = SceneKit::Label(parent, name, "");
    t->alignment = platform::TextAnchor::MiddleCenter;
    t->color = platform::Color::white();
    t->transform().SetAnchoredPosition(at);
    t->gameObject()->SetActive(active);
    return t;
}

platform::Image* Star(platform::GameObject* parent, const char* name, platform::Vector3 at) {
    platform::Image* star = SceneKit::Picture(parent, name, "star");
    star->transform().localPosition = at;
    star->gameObject()->SetActive(false);
    return star;
}

}  // namespace

// Children are made from back to front: the stars first so they lie behind the picture, the
// recycled cover after it so it lies on top, and the texts last. Keep that order when adding
// parts. The profile component is added once the picture parts exist, and then receives pointers
// to them.
PlayerProfile* BuildPlayerProfile(platform::GameObject* parent, const std::string& name) {
    platform::GameObject* seat = parent->CreateChild(name);
    constexpr platform::Vector3 kStar1{-40, 10, 0};
    constexpr platform::Vector3 kStar2{40, 10, 0};
    platform::Image* star1 = Star(seat, "Star1", kStar1);
    platform::Image* star2 = Star(seat, "Star2", kStar2);
    platform::Image* arc = SceneKit::Picture(seat, "Arc", "profile_arc");
    // A filled image can be drawn in part, by its fill amount, which a turn arc needs; a plain
    // image would show whole.
    arc->type = platform::ImageType::Filled;
    arc->gameObject()->SetActive(false);
    platform::GameObject* frame = seat->CreateChild("Frame");
    platform::Image* yellow = SceneKit::Picture(frame, "YellowFrame", "profile_frame_yellow");
    platform::Image* gold = SceneKit::Picture(frame, "GoldFrame", "profile_frame_gold");
    gold->gameObject()->SetActive(false);
    platform::Image* picture = SceneKit::Picture(seat, "Picture", "");
    platform::ImageLoader* loader = picture->gameObject()->AddComponent<platform::ImageLoader>();
    platform::GameObject* recycled = seat->CreateChild("Recycled");
    SceneKit::Picture(recycled, "Cover", "profile_recycled");
    recycled->SetActive(false);

    PlayerProfile* w = seat->AddComponent<PlayerProfile>();
    w->Picture = picture;
    w->PhotoLoader = loader;
    // The four texts use two places: Action and Name both sit at y 70, State and Amount both at y
    // -70. Name and Amount start visible and the other two hidden, so a text must be hidden before
    // its partner is shown, or they overlap.
    w->ActionText = SeatLabel(seat, "Action", {0, 70}, false);
    w->NameText = SeatLabel(seat, "Name", {0, 70}, true);
    w->StateText = SeatLabel(seat, "State", {0, -70}, false);
    w->AmountText = SeatLabel(seat, "Amount", {0, -70}, true);
    w->YellowFrame = yellow;
    w->GoldFrame = gold;
    w->Star1 = star1;
    w->Star2 = star2;
    // The same constants that placed the stars are handed over as their positions, so the two
    // cannot drift apart when the layout is changed.
    w->Star1Position = kStar1;
    w->Star2Position = kStar2;
    w->ArcMask = arc;
    w->Frame = frame;
    w->RecycleCardLayer = recycled;
    seat->SetActive(false);
    return w;
}
