/*
 * Holds the table's game state and copies it from the master client to the other clients through
 * room properties. The master packs one range of fields with BuildRange, and SyncGameData writes
 * it under that range's key. Elsewhere OnRoomPropertiesUpdate takes changes and SyncRoomProperties
 * takes what the room already holds; both go through ApplyProperty, which checks the writer, to
 * the Read methods. Arrays are read by position, so BuildRange and the Read methods must agree on
 * every index. Nothing is sent or applied until OnEnable has found a client.
 */
#include "rooms/VORN_GameDataManager.h"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/VORN_RealtimeConnection.h"

using platform::Array;
using platform::Table;
using platform::Value;

namespace {

// A range value that lacks an entry, holds a short array or a value of another type.
struct BadRange : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets the readers use an optional or pointer right after the check that calls
// it. The exception is caught in SyncGameData, which logs it.
[[noreturn]] void Bad(const char* key, const char* what) {
    throw BadRange(fmt::format("\"{}\" {}", key, what));
}

// minSize is only a lower bound: a longer array passes whole, and the caller looks at the size to
// see which trailing fields came with it.
std::vector<int32_t> Ints(const Table& t, const char* key, size_t minSize) {
    std::optional<std::vector<int32_t>> v = t.Get(key).AsInt32s();
    if (!v) Bad(key, "is missing or not an int array");
    if (v->size() < minSize) Bad(key, "is too short");
    return std::move(*v);
}

std::vector<int64_t> Longs(const Table& t, const char* key, size_t minSize) {
    std::optional<std::vector<int64_t>> v = t.Get(key).AsInt64s();
    if (!v) Bad(key, "is missing or not a long array");
    if (v->size() < minSize) Bad(key, "is too short");
    return std::move(*v);
}

// Elements are checked one by one, so a single value of another type rejects the whole array. An
// empty array passes only when minSize is 0.
std::vector<bool> Bools(const Table& t, const char* key, size_t minSize) {
    const Array* a = t.GetArray(key);
    if (!a) Bad(key, "is missing or not a bool array");
    std::vector<bool> out;
    out.reserve(a->size());
    for (const Value& v : *a) {
        std::optional<bool> b = v.AsBool();
        if (!b) Bad(key, "is not a bool array");
        out.push_back(*b);
    }
    if (out.size() < minSize) Bad(key, "is too short");
    return out;
}

std::vector<float> Floats(const Table& t, const char* key, size_t minSize) {
    const Array* a = t.GetArray(key);
    if (!a) Bad(key, "is missing or not a float array");
    std::vector<float> out;
    out.reserve(a->size());
    for (const Value& v : *a) {
        std::optional<float> f = v.AsFloat32();
        if (!f) Bad(key, "is not a float array");
        out.push_back(*f);
    }
    if (out.size() < minSize) Bad(key, "is too short");
    return out;
}

// Each element is stored as a bool value, the type Bools asks for when the array is read back.
Value BoolArray(std::initializer_list<bool> values) {
    Array a;
    a.reserve(values.size());
    for (bool b : values) a.emplace_back(b);
    return Value(std::move(a));
}

// Elements are stored as 32-bit floats, since Floats rejects an element that AsFloat32 does not
// return.
Value FloatArray(std::initializer_list<float> values) {
    Array a;
    a.reserve(values.size());
    for (float f : values) a.emplace_back(f);
    return Value(std::move(a));
}

// Card wire values, each checked before it becomes a card.
std::vector<int32_t> CardValues(const Table& t, const char* key) {
    // A minimum of 0 lets an empty list through, which is how a table without common cards is
    // sent.
    std::vector<int32_t> values = Ints(t, key, 0);
    for (int32_t v : values)
        if (!Card::IsValidValue(v)) Bad(key, "holds a value that is not a card");
    return values;
}

// The difference of two readings of the wrapping 32-bit clock, as the signed 32-bit distance.
int64_t WrappedDifference(int32_t now, int32_t then) {
    // Subtracting as unsigned makes the wrap well defined, where a signed subtraction could
    // overflow. From 2147483647 to -2147483648 the difference is 1.
    const uint32_t diff = static_cast<uint32_t>(now) - static_cast<uint32_t>(then);
    // The signed step turns a reading that lies behind into a small negative number, such as -1
    // instead of 4294967295. Widening to 64 bits keeps llabs valid even for the lowest 32-bit
    // value.
    return static_cast<int32_t>(diff);
}

// Room properties under other keys belong to someone else and are ignored. A new range needs its
// key here as well as in RangeKey and in the reading SyncGameData, or receivers drop it.
bool IsRangeKey(const std::string& key) {
    return key == VORN_GameDataManager::PUN_GAME_DATA || key == VORN_GameDataManager::PUN_GAME_DATA_FLAGS ||
           key == VORN_GameDataManager::PUN_GAME_DATA_CARD ||
           key == VORN_GameDataManager::PUN_GAME_DATA_STATE ||
           key == VORN_GameDataManager::PUN_GAME_DATA_SIDEBET ||
           key == VORN_GameDataManager::PUN_GAME_DATA_SIDEBET_FLAGS;
}

}  // namespace

std::string VORN_GameDataManager::TypeName() const {
    return "VORN_GameDataManager";
}

void VORN_GameDataManager::OnEnable() {
    // The client is kept, so OnDisable unregisters from the same one even if the current client
    // has changed by then.
    m_client = VORN_RealtimeConnection::CurrentClient();
    if (m_client) m_client->AddListener(this);
}

void VORN_GameDataManager::OnDisable() {
    if (m_client) m_client->RemoveListener(this);
    m_client = nullptr;
}

bool VORN_GameDataManager::IsMasterClient() const {
    return m_client && m_client->IsMasterClient();
}

int32_t VORN_GameDataManager::ServerTime() const {
    // Without a client the clock reads 0, so a timer started then has a start time of 0.
    return m_client ? m_client->ServerTimestamp() : 0;
}

void VORN_GameDataManager::SetMatchingTime(float value) {
    // An unchanged value raises no event, so repeated syncs of the same time do not disturb the
    // listeners.
    if (value == m_MatchingTime) return;
    m_MatchingTime = value;
    OnMatchingTimeChanged.Invoke();
}

const char* VORN_GameDataManager::RangeKey(SyncDataRange range) {
    switch (range) {
        case SyncDataRange::FLAGS:
            return PUN_GAME_DATA_FLAGS;
        case SyncDataRange::CARD:
            return PUN_GAME_DATA_CARD;
        case SyncDataRange::FSM_STATE:
            return PUN_GAME_DATA_STATE;
        case SyncDataRange::SIDEBET:
            return PUN_GAME_DATA_SIDEBET;
        case SyncDataRange::SIDEBET_FLAGS:
            return PUN_GAME_DATA_SIDEBET_FLAGS;
    }
    // Reached for a value outside the listed ranges. A receiver of this general key takes the
    // range number from the table itself.
    return PUN_GAME_DATA;
}

// ---- writing ----

Table VORN_GameDataManager::BuildRange(SyncDataRange range) const {
    Table v{{PUN_GAME_DATA_RANGE, static_cast<int32_t>(range)}};
    switch (range) {
        case SyncDataRange::FLAGS:
            // The order here is the wire format. Entry 0 is the send time, from which ReadFlags
            // works out the delay, and entry 10 is the dealt count it checks against its own shoe.
            // New fields can go only at the end, because readers find the old ones by index.
            v.Set("gi",
                  Value::FromInt32s({ServerTime(), m_CurrentSeatNo, m_DealerSeatNo, m_GameRound, m_TimerId,
                                     m_TimerWithServerTimestamp, m_CurrentActionToken, m_RoundNo,
                                     m_FinishedRound, m_GameTableSnapshotStage, m_CardDeck->DealtCardCount(),
                                     m_StateInnerStage, m_PrevDealerSeatNo, m_RecycleCardCount}));
            // ReadFlags takes entries 0 to 3 as required, entry 4 if present, and 5 to 11 only as
            // a complete group.
            v.Set("gb",
                  BoolArray({m_IsRunningGame, m_IsBetting, m_IsPlayingCard, m_IsPlayingResult, m_IsInsuring,
                             m_IsMatching, m_IsRoundPlaying, m_IsDispatchingCards, m_IsRecyclingCards,
                             m_IsWinnerDecided, m_IsWinnerCredited, m_IsNewGameDone}));
            v.Set("gf", FloatArray({m_BettingTime, m_PlayingCardTime, m_PlayingResultTime, m_InsuringTime,
                                    m_MatchingTime, m_DispatchingCardsTime, m_RecyclingCardsTime}));
            v.Set("gs", Value::FromStrings({m_GameId}));
            // ReadFlags demands this array when its own game type is SIDEBET, so sender and
            // receiver must have the same game type set or the whole range is rejected.
            if (m_GameType == NiuNiuGameType::SIDEBET)
                v.Set("gis", Value::FromInt32s({m_SideBetGameCount, m_SideBetLastWinner, m_SideBetWinCount[0],
                                                m_SideBetWinCount[1], m_SideBetWinsInRow[0],
                                                m_SideBetWinsInRow[1]}));
            v.Set("gdc1", Card::ToArrayValues(m_CommonCards1));
            v.Set("gdc2", Card::ToArrayValues(m_CommonCards2));
            break;
        case SyncDataRange::CARD:
            // The full shoe travels together with its dealt count, so a receiver can replace both
            // at once and does not depend on what it held before.
            v.Set("c", Value::FromInt32s(m_CardDeck->CardValues()));
            v.Set("dc", m_CardDeck->DealtCardCount());
            break;
        case SyncDataRange::FSM_STATE:
            v.Set("gfs", m_FsmState);
            break;
        case SyncDataRange::SIDEBET: {
            std::optional<Table> stat = ::SideBetStat::Serialize(*m_SideBetStat);
            std::optional<Table> book = ::PlayerSideBets::Serialize(*m_PlayerSideBets);
            // A record that yields no table is sent as a null value, which keeps the key present.
            v.Set("gsbs", stat ? Value(std::move(*stat)) : Value());
            v.Set("gsbp", book ? Value(std::move(*book)) : Value());
            break;
        }
        case SyncDataRange::SIDEBET_FLAGS:
            v.Set("gb", BoolArray({m_ShowRunningAmount}));
            v.Set("gf", FloatArray({m_ElapsedRunningAmountTime}));
            v.Set("gl", Value::FromInt64s({m_RunningStAmount, m_RunningEdAmount}));
            v.Set("gi", Value::FromInt32s({ServerTime(), m_SideBetRound}));
            break;
    }
    return v;
}

void VORN_GameDataManager::SyncGameData(const std::string& debugTitle, SyncDataRange range) {
    try {
        // IsMasterClient is false without a client, so the InRoom call after it never meets a null
        // pointer.
        if (!IsMasterClient() || !m_client->InRoom()) return;
        // Each range has its own room property, so writing one leaves the last written state of
        // the others in the room for clients that read them later.
        m_client->SetRoomProperties(Table{{RangeKey(range), BuildRange(range)}});
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SyncGameData: " + debugTitle);
    }
}

// ---- reading ----

void VORN_GameDataManager::OnRoomPropertiesUpdate(const Table& changed, int32_t senderActor) {
    // The master holds the original state; applying its own writes when they come back could
    // overwrite newer values with older ones.
    if (IsMasterClient()) return;
    for (const auto& e : changed) {
        const std::string* key = e.key.AsString();
        if (key) ApplyProperty(*key, e.value, senderActor);
    }
}

void VORN_GameDataManager::SyncRoomProperties(bool checkMaster) {
    if (checkMaster && IsMasterClient()) return;
    if (!m_client) return;
    // The shared pointer keeps this room alive through the loop, even if a handler run by an
    // applied range leaves it.
    std::shared_ptr<const platform::realtime::Room> room = m_client->CurrentRoom();
    if (!room) return;
    // A copy: applying a range may run code that changes the room.
    const Table properties = room->CustomProperties();
    for (const auto& e : properties) {
        const std::string* key = e.key.AsString();
        // Mastership is asked again for each entry, because it may pass to this client while
        // earlier ranges are applied. From then on its own state counts and the remaining ranges
        // are left alone.
        if (key && IsRangeKey(*key) && !IsMasterClient())
            ApplyProperty(*key, e.value, room->PropertyWriter(e.key));
    }
}

void VORN_GameDataManager::ApplyProperty(const std::string& key, const Value& value, int32_t writerActor) {
    // A null value means there is no range to read, so the held state stays.
    if (!IsRangeKey(key) || value.IsNull() || !m_client) return;
    std::shared_ptr<const platform::realtime::Room> room = m_client->CurrentRoom();
    const int32_t master = room ? room->MasterClientId() : 0;
    // The writer is compared with the master at this moment, not at the time of writing: a range
    // written by actor 1 is no longer applied once actor 2 is master. A master of 0 stands for no
    // room.
    if (master == 0 || writerActor != master) {
        Warn(key, writerActor,
             fmt::format("\"{}\" from actor {} not applied: the writer is not the master client", key,
                         writerActor));
        return;
    }
    SyncGameData(value, key);
}

void VORN_GameDataManager::Warn(const std::string& key, int32_t actor, const std::string& text) {
    // insert reports whether the pair is new, so each key and actor is logged once, however often
    // the property arrives.
    if (!m_warned.insert({key, actor}).second) return;
    player().Log().LogWarning(fmt::format("VORN_GameDataManager: {}", text));
}

void VORN_GameDataManager::SyncGameData(const Value& value, const std::string& key) {
    try {
        int32_t range = 0;
        // Null when the value is not a table. The check waits until the range is known, and the
        // general key then keeps range 0.
        const Table* t = value.AsTable();
        // A dedicated key decides the range by itself; the number inside the table counts only for
        // the general key. A table under the card key is therefore read as cards whatever number
        // it carries.
        if (key == PUN_GAME_DATA_FLAGS)
            range = static_cast<int32_t>(SyncDataRange::FLAGS);
        else if (key == PUN_GAME_DATA_CARD)
            range = static_cast<int32_t>(SyncDataRange::CARD);
        else if (key == PUN_GAME_DATA_STATE)
            range = static_cast<int32_t>(SyncDataRange::FSM_STATE);
        else if (key == PUN_GAME_DATA_SIDEBET)
            range = static_cast<int32_t>(SyncDataRange::SIDEBET);
        else if (key == PUN_GAME_DATA_SIDEBET_FLAGS)
            range = static_cast<int32_t>(SyncDataRange::SIDEBET_FLAGS);
        else if (t)
            range = t->GetInt32(PUN_GAME_DATA_RANGE).value_or(0);
        if (IsMasterClient()) return;
        if (!t) throw BadRange(fmt::format("\"{}\" is not a key-value table", key));
        switch (static_cast<SyncDataRange>(range)) {
            case SyncDataRange::FLAGS:
                ReadFlags(*t);
                break;
            case SyncDataRange::CARD:
                ReadCards(*t);
                break;
            case SyncDataRange::FSM_STATE: {
                const std::string* state = t->GetString("gfs");
                if (!state) Bad("gfs", "is missing or not a string");
                m_FsmState = *state;
                break;
            }
            case SyncDataRange::SIDEBET:
                ReadSideBet(*t);
                break;
            case SyncDataRange::SIDEBET_FLAGS:
                ReadSideBetFlags(*t);
                break;
            default:
                break;  // a range this client does not know
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SyncGameData: key=" + key);
    }
}

void VORN_GameDataManager::ReadFlags(const Table& t) {
    // The minimum sizes cover the fields that must be there. Whatever lies beyond them is optional
    // and, when absent, leaves the held value as it is.
    const std::vector<int32_t> gi = Ints(t, "gi", 6);
    const std::vector<bool> gb = Bools(t, "gb", 4);
    const std::vector<float> gf = Floats(t, "gf", 3);
    const std::vector<std::string> gs = [&] {
        std::optional<std::vector<std::string>> v = t.Get("gs").AsStrings();
        if (!v) Bad("gs", "is missing or not a string array");
        if (v->empty()) Bad("gs", "is too short");
        return std::move(*v);
    }();
    // Everything is checked before anything is applied: a malformed range changes nothing.
    std::vector<int32_t> gis;
    // Checked here and used far below, because a throw after the first assignment would leave the
    // state half updated. In other game types it stays empty and is not indexed.
    if (m_GameType == NiuNiuGameType::SIDEBET) gis = Ints(t, "gis", 6);
    std::optional<std::vector<int32_t>> common1, common2;
    if (t.Has("gdc1")) common1 = CardValues(t, "gdc1");
    if (t.Has("gdc2")) common2 = CardValues(t, "gdc2");
    // Entry 0 is the sender's server time in milliseconds, compared below with the same clock read
    // here.
    const int32_t sentAt = gi[0];
    const int32_t now = ServerTime();

    m_CurrentSeatNo = gi[1];
    m_DealerSeatNo = gi[2];
    m_GameRound = gi[3];
    m_TimerId = gi[4];
    m_TimerWithServerTimestamp = gi[5];
    if (gi.size() > 6) m_CurrentActionToken = gi[6];
    // Entries 7 to 13 count only as a full group. An array of 10 values still sets the action
    // token from entry 6 but leaves the round fields alone.
    if (gi.size() > 13) {
        m_RoundNo = gi[7];
        m_FinishedRound = gi[8];
        m_GameTableSnapshotStage = gi[9];
        // Taken only when it fits the shoe this client holds; the card range brings both anyway.
        if (gi[10] >= 0 && gi[10] <= m_CardDeck->CardCount())
            m_CardDeck->SetDealtCardCount(gi[10]);
        else
            Warn("gda dealt count", 0,
                 fmt::format("\"gda\" dealt count {} not applied to a shoe of {}", gi[10],
                             m_CardDeck->CardCount()));
        m_StateInnerStage = gi[11];
        m_PrevDealerSeatNo = gi[12];
        m_RecycleCardCount = gi[13];
    }

    m_IsRunningGame = gb[0];
    m_IsBetting = gb[1];
    m_IsPlayingCard = gb[2];
    m_IsPlayingResult = gb[3];
    if (gb.size() > 4) m_IsInsuring = gb[4];
    if (gb.size() > 11) {
        m_IsMatching = gb[5];
        m_IsRoundPlaying = gb[6];
        m_IsDispatchingCards = gb[7];
        m_IsRecyclingCards = gb[8];
        m_IsWinnerDecided = gb[9];
        m_IsWinnerCredited = gb[10];
        m_IsNewGameDone = gb[11];
    }

    m_BettingTime = gf[0];
    m_PlayingCardTime = gf[1];
    m_PlayingResultTime = gf[2];
    if (gf.size() > 3) m_InsuringTime = gf[3];
    if (gf.size() > 6) {
        // Goes through the setter so listeners hear of a change. It has to come before the delay
        // is added below, which builds on this value.
        SetMatchingTime(gf[4]);
        m_DispatchingCardsTime = gf[5];
        m_RecyclingCardsTime = gf[6];
    }

    m_GameId = gs[0];

    // The time the change spent on the way; a sender clock ahead of this one adds time too.
    const float delay = static_cast<float>(std::llabs(WrappedDifference(now, sentAt))) * 0.001f;
    // Only phases that are running get the delay, as the times of the others stand still. Sent at
    // 10000 and read at 10250, a betting time of 3.0 becomes 3.25. A client that reads the
    // property long after it was written adds its whole age in the same way. The flags must
    // already be the new ones here.
    if (m_IsBetting) m_BettingTime += delay;
    if (m_IsDispatchingCards) m_DispatchingCardsTime += delay;
    if (m_IsPlayingCard) m_PlayingCardTime += delay;
    if (m_IsPlayingResult) m_PlayingResultTime += delay;
    if (m_IsRecyclingCards) m_RecyclingCardsTime += delay;
    if (m_IsInsuring) m_InsuringTime += delay;
    if (m_IsMatching) SetMatchingTime(m_MatchingTime + delay);

    if (m_GameType == NiuNiuGameType::SIDEBET) {
        m_SideBetGameCount = gis[0];
        m_SideBetLastWinner = gis[1];
        m_SideBetWinCount = {gis[2], gis[3]};
        m_SideBetWinsInRow = {gis[4], gis[5]};
    }
    // A missing list leaves the held common cards, while an empty one clears them.
    if (common1) m_CommonCards1 = Card::FromValues(*common1);
    if (common2) m_CommonCards2 = Card::FromValues(*common2);
    // Raised last, so listeners see the complete new state.
    OnGameFlagsChanged.Invoke();
}

void VORN_GameDataManager::ReadCards(const Table& t) {
    const std::vector<int32_t> values = CardValues(t, "c");
    const std::optional<int32_t> dealt = t.GetInt32("dc");
    if (!dealt) Bad("dc", "is missing or not an int");
    // The count may equal the number of cards, meaning a fully dealt shoe: 52 values allow 0 to
    // 52. It is checked against the arriving shoe, not the held one.
    if (*dealt < 0 || static_cast<size_t>(*dealt) > values.size()) Bad("dc", "is outside the shoe");
    // The cards go in before the count, because a count valid for the new shoe may be too high for
    // the old one.
    m_CardDeck->SetCardValues(values);
    m_CardDeck->SetDealtCardCount(*dealt);
    OnGameFlagsChanged.Invoke();
}

void VORN_GameDataManager::ReadSideBet(const Table& t) {
    // The held record is handed to Deserialize along with the value, and a null result is treated
    // as malformed.
    std::shared_ptr<::SideBetStat> stat = ::SideBetStat::Deserialize(t.Get("gsbs"), m_SideBetStat);
    if (!stat) Bad("gsbs", "is not a side-bet statistics record");
    m_SideBetStat = std::move(stat);
    std::shared_ptr<::PlayerSideBets> book = ::PlayerSideBets::Deserialize(t.Get("gsbp"), m_PlayerSideBets);
    if (!book) Bad("gsbp", "is not a side-bet book");
    m_PlayerSideBets = std::move(book);
}

void VORN_GameDataManager::ReadSideBetFlags(const Table& t) {
    const std::vector<bool> gb = Bools(t, "gb", 1);
    const std::vector<float> gf = Floats(t, "gf", 1);
    const std::vector<int64_t> gl = Longs(t, "gl", 2);
    const std::vector<int32_t> gi = Ints(t, "gi", 2);
    // -1 is the value Init gives the round, so it has to pass here too. This and the size checks
    // above come before the first assignment, so a rejected range leaves these fields untouched.
    if (gi[1] < -1 || gi[1] > 2) Bad("gi", "holds a betting round outside -1 to 2");
    m_ShowRunningAmount = gb[0];
    m_ElapsedRunningAmountTime = gf[0];
    m_RunningStAmount = gl[0];
    m_RunningEdAmount = gl[1];
    m_SideBetRound = gi[1];
    OnSideBetGameFlagsChanged.Invoke();
}

// ---- lifecycle ----

void VORN_GameDataManager::Init() {
    // IsNewGameDone, the rounds fields, IsMatching, MatchingTime, FsmState and the server timer keep
    // their values.
    m_IsInsuring = false;
    m_InsuringTime = 0;
    m_GameId.clear();
    m_GameRound = 0;
    m_IsRunningGame = false;
    // Clears the phase flags and their times in one place, shared with callers that only need a
    // reset between phases or games.
    ResetFlags();
    m_CurrentSeatNo = 0;
    m_StateInnerStage = 0;
    m_DealerSeatNo = 0;
    m_PrevDealerSeatNo = 0;
    m_RecycleCardCount = 0;
    m_CurrentActionToken = 0;
    // A new shoe object replaces the old one instead of being emptied, so anyone still holding the
    // earlier pointer keeps the earlier shoe and must fetch it again.
    m_CardDeck = std::make_shared<::CardDeck>();
    m_CommonCards1.clear();
    m_CommonCards2.clear();
    // The game type has to be set before Init, or a side-bet table keeps its old counts, book and
    // statistics.
    if (m_GameType == NiuNiuGameType::SIDEBET) {
        m_SideBetGameCount = 0;
        m_SideBetLastWinner = -1;
        m_SideBetWinCount = {0, 0};
        m_SideBetWinsInRow = {0, 0};
        m_PlayerSideBets = std::make_shared<::PlayerSideBets>();
        m_SideBetStat = std::make_shared<::SideBetStat>();
        m_ShowRunningAmount = false;
        m_RunningStAmount = 0;
        m_RunningEdAmount = 0;
        m_ElapsedRunningAmountTime = 0;
        m_SideBetRound = -1;
    }
}

// Stops all phases except matching and zeroes their times. IsRunningGame, IsRoundPlaying and
// IsNewGameDone are left alone, no event is raised and nothing is sent: the master has to sync the
// flags for others to see it.
void VORN_GameDataManager::ResetFlags() {
    m_IsInsuring = false;
    m_InsuringTime = 0;
    m_IsWinnerDecided = false;
    m_IsWinnerCredited = false;
    m_IsBetting = m_IsDispatchingCards = m_IsPlayingCard = m_IsPlayingResult = m_IsRecyclingCards = false;
    m_BettingTime = m_DispatchingCardsTime = m_PlayingCardTime = m_PlayingResultTime = m_RecyclingCardsTime =
        0;
}

void VORN_GameDataManager::SetServerTimer(int32_t timerId) {
    // There is one timer, so a new id replaces the running one. Other clients get the id and start
    // time with the next flags range.
    m_TimerId = timerId;
    m_TimerWithServerTimestamp = ServerTime();
}

float VORN_GameDataManager::GetServerTimerElapsedTime(int32_t timerId) const {
    // An id that is no longer the current timer reads as 0 elapsed, not as an error.
    if (timerId != m_TimerId) return 0;
    // Both readings are on the server clock, so clients can measure a timer another one started:
    // from 5000 to 7500 gives 2.5 seconds. The absolute value keeps the result from going negative
    // when this client's clock lags slightly behind the start time.
    return static_cast<float>(std::llabs(WrappedDifference(ServerTime(), m_TimerWithServerTimestamp))) /
           1000.0f;
}
