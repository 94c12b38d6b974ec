/*
 * Keeps one occupant's chips, hands and bets, and turns them into key-value tables and back.
 * NewGame ties the record to a game server and clears the round. CheckBet and CheckPlay then take
 * the elapsed time and act for bots, leavers and players out of time; they end in PlaceBet and
 * PlayCards, which change the record before telling the game server. A stake leaves ChipAmount
 * when it is booked, so refunds and WinLoseBet have to add it back. Serialize and Deserialize must
 * agree on keys and value types.
 */
#include "rooms/VORN_Player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "account/VORN_MemberManager.h"
#include "account/VORN_User.h"
#include "cards/NiuNiuScore.h"
#include "engine/GameSerializable.h"
#include "engine/GameServerBase.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Random.h"
#include "platform/core/Value.h"
#include "platform/runtime/Player.h"

using platform::Table;
using platform::Value;

namespace {

struct VORN_PlayerStatics {
    std::shared_ptr<VORN_Player> m_LocalPlayer;
};

// Null both without a current Player and without a user, so callers test one pointer for the two
// cases.
VORN_User* SignedInUser() {
    return platform::Player::Current() ? VORN_User::CurrentUser() : nullptr;
}

// A card list from a peer: an array of int32 wire values that all name cards, of a bounded size.
std::optional<CardList> ReadCards(const Value* v) {
    if (!v) return std::nullopt;
    auto values = v->AsInt32s();
    // The size is checked before the values, so an oversized list is refused without walking it.
    // An empty list passes: it is a hand with no cards yet.
    if (!values || values->size() > VORN_Player::kMaxCardsPerList) return std::nullopt;
    for (int32_t c : *values)
        if (!Card::IsValidValue(c)) return std::nullopt;
    return Card::FromValues(*values);
}

// Seat numbers start at 1 (SeatIndex subtracts 1) and 0 is a fresh record's value, so 0 to the
// seat count inclusive passes: with 6 seats, 0 and 6 are accepted, 7 and -1 are not. Without a
// game server, or with one reporting no seats, the limit is kMaxSeatNo.
bool SeatInRange(int32_t seatNo, const GameServerBase* gameServer) {
    int32_t max = VORN_Player::kMaxSeatNo;
    if (gameServer && gameServer->SeatCount() > 0) max = gameServer->SeatCount();
    return seatNo >= 0 && seatNo <= max;
}

// -1 and the uploaded and linked photos' indexes as well as the built-in range; the avatar widget
// checks a built-in index against its own pictures.
bool PictureIndexInRange(int32_t index) {
    return index >= -1 && index <= VORN_MemberManager::AVATAR_SNS_INDEX;
}

// The two arguments must be different lists: the clear comes first and would empty the source as
// well.
void Refill(CardList& list, const CardList& from) {
    list.clear();
    list.insert(list.end(), from.begin(), from.end());
}

}  // namespace

VORN_Player::VORN_Player() = default;

VORN_Player::VORN_Player(platform::realtime::MemberPtr member) : m_PunPlayer(member) {
    CopyMemberProfile(member);
}

std::string VORN_Player::ToString() const {
    std::string json;
    // A failure to build the JSON must not cost the caller the whole line: json stays empty and
    // the plain fields are still printed.
    try {
        json = platform::ToJsonText(Serialize(nullptr, *this));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_Player.ToString");
    }
    return fmt::format(
        "ChipAmount={}, Id={}, HandCards.Count={}, DoneBet={}, DonePlay={}, DoneShowCard={}, "
        "SelectedCards.Count={}\njson={}",
        ChipAmount, Id, HandCards().size(), DoneBet, DonePlay, DoneShowCard, SelectedCards.size(), json);
}

// The record is filled in place and stored only once it has read, so a failure leaves any earlier
// record under key where it was, though the object passed in may be partly filled.
bool VORN_Player::DeserializeExtData(const Table& data, const std::string& key,
                                     std::shared_ptr<GameSerializable> record) {
    if (!record) return false;
    try {
        if (!record->Deserialize(data)) return false;
        SetExtData(key, std::move(record));
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DeserializeExtData");
        return false;
    }
}

// ---- identity ----

std::shared_ptr<VORN_Player> VORN_Player::LocalPlayer() {
    auto& statics = platform::CurrentStatics<VORN_PlayerStatics>();
    // Built once and then returned as it is. A first call with nobody signed in caches a blank
    // record too, so a change of user shows here only after ClearLocalPlayer.
    if (!statics.m_LocalPlayer) {
        auto p = std::make_shared<VORN_Player>();
        if (VORN_User* user = SignedInUser()) {
            p->Id = user->UserId;
            p->Nickname = user->GetPlayerName();
            p->m_AccountChipAmount = user->ChipAmount;
            p->PictureIndex = user->PhotoIndex;
            std::string url = user->GetPlayerPhotoUrl();
            // An empty address leaves PictureUrl unset, which the tables carry as null and not as
            // an empty string.
            if (!url.empty()) p->PictureUrl = url;
            p->UseBuiltInPicture = user->UseBuiltInPicture();
        }
        p->IsNpc = false;
        statics.m_LocalPlayer = std::move(p);
    }
    return statics.m_LocalPlayer;
}

void VORN_Player::ClearLocalPlayer() {
    platform::CurrentStatics<VORN_PlayerStatics>().m_LocalPlayer.reset();
}

bool VORN_Player::IsLocal() const {
    VORN_User* user = SignedInUser();
    // The empty test matters because a blank record also has an empty Id, and two empty ids would
    // otherwise count as the same user.
    return user && !user->UserId.empty() && Id == user->UserId;
}

bool VORN_Player::IsLocalPlayer(const platform::realtime::MemberPtr& member) {
    VORN_User* user = SignedInUser();
    auto id = GetPlayerId(member);
    return user && id && !user->UserId.empty() && *id == user->UserId;
}

std::optional<std::string> VORN_Player::GetPlayerId(const platform::realtime::MemberPtr& member) {
    // Only the service's verified id counts; the profile's "d" is the member's own claim.
    if (!member || member->UserId().empty()) return std::nullopt;
    return member->UserId();
}

std::optional<std::string> VORN_Player::GetPlayerId(const Table& record) {
    const std::string* s = record.GetString(PLAYER_ID);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

std::optional<std::string> VORN_Player::DeserializePlayerId(const Table& record) {
    return GetPlayerId(record);
}

bool VORN_Player::IsInGame() const {
    return GameServer && GameServer->IsInGame(*this);
}

// ---- profile ----

Table VORN_Player::ProfileProperties() const {
    // What other clients read through CopyMemberProfile. That method takes the id and the nickname
    // from the room member itself, so those two entries do not decide who the player is there.
    Table t;
    t.Set(PLAYER_ID, Id);
    t.Set(PLAYER_NICKNAME, Nickname);
    t.Set(PLAYER_ACCOUNT_CHIPS, AccountChipAmount());
    t.Set(PLAYER_PIC_INDEX, PictureIndex);
    t.Set(PLAYER_PIC_URL, PictureUrl ? Value(*PictureUrl) : Value());
    t.Set(PLAYER_PIC_USE_BUILTIN, UseBuiltInPicture);
    t.Set(PLAYER_IS_NPC, IsNpc);
    return t;
}

// Lenient where Deserialize is strict: a missing or mistyped property falls back to a default, and
// the rest of the profile is still taken. Table state such as chips, seat and hands is untouched.
void VORN_Player::CopyMemberProfile(const platform::realtime::MemberPtr& member) {
    if (!member) return;
    const Table& props = member->CustomProperties();
    // The verified id, whatever the profile claims.
    Id = GetPlayerId(member).value_or(std::string());
    m_AccountChipAmount = props.GetInt64(PLAYER_ACCOUNT_CHIPS).value_or(0);
    PictureIndex = props.GetInt32(PLAYER_PIC_INDEX).value_or(0);
    if (!PictureIndexInRange(PictureIndex)) PictureIndex = 0;
    const std::string* url = props.GetString(PLAYER_PIC_URL);
    PictureUrl = url ? std::optional<std::string>(*url) : std::nullopt;
    UseBuiltInPicture = props.GetBool(PLAYER_PIC_USE_BUILTIN).value_or(false);
    IsNpc = props.GetBool(PLAYER_IS_NPC).value_or(false);
    Nickname = member->NickName();
}

// ---- player record ----

Table VORN_Player::Serialize(GameServerBase* gameServer, const VORN_Player& p) {
    Table t;
    // 45 is the number of keys set below, so it goes up with each key added.
    t.Reserve(45);
    t.Set(PLAYER_ID, p.Id);
    t.Set(PLAYER_NICKNAME, p.Nickname);
    t.Set(PLAYER_ACCOUNT_CHIPS, p.AccountChipAmount());
    t.Set(PLAYER_PIC_INDEX, p.PictureIndex);
    t.Set(PLAYER_PIC_URL, p.PictureUrl ? Value(*p.PictureUrl) : Value());
    t.Set(PLAYER_PIC_USE_BUILTIN, p.UseBuiltInPicture);
    t.Set(PLAYER_IS_NPC, p.IsNpc);
    t.Set(PLAYER_ROUND_COUNT, p.PlayRoundCount);
    t.Set(PLAYER_LOCK_SEAT_NO, p.LockSeatNo);
    t.Set(PLAYER_BRINGIN_CHIPS, p.BringInChipAmount);
    t.Set(PLAYER_BRINGIN_SEAT_NO, p.BringInSeatNo);
    t.Set(PLAYER_BRINGIN_AUTO_REFILL_EACH_ROUND, p.AutoRefillEachRound);
    t.Set(PLAYER_BRINGIN_AUTO_REFILL_ON_ZERO, p.AutoRefillOnZero);
    t.Set(PLAYER_REFILL_FROM_AMOUNT, p.RefillFromAmount);
    t.Set(PLAYER_REFILL_TO_AMOUNT, p.RefillToAmount);
    t.Set(PLAYER_REFILL_ACCU_AMOUNT, p.RefillAccuAmount);
    // This and most other keys are required by Deserialize; leaving one out here makes readers
    // refuse the whole record.
    t.Set(PLAYER_CHIPS, p.ChipAmount);
    t.Set(PLAYER_IS_READY_TO_PLAY, p.IsReadyToPlay);
    t.Set(PLAYER_IS_PLAYING, p.IsPlaying);
    t.Set(PLAYER_IS_LEAVING, p.IsLeaving);
    t.Set(PLAYER_IS_CHIP_COMPENSATED, p.IsChipCompensated);
    t.Set(PLAYER_SEAT_NO, p.SeatNo);
    t.Set(PLAYER_HANDCARDS, Card::ToArrayValues(p.FirstHandCards));
    t.Set(PLAYER_HANDCOUNT, p.HandCount);
    t.Set(PLAYER_HANDINDEX, p.HandIndex);
    t.Set(PLAYER_HANDCARDS_2, Card::ToArrayValues(p.SecondHandCards));
    t.Set(PLAYER_CLOSE_CARDS, p.IsCloseCards);
    t.Set(PLAYER_SELECTED_CARDS, Card::ToArrayValues(p.SelectedCards));
    t.Set(PLAYER_NONSELECTED_CARDS, Card::ToArrayValues(p.NonSelectedCards));
    t.Set(PLAYER_BET_THINKING_TIME, p.betThinkingTime);
    t.Set(PLAYER_DONE_BET, p.DoneBet);
    t.Set(PLAYER_PLAY_THINKING_TIME, p.playThinkingTime);
    t.Set(PLAYER_DONE_PLAY, p.DonePlay);
    t.Set(PLAYER_DONE_CHECK_PLAY, p.DoneCheckPlay);
    t.Set(PLAYER_LAST_WIN_AMOUNT, p.LastWinAmount);
    t.Set(PLAYER_LAST_BET, p.LastBet);
    t.Set(PLAYER_LAST_BET_AMOUNT, p.LastBetAmount);
    t.Set(PLAYER_LAST_BET_UNIT_AMOUNT, p.LastBetUnitAmount);
    // A book with nothing to write is sent as null, which Deserialize passes on to the reader's
    // own book.
    auto book = p.m_PlayerTargetBets.Serialize();
    t.Set(PLAYER_TARGET_BETS, book ? Value(std::move(*book)) : Value());
    t.Set(PLAYER_DONE_SPLIT_CARD, p.DoneSplitCard);
    t.Set(PLAYER_DONE_SHOW_CARD, p.DoneShowCard);
    t.Set(PLAYER_NET_WIN_AMOUNT, p.NetWinAmount);
    t.Set(PLAYER_REAL_BET_AMOUNT, p.RealBetAmount);
    std::optional<Value> extra;
    // The game server adds its game-specific part here. Without one, as in ToString, the key is
    // still written, with null.
    if (gameServer) extra = gameServer->Serialize(p);
    t.Set(PLAYER_GAME_EXTRA, extra ? std::move(*extra) : Value());
    // After the record's own keys: a reader that does not know it reads the rest as before.
    t.Set(PLAYER_CREDITED_ROUND, p.CreditedRoundId);
    return t;
}

// Reads in three stages: all fields into a copy, then the range and identity checks, then the game
// server's extra part. Only after the last one is the copy moved into the caller's object.
std::shared_ptr<VORN_Player> VORN_Player::Deserialize(GameServerBase* gameServer, const Table& data,
                                                      std::shared_ptr<VORN_Player> player) {
    try {
        // Everything is read into a copy first, so a record that fails changes nothing.
        VORN_Player r;
        if (player) {
            // Starting from the current state keeps what the record does not carry, such as
            // GameServer, m_PunPlayer and extData; the final assignment would otherwise reset
            // them.
            r = *player;
        }
        // The readers below only lower this flag and let reading go on; the one test after all the
        // checks decides.
        bool ok = true;
        // Text is the tolerant case: an absent key or a null keeps the old value, and only a value
        // of another type refuses the record. The number and flag readers refuse an absent key as
        // well.
        auto str = [&](const char* k, std::string& out) {
            const Value* v = data.Find(k);
            if (!v) return;  // absent: left as it was
            if (const std::string* s = v->AsString())
                out = *s;
            else if (!v->IsNull())
                ok = false;
        };
        auto i32 = [&](const char* k, int32_t& out) {
            auto v = data.GetInt32(k);
            if (v)
                out = *v;
            else
                ok = false;
        };
        auto i64 = [&](const char* k, int64_t& out) {
            auto v = data.GetInt64(k);
            if (v)
                out = *v;
            else
                ok = false;
        };
        auto b = [&](const char* k, bool& out) {
            auto v = data.GetBool(k);
            if (v)
                out = *v;
            else
                ok = false;
        };
        auto f32 = [&](const char* k, float& out) {
            auto v = data.GetFloat32(k);
            // A thinking time is compared with elapsed time, so NaN would do harm both ways:
            // CheckBet's "elapsed < NaN" is false and the bot bets at once, while AllowCheckPlay's
            // "elapsed >= NaN" is false and it does not play by itself. Infinity would stall both.
            if (v && std::isfinite(*v) && *v >= 0)
                out = *v;
            else
                ok = false;
        };
        auto cards = [&](const char* k, CardList& out) {
            auto c = ReadCards(data.Find(k));
            if (c)
                Refill(out, *c);
            else
                ok = false;
        };

        str(PLAYER_ID, r.Id);
        str(PLAYER_NICKNAME, r.Nickname);
        i64(PLAYER_ACCOUNT_CHIPS, r.m_AccountChipAmount);
        i32(PLAYER_PIC_INDEX, r.PictureIndex);
        // Unlike the other text fields, null here clears the address, since having none is a real
        // state that must reach the other clients.
        if (const Value* v = data.Find(PLAYER_PIC_URL)) {
            if (const std::string* s = v->AsString())
                r.PictureUrl = *s;
            else if (v->IsNull())
                r.PictureUrl.reset();
            else
                ok = false;
        }
        b(PLAYER_PIC_USE_BUILTIN, r.UseBuiltInPicture);
        b(PLAYER_IS_NPC, r.IsNpc);
        i32(PLAYER_ROUND_COUNT, r.PlayRoundCount);
        i32(PLAYER_LOCK_SEAT_NO, r.LockSeatNo);
        i64(PLAYER_BRINGIN_CHIPS, r.BringInChipAmount);
        i32(PLAYER_BRINGIN_SEAT_NO, r.BringInSeatNo);
        b(PLAYER_BRINGIN_AUTO_REFILL_EACH_ROUND, r.AutoRefillEachRound);
        b(PLAYER_BRINGIN_AUTO_REFILL_ON_ZERO, r.AutoRefillOnZero);
        i64(PLAYER_REFILL_FROM_AMOUNT, r.RefillFromAmount);
        i64(PLAYER_REFILL_TO_AMOUNT, r.RefillToAmount);
        i64(PLAYER_REFILL_ACCU_AMOUNT, r.RefillAccuAmount);
        i64(PLAYER_CHIPS, r.ChipAmount);
        b(PLAYER_IS_READY_TO_PLAY, r.IsReadyToPlay);
        b(PLAYER_IS_PLAYING, r.IsPlaying);
        b(PLAYER_IS_LEAVING, r.IsLeaving);
        b(PLAYER_IS_CHIP_COMPENSATED, r.IsChipCompensated);
        i32(PLAYER_SEAT_NO, r.SeatNo);
        cards(PLAYER_HANDCARDS, r.FirstHandCards);
        // The hand count vouches for the other two: a record without it keeps the current hand
        // layout, but one that has it must also carry the index and the second hand.
        if (data.Has(PLAYER_HANDCOUNT)) {
            i32(PLAYER_HANDCOUNT, r.HandCount);
            i32(PLAYER_HANDINDEX, r.HandIndex);
            cards(PLAYER_HANDCARDS_2, r.SecondHandCards);
        }
        if (data.Has(PLAYER_CLOSE_CARDS)) b(PLAYER_CLOSE_CARDS, r.IsCloseCards);
        cards(PLAYER_SELECTED_CARDS, r.SelectedCards);
        if (data.Has(PLAYER_NONSELECTED_CARDS)) cards(PLAYER_NONSELECTED_CARDS, r.NonSelectedCards);
        f32(PLAYER_BET_THINKING_TIME, r.betThinkingTime);
        b(PLAYER_DONE_BET, r.DoneBet);
        f32(PLAYER_PLAY_THINKING_TIME, r.playThinkingTime);
        b(PLAYER_DONE_PLAY, r.DonePlay);
        b(PLAYER_DONE_CHECK_PLAY, r.DoneCheckPlay);
        i64(PLAYER_LAST_WIN_AMOUNT, r.LastWinAmount);
        i64(PLAYER_LAST_BET, r.LastBet);
        i64(PLAYER_LAST_BET_AMOUNT, r.LastBetAmount);
        i64(PLAYER_LAST_BET_UNIT_AMOUNT, r.LastBetUnitAmount);
        // The book is read only while the record is still good, and a failure there refuses the
        // record too. An absent key keeps the current bets.
        if (const Value* v = data.Find(PLAYER_TARGET_BETS)) {
            if (!v->IsNull() && !v->AsTable())
                ok = false;
            else if (ok && !r.m_PlayerTargetBets.Deserialize(*v))
                ok = false;
        }
        b(PLAYER_DONE_SPLIT_CARD, r.DoneSplitCard);
        b(PLAYER_DONE_SHOW_CARD, r.DoneShowCard);
        i64(PLAYER_NET_WIN_AMOUNT, r.NetWinAmount);
        i64(PLAYER_REAL_BET_AMOUNT, r.RealBetAmount);
        str(PLAYER_CREDITED_ROUND, r.CreditedRoundId);
        const Value* extra = data.Find(PLAYER_GAME_EXTRA);
        if (extra && !extra->IsNull() && !extra->AsTable()) ok = false;

        // Values that become seats, indexes or sizes.
        if (!SeatInRange(r.SeatNo, gameServer) || !SeatInRange(r.LockSeatNo, gameServer) ||
            !SeatInRange(r.BringInSeatNo, gameServer))
            ok = false;
        if (!PictureIndexInRange(r.PictureIndex)) ok = false;
        // The index must lie below the count: with HandCount 1 only index 0 passes, with 2 both 0
        // and 1 do.
        if (r.HandCount < 1 || r.HandCount > kMaxHandCount || r.HandIndex < 0 || r.HandIndex >= r.HandCount)
            ok = false;
        // A record bound to a room member is that member's; one claiming another id is not taken.
        if (r.m_PunPlayer) {
            // r was copied from player, so this is the member the existing record is bound to. A
            // member without a verified id refuses the record as well.
            auto verified = GetPlayerId(r.m_PunPlayer);
            if (!verified || r.Id != *verified) ok = false;
        }
        if (!ok) return nullptr;

        // Runs after the checks because the game server works on r and may rely on its seat and
        // hand values. If it refuses, r is dropped and player is still unchanged.
        if (extra && gameServer) {
            if (!gameServer->Deserialize(*extra, r)) return nullptr;
        }
        // Created only now, so a refused record yields no half-made player. An existing object is
        // assigned to and not replaced, which keeps pointers held elsewhere valid.
        if (!player) player = std::make_shared<VORN_Player>();
        *player = std::move(r);
        return player;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_Player.Deserialize");
        return nullptr;
    }
}

// ---- extra records ----

void VORN_Player::SetExtData(const std::string& key, std::shared_ptr<GameSerializable> record) {
    extData[key] = std::move(record);
}

std::shared_ptr<GameSerializable> VORN_Player::GetExtData(const std::string& key) const {
    auto it = extData.find(key);
    return it == extData.end() ? nullptr : it->second;
}

Table VORN_Player::SerializeExtData() const {
    Table t;
    for (const auto& [key, record] : extData) {
        // A null entry is left out, while a record that serializes to nothing still gets its key,
        // with null.
        if (!record) continue;
        auto v = record->Serialize();
        t.Set(key, v ? Value(std::move(*v)) : Value());
    }
    return t;
}

// ---- hands ----

CardList& VORN_Player::HandCards() {
    // Index 0 or below means the first hand and anything above it the second; GetHandCards splits
    // at the same point. DealCard adds to whichever hand this picks, so HandIndex has to be set
    // before dealing to a split hand.
    return HandIndex <= 0 ? FirstHandCards : SecondHandCards;
}

const CardList& VORN_Player::HandCards() const {
    return HandIndex <= 0 ? FirstHandCards : SecondHandCards;
}

CardList& VORN_Player::GetHandCards(int32_t index) {
    return index < 1 ? FirstHandCards : SecondHandCards;
}

void VORN_Player::DealCard(CardPtr card) {
    HandCards().push_back(std::move(card));
}

void VORN_Player::ResetHandCards() {
    FirstHandCards.clear();
    SecondHandCards.clear();
    SelectedCards.clear();
    NonSelectedCards.clear();
    // One hand with index 0 is the smallest layout Deserialize accepts; a count of 0 would make
    // other clients refuse the record.
    HandCount = 1;
    HandIndex = 0;
}

// Starts a round on gameServer, which the record keeps as a plain pointer and does not own, so it
// must outlive its use here. LastBet and LastWinAmount are kept, because CheckBet and
// GetNpcBetAmount size the next bet from them.
void VORN_Player::NewGame(GameServerBase* gameServer) {
    GameServer = gameServer;
    ResetHandCards();
    IsCloseCards = DoneBet = DonePlay = DoneCheckPlay = DoneSplitCard = DoneShowCard = false;
    if (IsNpc && gameServer && platform::Player::Current()) {
        auto& rnd = platform::Player::Current()->Random();
        // Baccarat bots place several target bets, so their first comes after a short fixed wait.
        betThinkingTime = gameServer->GetGameletType() == GameletType::BACCARAT
                              ? rnd.Range(1.5f, 4.5f)
                              : rnd.Range(0.2f, 0.75f) * static_cast<float>(gameServer->GetTimeoutForBet());
        // Drawn as a share of the time limit, so a bot acts before it: with a limit of 20 seconds,
        // between 4 and 15. Players who are not bots keep their old values, which the checks do
        // not read for them.
        playThinkingTime = rnd.Range(0.2f, 0.75f) * static_cast<float>(gameServer->GetTimeoutForPlayCard());
    }
    extData.clear();
    m_PlayerTargetBets.Clear();
    NetWinAmount = RealBetAmount = 0;
    // Cleared with the round's amounts: an id left over would claim that ChipAmount already holds
    // this round's result.
    CreditedRoundId.clear();
}

// Returns one side of the split hand: the selected cards if there are exactly count of them,
// otherwise the current hand without them. With 2 of 5 cards selected, TwoCards gives those 2 and
// ThreeCards the other 3. With nothing selected, FiveCards gives the whole hand.
CardList VORN_Player::GroupCards(size_t count) const {
    if (SelectedCards.size() == count) return SelectedCards;
    CardList rest = HandCards();
    for (const auto& sel : SelectedCards) {
        int32_t v = Card::ServerValueOf(sel);
        // Matched by value and not by pointer, since the selection and the hand may hold separate
        // objects for the same card after a record is read.
        auto it = std::find_if(rest.begin(), rest.end(),
                               [&](const CardPtr& c) { return Card::ServerValueOf(c) == v; });
        // One card goes per selected card, so of two equal cards in the hand the second one stays.
        if (it != rest.end()) rest.erase(it);
    }
    return rest;
}

CardList VORN_Player::TwoCards() const {
    return GroupCards(2);
}

CardList VORN_Player::ThreeCards() const {
    return GroupCards(3);
}

CardList VORN_Player::FiveCards() const {
    return GroupCards(5);
}

// ---- bets ----

void VORN_Player::CheckBet(float elapsedTime) {
    // Meant to be called repeatedly as time passes; once DoneBet is set, further calls do nothing.
    if (DoneBet || !GameServer) return;
    int64_t minBet = GameServer->GetMinBet();
    int64_t maxBet = GameServer->GetMaxBet();
    int64_t amount = 0;
    if (IsNpc) {
        // A leaving bot skips its wait, so the round is not held up for it.
        if (!IsLeaving && elapsedTime < betThinkingTime) return;
        amount = GetNpcBetAmount();
        if (maxBet > 0) amount = std::min(amount, maxBet);
    } else if (IsLeaving) {
        amount = minBet;
    } else {
        if (elapsedTime < static_cast<float>(GameServer->GetTimeoutForBet())) return;
        // A player who ran out of time repeats the last bet, or bets the minimum when there is
        // none.
        amount = LastBet > 0 ? LastBet : minBet;
    }
    amount = std::min(amount, ChipAmount);
    // Raises a low bet to the minimum if the chips allow it. With a minimum of 100, an amount of
    // 50 becomes 100 for a player with 500 chips; a player with 60 stays at 60, all in. With no
    // chips the amount is 0, which PlaceBet takes as the end of betting.
    if (amount < minBet && ChipAmount > minBet) amount = minBet;
    PlaceBet(amount, 1, 0, false);
}

// Sizes a bot's bet from how its last round went, lets RandomBet swap that for a share of its
// chips, then caps it by the opponents' chips. The table maximum and the bot's own chips are
// applied by CheckBet.
int64_t VORN_Player::GetNpcBetAmount() const {
    int64_t minBet = GameServer ? GameServer->GetMinBet() : 0;
    int64_t maxBet = GameServer ? GameServer->GetMaxBet() : 0;
    int64_t amount = 0;
    if (IsLeaving) {
        amount = minBet;
    } else {
        int64_t last = LastBet;
        int64_t d = minBet;
        if (last > 0 && LastWinAmount > 0) {
            // After a win the bet doubles and is rounded down, to hundreds above 1000 and to tens
            // otherwise: 730 gives 1460, then 1400; 37 gives 74, then 70.
            d = 2 * last;
            d = d > 1000 ? d / 100 * 100 : d / 10 * 10;
        } else if (last > 0 && LastWinAmount < 0) {
            // After a loss it is about half, with the division doing the rounding: 2500 / 200 is
            // 12, giving 1200; 150 / 20 is 7, giving 70.
            d = last >= 2002 ? last / 200 * 100 : last / 20 * 10;
        } else if (last > 0) {
            d = last;
        }
        amount = RandomBet(minBet, maxBet, d);
    }
    // Not far above what the richest opponent could answer.
    int64_t c = GameServer ? GameServer->GetOtherPlayerMaxChips(*this) : 0;
    if (c > 0 && amount > c) {
        // Rounds up past the opponent's chips, to the next hundred above 1000 and to the next ten
        // otherwise: 1234 gives 1300, 57 gives 60. A round number moves up a full step, so 50
        // gives 60.
        int64_t step = c > 1000 ? c / 100 * 100 + 100 : c - c % 10 + 10;
        amount = std::min(amount, step);
    }
    return amount;
}

int64_t VORN_Player::RandomBet(int64_t, int64_t, int64_t defaultBet) const {
    // Without a current Player there is no random source, and 3 falls through to defaultBet. The
    // two limits are not used here; CheckBet applies them to the result.
    int pick = platform::Player::Current() ? platform::Player::Current()->Random().Range(0, 4) : 3;
    switch (pick) {
        case 0:
            return ChipAmount;
        case 1:
            return ChipAmount / 2;
        case 2:
            return ChipAmount / 4;
        default:
            return defaultBet;
    }
}

// Target 0 is a single bet that finishes betting at once. A higher target is one entry in the
// book, and more may follow until an amount of 0 on target 0 closes it. A zero amount on a higher
// target books nothing and returns false.
bool VORN_Player::PlaceBet(int64_t betAmount, int64_t unitAmount, int32_t betTarget, bool skipGameServer,
                           const std::string&) {
    if (DoneBet) return false;
    if (betTarget < 0) return false;
    // Bounded so that the product cannot overflow.
    if (betAmount < 0 || unitAmount < 0 || (unitAmount > 0 && betAmount > INT64_MAX / unitAmount))
        return false;
    int64_t a = betAmount * unitAmount;
    bool booked = false;
    if (a > 0) {
        if (betTarget == 0) {
            if (ChipAmount >= a) {
                ChipAmount -= a;
                LastBet = a;
                LastBetAmount = betAmount;
                LastBetUnitAmount = unitAmount;
                DoneBet = true;
                booked = true;
            }
        } else {
            // The whole book is paid for as one sum. With 500 chips left, a book of 300 and a
            // change that brings it to 450, the test is 500 + 300 >= 450 and 350 chips remain.
            // Lowering a target gives chips back the same way.
            int64_t before = m_PlayerTargetBets.GetTotalBet();
            int64_t old = m_PlayerTargetBets.GetBet(betTarget);
            m_PlayerTargetBets.PlaceBet(betTarget, a);
            int64_t after = m_PlayerTargetBets.GetTotalBet();
            if (ChipAmount + before >= after) {
                ChipAmount = ChipAmount + before - after;
                // LastBet holds the book's new total, while the two fields after it describe just
                // this target's bet.
                LastBet = after;
                LastBetAmount = betAmount;
                LastBetUnitAmount = unitAmount;
                booked = true;
            } else {
                // The book had to be changed to learn the new total, so a refusal writes the old
                // amount back. Chips and the LastBet fields have not been touched yet.
                m_PlayerTargetBets.PlaceBet(betTarget, old);
            }
        }
    } else if (betTarget == 0) {
        // Both flags are set: the book's own, and the player's, which makes PlaceBet and CheckBet
        // ignore later calls.
        m_PlayerTargetBets.DoneBet = true;
        DoneBet = true;
        booked = true;
    }
    // An unbooked bet is not announced: the other clients would book what this one refused.
    if (booked && !skipGameServer && GameServer)
        GameServer->PlaceBet(SeatNo, betAmount, unitAmount, betTarget);
    return booked;
}

int64_t VORN_Player::GetTotalBet(int64_t unitAmount) const {
    if (unitAmount <= 0) return 0;
    int64_t total = m_PlayerTargetBets.GetTotalBet();
    // A plain bet on target 0 is not in the book, so LastBet stands in for it. The division drops
    // a remainder: 250 in units of 100 is 2.
    if (total <= 0) total = LastBet;
    return total / unitAmount;
}

bool VORN_Player::DoubleBet() {
    // Worked out from the original amount and unit, which this leaves alone, and not from LastBet,
    // which grows. With 50 x 2, LastBet goes from 100 to 200, and a later InsureBet still takes
    // half of 100.
    int64_t s = LastBetAmount * LastBetUnitAmount;
    if (ChipAmount < s) return false;
    ChipAmount -= s;
    LastBet += s;
    return true;
}

bool VORN_Player::InsureBet() {
    // Integer division, so an original stake of 25 costs 12 to insure.
    int64_t s = LastBetAmount * LastBetUnitAmount / 2;
    if (ChipAmount < s) return false;
    ChipAmount -= s;
    LastBet += s;
    return true;
}

void VORN_Player::SurrenderBet() {
    // Half of the original stake goes back, rounded down: of 25, 12 are returned and 13 stay in
    // LastBet.
    int64_t s = LastBetAmount * LastBetUnitAmount / 2;
    ChipAmount += s;
    LastBet -= s;
}

void VORN_Player::RollbackBet() {
    if (!DoneBet) return;
    ChipAmount += LastBet;
    // Zeroed so that a second call refunds nothing, as DoneBet stays set.
    LastBet = 0;
}

// Takes the stake without looking at or setting DoneBet and without telling the game server, so
// the caller has to do both where they are needed. An amount of 0 is accepted and leaves LastBet
// at 0.
bool VORN_Player::PlaceSideBet(int64_t betAmount, int64_t unitAmount) {
    if (betAmount < 0 || unitAmount < 0 || (unitAmount > 0 && betAmount > INT64_MAX / unitAmount))
        return false;
    int64_t a = betAmount * unitAmount;
    if (ChipAmount < a) return false;
    ChipAmount -= a;
    LastBet = a;
    LastBetAmount = betAmount;
    LastBetUnitAmount = unitAmount;
    return true;
}

void VORN_Player::WinLoseBet(int64_t netWinAmount, int64_t realBetAmount) {
    LastWinAmount = netWinAmount;
    // The stake was taken when the bet was placed, so it is paid back along with the net result.
    // For a stake of 100, a win of 100 adds 200, a draw adds 100, and a loss of 100 adds nothing.
    ChipAmount += netWinAmount + realBetAmount;
}

// ---- play ----

bool VORN_Player::AllowCheckPlay(float elapsedTime) const {
    // Decides whether the hand may be played on the player's behalf: at once for a leaver, after
    // its thinking time for a bot, and at the time limit for the rest.
    if (DonePlay || DoneCheckPlay) return false;
    if (IsLeaving) return true;
    if (IsNpc) return elapsedTime >= playThinkingTime;
    if (!GameServer) return false;
    int32_t timeout = GameServer->GetTimeoutForPlayCard();
    // A limit of 0 or less means no automatic play; without this test every elapsed time would
    // pass it.
    return timeout > 0 && elapsedTime >= static_cast<float>(timeout);
}

void VORN_Player::CheckPlay(float elapsedTime) {
    if (!AllowCheckPlay(elapsedTime)) return;
    try {
        CardList hand = HandCards();
        // If scoring throws, DonePlay is still unset, so the exception is logged and a later call
        // tries again.
        NiuNiuScore score(hand);
        PlayCards(hand, score.TwoCards(), score.ThreeCards(), false);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckPlay");
    }
}

void VORN_Player::PlayCards(const CardList& cards, const CardList& selectedCards,
                            const CardList& nonSelectedCards, bool setOnly) {
    if (DonePlay) return;
    // Set before the game server is told, so a call that comes back into this method during that
    // one returns at once.
    DonePlay = true;
    DoneCheckPlay = true;
    Refill(SelectedCards, selectedCards);
    NonSelectedCards.clear();
    // An empty list leaves NonSelectedCards empty, so cards from an earlier play do not linger.
    if (!nonSelectedCards.empty()) Refill(NonSelectedCards, nonSelectedCards);
    // With setOnly the play is recorded here and not passed on to the game server.
    if (!setOnly && GameServer) GameServer->PlayCards(SeatNo, cards, selectedCards, nonSelectedCards);
}

int64_t VORN_Player::AccountChipAmount() const {
    VORN_User* user = SignedInUser();
    // For the signed-in user the live account balance wins over the stored copy, which dates from
    // when the record was built or read. Serialize and ProfileProperties send this value too.
    if (user && !user->UserId.empty() && Id == user->UserId) return user->ChipAmount;
    return m_AccountChipAmount;
}
