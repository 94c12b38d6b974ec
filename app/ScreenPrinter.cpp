#include "app/ScreenPrinter.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>
#include <vector>

#include "account/VORN_ValidationPrompt.h"
#include "engine/CountDownTimerUI.h"
#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/PokerCard.h"
#include "engine/VORN_GameResultRow.h"
#include "engine/WaitingPlayer.h"
#include "foundation/core/GameUtils.h"
#include "foundation/kit/PopUpsController.h"
#include "foundation/kit/SimpleSlider.h"
#include "foundation/ui/LoadingUI.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_Popup.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "foundation/widgets/ToggleImageButton.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/ModalPicker.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_Player.h"
#include "scene/MainScene.h"

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

// The first text on the object's children (a button's caption, a toggle's label).
const platform::Text* ChildText(const platform::GameObject& o) {
    for (const auto& c : o.children())
        if (c->activeInHierarchy())
            if (const auto* t = c->GetComponent<platform::Text>()) return t;
    return nullptr;
}

bool HiddenByGroup(const platform::GameObject& o) {
    const auto* g = o.GetComponent<platform::CanvasGroup>();
    return g && g->enabled() && g->alpha <= 0;
}

// A seat's hand on one line: its cards and pattern text; its card views and texts are part of it.
bool HandLine(const platform::GameObject& o, const std::string& pad, std::ostringstream& out) {
    const auto* hand = o.GetComponent<PlayerHand>();
    if (!hand || !hand->enabled()) return false;
    out << pad << o.name() << ": " << hand->ScreenText() << '\n';
    return true;
}

// A card view reads as its card ("A♠", "10♥", "Joker") or "back", not as its sprite's name. False
// when the object holds no card view (or one with no card set).
bool CardLine(const platform::GameObject& o, const std::string& pad, std::ostringstream& out) {
    const auto* card = o.GetComponent<PokerCard>();
    if (!card || !card->enabled()) return false;
    const std::string text = card->FaceText();
    if (text.empty()) return false;
    out << pad << o.name() << ": " << text << '\n';
    return true;
}

// A seat's avatar as one line: name, chips, state and the seconds left of its turn.
bool SeatLine(const platform::GameObject& o, const std::string& pad, std::ostringstream& out) {
    const auto* seat = o.GetComponent<PlayerProfile>();
    if (!seat || !seat->enabled()) return false;
    out << pad << o.name() << ": " << seat->SeatText() << '\n';
    return true;
}

// An on/off image button reads its state after it: " on" or " off"; other buttons nothing.
std::string ToggleState(const platform::GameObject& o) {
    const auto* t = o.GetComponent<ToggleImageButton>();
    if (!t || !t->enabled()) return "";
    return t->IsOn() ? " on" : " off";
}

void Widgets(const platform::GameObject& o, int depth, std::ostringstream& out);

// The table game of a table screen (its "Game" object), or null for another screen.
const NiuNiuBattleGame* TableGameOf(const platform::GameObject* screen) {
    if (!screen) return nullptr;
    const platform::GameObject* o = screen->Find("Game");
    return o ? o->GetComponent<NiuNiuBattleGame>() : nullptr;
}

// What a seated player is doing in the round: betting, bet N, playing, played, result +N / -N.
std::string SeatState(const NiuNiuBattleGame& game, const VORN_Player& p, bool isDealer) {
    if (!p.IsPlaying) return "";
    if (game.isPlayingResult() || game.isRecyclingCards())
        return "result " + PlayerHand::WinLoseString(p.NetWinAmount);
    if (p.DonePlay) return "played";
    if (game.isPlayingCard()) return "playing";
    int64_t stake = 0;
    if (!isDealer && p.DoneBet && p.LastBetUnitAmount > 0 &&
        !__builtin_mul_overflow(p.LastBetAmount, p.LastBetUnitAmount, &stake))
        return "bet " + GameUtils::FormatGrouped(stake);
    if (!isDealer && game.isBetting()) return "betting";
    return "";
}

// A seat of a table on one line: the dealer mark, the avatar's name, chips, state text and turn
// seconds, what the player is doing, the hand's cards and pattern, and the seat's sit-down button.
bool SeatRow(const platform::GameObject& o, const std::string& pad, std::ostringstream& out) {
    const NiuNiuBattleGame* game = TableGameOf(o.parent() ? o.parent()->parent() : nullptr);
    if (!game) return false;
    int32_t seatNo = 0;
    for (size_t i = 0; i < game->profiles.size() && seatNo == 0; ++i)
        if (game->profiles[i] && game->profiles[i]->gameObject()->parent() == &o)
            seatNo = static_cast<int32_t>(i) + 1;
    if (seatNo == 0) return false;
    const PlayerProfile* profile = game->profiles[static_cast<size_t>(seatNo - 1)];
    const auto player = game->GetPlayer(seatNo);
    const bool isDealer = player && player->IsPlaying && game->DealerSeatNo() == seatNo;
    out << pad << o.name() << (isDealer ? " (dealer)" : "") << ": ";
    if (profile->gameObject()->activeInHierarchy()) {
        out << profile->SeatText();
        if (player)
            if (const std::string state = SeatState(*game, *player, isDealer); !state.empty())
                out << ", " << state;
    } else {
        out << "empty";
    }
    if (const PlayerHand* hand = seatNo <= static_cast<int32_t>(game->PlayerHands.size())
                                     ? game->PlayerHands[static_cast<size_t>(seatNo - 1)]
                                     : nullptr;
        hand && hand->gameObject()->activeInHierarchy()) {
        const std::string cards = hand->ScreenText();
        if (cards != "(no cards)") out << "; " << cards;
    }
    for (const auto& c : o.children()) {
        if (!c->activeInHierarchy()) continue;
        const auto* b = c->GetComponent<platform::Button>();
        if (!b || !b->enabled()) continue;
        out << " [" << c->name();
        if (const platform::Text* caption = ChildText(*c); caption && !caption->text.empty())
            out << ' ' << Quoted(caption->text);
        out << (b->IsClickable() ? "]" : "] (disabled)");
    }
    out << '\n';
    return true;
}

// The table's moving parts that the seat lines already tell (the dealer icon, the shoe, the fold
// stack and the flying cards of the deal) print nothing of their own.
bool TableProp(const platform::GameObject& o) {
    const NiuNiuBattleGame* game = TableGameOf(o.parent());
    if (!game) return false;
    if (&o == game->DealerIcon) return true;
    if (game->DealCardHolder && game->DealCardHolder->gameObject()->parent() == &o) return true;
    return !game->MovingCards.empty() && game->MovingCards.front() &&
           game->MovingCards.front()->gameObject()->parent() == &o;
}

// A count-down reads as its whole seconds left while it runs, and as nothing when stopped.
bool CountDownLine(const platform::GameObject& o, const std::string& pad, std::ostringstream& out) {
    const auto* timer = o.GetComponent<CountDownTimerUI>();
    if (!timer || !timer->enabled()) return false;
    if (timer->IsCounting())
        out << pad << o.name() << ": "
            << static_cast<int>(std::ceil(std::max(0.0f, timer->GetRemaingSeconds()))) << " s\n";
    return true;
}

// A rounds table's waiting tile: the contestant holding its seat, or a free seat.
bool WaitingLine(const platform::GameObject& o, const std::string& pad, std::ostringstream& out) {
    const auto* tile = o.GetComponent<WaitingPlayer>();
    if (!tile || !tile->enabled()) return false;
    const std::string name = tile->NameText ? tile->NameText->text : tile->PlayerName;
    out << pad << o.name() << ": " << (name.empty() ? "(free seat)" : name) << '\n';
    return true;
}

// A row of the tournament's result: its rank, the player, his table chips and his prize.
bool ResultRowLine(const platform::GameObject& o, const std::string& pad, std::ostringstream& out) {
    const auto* row = o.GetComponent<VORN_GameResultRow>();
    if (!row || !row->enabled()) return false;
    const auto text = [](const platform::Text* t) { return t ? t->text : std::string(); };
    out << pad << text(row->RankText) << ' ' << text(row->NameText) << ": " << text(row->GameResultText)
        << " chips, prize " << text(row->WonChipsText) << '\n';
    return true;
}

// The user's own panels. The bet panel: its amounts on one line, then its choices, the slider as
// its amount and range, and the typed amount. The card panel: the pattern of the selection, then
// one line per card slot with its card and whether it is selected or hinted, then its buttons.
bool PanelLines(const platform::GameObject& o, int depth, std::ostringstream& out) {
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    if (const auto* bet = o.GetComponent<LocalBetUI>(); bet && bet->enabled()) {
        out << pad << o.name() << ": " << bet->ScreenText() << '\n';
        const std::string inner(static_cast<size_t>(depth + 1) * 2, ' ');
        for (const auto& c : o.children()) {
            if (!c->activeInHierarchy()) continue;
            if (const auto* s = c->GetComponent<platform::Slider>(); s && s->enabled())
                out << inner << c->name() << ": " << std::llround(s->value()) << " ("
                    << std::llround(s->minValue) << " to " << std::llround(s->maxValue)
                    << (s->IsClickable() ? ")" : ") (disabled)") << '\n';
            else if (bet->ArcMask && c.get() == bet->ArcMask->gameObject())
                continue;  // the arc is the seconds on the first line
            else
                Widgets(*c, depth + 1, out);
        }
        return true;
    }
    const auto* cards = o.GetComponent<LocalPlayerUI>();
    if (!cards || !cards->enabled()) return false;
    out << pad << o.name() << ':';
    for (const platform::Text* t : {cards->PatternText, cards->TwoCardPatternText})
        if (t && t->gameObject()->activeInHierarchy() && !t->text.empty()) out << ' ' << Quoted(t->text);
    out << '\n';
    const std::string inner(static_cast<size_t>(depth + 1) * 2, ' ');
    for (size_t i = 0; i < cards->PokerCards.size(); ++i) {
        const PokerCard* card = cards->PokerCards[i];
        if (!card || !card->gameObject()->activeInHierarchy()) continue;
        out << inner << '[' << card->gameObject()->name() << ' ' << Quoted(card->FaceText()) << ']';
        if (i < cards->CardSelected.size() && cards->CardSelected[i]) out << " selected";
        if (i < cards->HintImages.size() && cards->HintImages[i] &&
            cards->HintImages[i]->gameObject()->activeInHierarchy())
            out << " (hint)";
        out << '\n';
    }
    for (const auto& c : o.children()) {
        const bool isCardRow = !cards->PokerCards.empty() && cards->PokerCards.front() &&
                               cards->PokerCards.front()->gameObject()->parent() == c.get();
        const bool isPattern =
            (cards->PatternText && c.get() == cards->PatternText->gameObject()) ||
            (cards->TwoCardPatternText && c.get() == cards->TwoCardPatternText->gameObject());
        if (!isCardRow && !isPattern) Widgets(*c, depth + 1, out);
    }
    return true;
}

// A field's name as a row shows it: the object's name without a trailing "Text" or "Slider".
std::string FieldName(const std::string& name) {
    for (std::string_view suffix : {std::string_view("Text"), std::string_view("Slider")})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return name.substr(0, name.size() - suffix.size());
    return name;
}

// A list row on one line: its name, then each shown text (but one repeating the name) and gauge of
// its subtree as a field, then its buttons.
void Row(const platform::GameObject& row, const std::string& pad, std::ostringstream& out) {
    std::string fields;
    std::string buttons;
    const auto walk = [&](const auto& self, const platform::GameObject& o) -> void {
        for (const auto& c : o.children()) {
            if (!c->activeInHierarchy() || HiddenByGroup(*c)) continue;
            if (const auto* b = c->GetComponent<platform::Button>(); b && b->enabled()) {
                buttons += " [" + c->name();
                if (const platform::Text* caption = ChildText(*c); caption && !caption->text.empty())
                    buttons += ' ' + Quoted(caption->text);
                buttons += b->IsClickable() ? "]" : "] (disabled)";
                buttons += ToggleState(*c);
                continue;
            }
            if (const auto* s = c->GetComponent<platform::Slider>(); s && s->enabled()) {
                fields += ", " + FieldName(c->name()) + ' ' + std::to_string(std::lround(s->value())) + '/' +
                          std::to_string(std::lround(s->maxValue));
            } else if (const auto* t = c->GetComponent<platform::Text>();
                       t && t->enabled() && !t->text.empty() && t->text != row.name()) {
                fields += ", " + FieldName(c->name()) + ' ' + Quoted(t->text);
            }
            self(self, *c);
        }
    };
    walk(walk, row);
    out << pad << "- " << row.name() << ':' << (fields.empty() ? "" : fields.substr(1)) << buttons << '\n';
}

// One line per widget of the active subtree, indented by depth.
void Widgets(const platform::GameObject& o, int depth, std::ostringstream& out) {
    if (!o.activeInHierarchy() || HiddenByGroup(o)) return;
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    if (const auto* prompt = o.GetComponent<VORN_ValidationPrompt>(); prompt && prompt->enabled()) {
        // A form's validation prompt: one line per problem.
        std::istringstream lines(prompt->PromptMessage());
        for (std::string line; std::getline(lines, line);) out << pad << "! " << line << '\n';
        return;
    }
    if (SeatRow(o, pad, out)) return;
    if (TableProp(o)) return;
    if (CountDownLine(o, pad, out)) return;
    if (WaitingLine(o, pad, out)) return;
    if (ResultRowLine(o, pad, out)) return;
    if (HandLine(o, pad, out)) return;
    if (SeatLine(o, pad, out)) return;  // the seat's texts are part of its line
    if (PanelLines(o, depth, out)) return;
    // A list row, and anything laid out side by side, reads as one line.
    const auto* layout = o.GetComponent<platform::LayoutGroup>();
    if (o.GetComponent<platform::ListViewItemBase>() ||
        (layout && layout->enabled() && layout->kind == platform::LayoutGroup::Kind::Horizontal)) {
        Row(o, pad, out);
        return;
    }
    if (const auto* b = o.GetComponent<platform::Button>(); b && b->enabled()) {
        out << pad << '[' << o.name();
        if (const platform::Text* caption = ChildText(o); caption && !caption->text.empty())
            out << ' ' << Quoted(caption->text);
        out << (b->IsClickable() ? "]" : "] (disabled)") << ToggleState(o) << '\n';
        return;  // the caption is part of the button
    }
    if (const auto* t = o.GetComponent<platform::Toggle>(); t && t->enabled()) {
        out << pad << (t->isOn() ? "[x] " : "[ ] ") << o.name();
        if (const platform::Text* label = ChildText(o); label && !label->text.empty())
            out << ' ' << Quoted(label->text);
        out << (t->IsClickable() ? "" : " (disabled)") << '\n';
        return;
    }
    if (const auto* f = o.GetComponent<platform::InputField>(); f && f->enabled()) {
        out << pad << o.name() << ": ";
        if (f->text().empty())
            out << '(' << f->placeholder << ')';
        else
            out << Quoted(f->DisplayText());
        out << '\n';
        return;
    }
    if (const auto* s = o.GetComponent<Kesh::SimpleSlider>(); s && s->enabled()) {
        out << pad << o.name() << ": " << static_cast<int>(std::lround(s->value() * 100)) << "%\n";
        return;
    }
    if (CardLine(o, pad, out)) return;
    if (const auto* t = o.GetComponent<platform::Text>(); t && t->enabled() && !t->text.empty())
        out << pad << o.name() << ": " << Quoted(t->text) << '\n';
    else if (const auto* i = o.GetComponent<platform::Image>(); i && i->enabled() && !i->sprite.empty())
        out << pad << o.name() << " <" << i->sprite.name << ">\n";
    for (const auto& c : o.children()) Widgets(*c, depth + 1, out);
}

std::string WidgetsOf(const platform::GameObject& o) {
    std::ostringstream out;
    for (const auto& c : o.children()) Widgets(*c, 1, out);
    return out.str();
}

bool IsDialog(const platform::GameObject& o) {
    return o.GetComponent<VORN_Popup>() || o.GetComponent<platform::ModalPickerBase>();
}

}  // namespace

std::string ScreenPrinter::Describe(platform::Player& player) {
    std::ostringstream out;
    platform::GameObject* canvas = MainScene::Canvas(player);
    platform::GameObject* screens = MainScene::Screens(player);
    if (!canvas || !screens) return "(no scene)\n";

    // The top screen covers the others: it is printed whole, the ones beneath it by name. A screen
    // that shows nothing (the table screens' parent with no table open) is left out.
    std::vector<const platform::GameObject*> beneath;
    const platform::GameObject* top = nullptr;
    std::string topBody;
    for (auto it = screens->children().rbegin(); it != screens->children().rend(); ++it) {
        const platform::GameObject& s = **it;
        if (!s.activeInHierarchy()) continue;
        std::string body = WidgetsOf(s);
        if (body.empty()) continue;
        if (!top) {
            top = &s;
            topBody = std::move(body);
        } else {
            beneath.push_back(&s);
        }
    }
    if (top) {
        out << "== " << top->name() << '\n' << topBody;
        if (!beneath.empty()) {
            out << "   (beneath:";
            for (const platform::GameObject* s : beneath) out << ' ' << s->name();
            out << ")\n";
        }
    }

    for (const auto& c : canvas->children()) {
        if (!c->activeInHierarchy()) continue;
        if (IsDialog(*c)) {
            out << "== popup " << c->name() << '\n' << WidgetsOf(*c);
        } else if (c->name() == "Layers") {
            for (const auto& layer : c->children())
                if (layer->activeInHierarchy())
                    out << "== layer " << layer->name() << '\n' << WidgetsOf(*layer);
        }
    }

    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) {
        if (VORN_SnackBar* bar = pm->snackBar; bar && bar->IsShowing()) {
            out << "-- message: " << Quoted(bar->Message());
            if (!bar->ButtonCaption().empty()) out << " [SnackButton " << Quoted(bar->ButtonCaption()) << ']';
            out << '\n';
        }
        if (pm->MaskUI && pm->MaskUI->gameObject()->activeInHierarchy()) out << "-- please wait\n";
    }
    if (LoadingUI* loading = LoadingUI::Instance(); loading && loading->IsShowing()) {
        out << "-- connecting\n";
        if (Kesh::PopUpsController* window = loading->LoadGroup.get();
            window && window->gameObject()->activeInHierarchy())
            out << "== overlay " << window->gameObject()->name() << '\n' << WidgetsOf(*window->gameObject());
    }
    return out.str();
}
