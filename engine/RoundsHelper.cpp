/*
 * Carries a rounds tournament from matching through play to payout. The phase graph calls the flow
 * steps, CheckMatching through OnEndRoundsGame, while Advance does the frame work of the phase:
 * bots and clock syncs on the master while matching, watchers and pictures while playing. The
 * contestant list is the shared core: matching fills it, play seats it, and the end copies the
 * final chips into it, books fees and prizes from it and ranks it. Round counters and the matching
 * and playing flags live in GameServer. BeforeEnterGameRoom has to run before each tournament,
 * because it resets the flags and game ids that let a step run once.
 */
#include "engine/RoundsHelper.h"

#include <algorithm>
#include <exception>

#include "account/VORN_GameLogManager.h"
#include "account/VORN_User.h"
#include "engine/CountDownTimerUI.h"
#include "engine/GameServerBase.h"
#include "engine/RoundsWinnerComparer.h"
#include "engine/SitDownButton.h"
#include "engine/VORN_RoundsGameResultPopup.h"
#include "engine/WaitingPlayer.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/core/DateTime.h"
#include "platform/core/Random.h"
#include "platform/flow/FlowDefinition.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"
#include "rooms/VORN_RoomManager.h"

namespace {

// Null is accepted here and in the two text helpers, so a scene that leaves a reference unset
// skips that part of the screen.
void SetActive(platform::GameObject* o, bool active) {
    if (o) o->SetActive(active);
}

void SetText(platform::Text* t, const std::string& s) {
    if (t) t->text = s;
}

// Switches the object that carries the text and leaves the string alone, so a hidden text keeps
// its last content.
void ShowText(platform::Text* t, bool show) {
    if (t) t->gameObject()->SetActive(show);
}

// "{0}", "{1}" ... of a term replaced by the given texts.
std::string FormatTerm(std::string format, const std::vector<std::string>& args) {
    // The search goes on behind the inserted text, so an argument that contains its own key is not
    // replaced again without end. "{0} of {1}" with "2" and "5" becomes "2 of 5".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string key = "{" + std::to_string(i) + "}";
        for (size_t at = format.find(key); at != std::string::npos;
             at = format.find(key, at + args[i].size()))
            format.replace(at, key.size(), args[i]);
    }
    return format;
}

// Gives an empty id when nobody is signed in; IsContestPlayer answers false for it, so such a user
// counts as a watcher.
std::string SignedInUserId() {
    const VORN_User* user = VORN_User::CurrentUser();
    return user ? user->UserId : std::string();
}

}  // namespace

RoundsHelper::RoundsHelper() = default;

// Copies the scene references alone. The clone starts with default flags and timers, no
// contestants, no graph, no client and no remembered game ids, so two helpers do not share a
// running tournament.
RoundsHelper::RoundsHelper(const RoundsHelper& o)
    : platform::Cloneable<RoundsHelper>(o),
      GameServer(o.GameServer),
      GameArea(o.GameArea),
      Mask(o.Mask),
      WaitingPlayers(o.WaitingPlayers),
      RoundNumberText(o.RoundNumberText),
      MatchingPlayersText(o.MatchingPlayersText),
      WatchingModeLayer(o.WatchingModeLayer),
      CountDownTimer(o.CountDownTimer),
      WaitingPlayersUI(o.WaitingPlayersUI),
      ResultPopupTemplate(o.ResultPopupTemplate) {}

// Defined here because the header only forward-declares FlowGraph, and the unique_ptr needs the
// complete type to delete it.
RoundsHelper::~RoundsHelper() = default;

std::string RoundsHelper::TypeName() const {
    return "RoundsHelper";
}

// Points the copied references at the cloned objects. ResultPopupTemplate is not remapped, so the
// clone keeps the template of its source.
void RoundsHelper::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(GameServer);
    map.RemapInPlace(GameArea);
    map.RemapInPlace(Mask);
    map.RemapInPlace(WaitingPlayers);
    map.RemapInPlace(RoundNumberText);
    map.RemapInPlace(MatchingPlayersText);
    map.RemapInPlace(WatchingModeLayer);
    map.RemapInPlace(CountDownTimer);
    for (WaitingPlayer*& w : WaitingPlayersUI) map.RemapInPlace(w);
}

// ---- the tournament's rules ----

float RoundsHelper::MatchTimeoutSeconds(bool isFastSpeed) {
    return isFastSpeed ? 10.0f : 20.0f;
}

// With evenly spread draws, 300 of 1000 give no bot, 400 give one and 300 give two.
int32_t RoundsHelper::InitialNpcCount(int32_t draw) {
    if (draw < 300) return 0;
    if (draw < 700) return 1;
    return 2;
}

bool RoundsHelper::NpcDrawHits(int32_t draw, float probability) {
    // The probability is scaled to the draw's range: 0.25 becomes 2500, hit by draws 0 to 2499. A
    // value above 1, such as 1.1, becomes 11000 and lies above every draw, so it is a sure hit; 0
    // gives no hit.
    return draw < static_cast<int32_t>(probability * 10000);
}

// Decides in two phases, split at finalCountDownTime. With a split of 4 s, a due check at 3 s with
// one bot gives 0.5 and with two bots none; at 5 s a lone contestant gets 1.1 even when no check
// is due, and a larger field gets 0.25 per due check whatever its number of bots.
std::optional<float> RoundsHelper::MatchingNpcChance(int32_t contestants, int32_t npcs, float elapsed,
                                                     float finalCountDownTime, bool due) {
    if (elapsed < finalCountDownTime) {
        if (npcs <= 1 && due) return 0.5f;
        return std::nullopt;
    }
    // Late phase: nobody should wait alone for the start.
    if (contestants <= 1) return 1.1f;
    if (due) return 0.25f;
    return std::nullopt;
}

// Everyone pays the fee, and those with the most chips share the pool. Chips 500, 1500, 1500 and 0
// with fee 100 and ratio 90 make a pool of 100 * 4 * 90 / 100 = 360, so the two leaders get 180
// each and the others 0.
std::vector<RoundsHelper::Booking> RoundsHelper::SettlePrizes(const std::vector<int64_t>& chips,
                                                              int64_t entryFee, int32_t prizeRatio,
                                                              bool isStopped) {
    std::vector<Booking> out(chips.size());
    // Set before the early return, so a stopped tournament still yields the fee for each
    // contestant, with a prize of 0.
    for (Booking& b : out) b.fee = entryFee;
    if (isStopped || chips.empty()) return out;
    // Starting at 0 keeps negative amounts from becoming the top. If all chips are 0, all
    // contestants tie and share the pool; if all are negative, there is no winner.
    int64_t top = 0;
    for (int64_t c : chips) top = std::max(top, c);
    int64_t winners = 0;
    for (int64_t c : chips)
        if (c >= top) ++winners;
    // Multiplying before the division loses at most one fraction: fee 5, three players and ratio
    // 90 give 1350 / 100 = 13.
    int64_t pool = entryFee * static_cast<int64_t>(chips.size()) * prizeRatio / 100;
    // The test also keeps zero winners from dividing. A remainder is not handed out: a pool of 100
    // for three winners pays 33 each.
    if (winners > 1) pool /= winners;
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i] >= top) out[i].prize = pool;
    return out;
}

// ---- values ----

int32_t RoundsHelper::SeatCount() const {
    // The tiles define the seats: valid seat numbers run from 1 to this count, and an empty tile
    // list means nobody can be admitted.
    return static_cast<int32_t>(WaitingPlayersUI.size());
}

// Without a table game or its configuration the table counts as slow, which gives 20 s.
float RoundsHelper::MatchTimeoutSeconds() const {
    const bool fast = GameServer && GameServer->CurrentGameTable && GameServer->CurrentGameTable->IsFastSpeed;
    return MatchTimeoutSeconds(fast);
}

int32_t RoundsHelper::NpcCount() const {
    return static_cast<int32_t>(std::count_if(m_ContestPlayers.begin(), m_ContestPlayers.end(),
                                              [](const PlayerPtr& p) { return p && p->IsNpc; }));
}

bool RoundsHelper::IsContestPlayer(const std::string& userId) const {
    return !userId.empty() && m_ContestPlayers.FindById(userId) != nullptr;
}

// False without a client, as after OnDisable, so the work reserved for the master stops then.
bool RoundsHelper::IsMaster() const {
    return m_client && m_client->IsMasterClient();
}

platform::RandomSource& RoundsHelper::Random() const {
    return m_Random ? *m_Random : platform::Player::Require().Random();
}

// A new random interval is drawn after each ordinary bot check, so the checks come at uneven
// times.
float RoundsHelper::NextCheckTime() {
    return Random().Range(NEXT_CHECK_TIME_MIN, NEXT_CHECK_TIME_MAX);
}

// The counters and the playing flag are kept in GameServer. Without it they read 0 or false and
// writes are dropped, which also makes AllowNextGame false.
int32_t RoundsHelper::RoundNo() const {
    return GameServer ? GameServer->RoundNo() : 0;
}
void RoundsHelper::RoundNo(int32_t value) {
    if (GameServer) GameServer->RoundNo(value);
}
int32_t RoundsHelper::FinishedRound() const {
    return GameServer ? GameServer->FinishedRound() : 0;
}
void RoundsHelper::FinishedRound(int32_t value) {
    if (GameServer) GameServer->FinishedRound(value);
}
bool RoundsHelper::IsPlaying() const {
    return GameServer && GameServer->IsRoundPlaying();
}
void RoundsHelper::IsPlaying(bool value) {
    if (GameServer) GameServer->IsRoundPlaying(value);
}

bool RoundsHelper::IsMatching() const {
    return GameServer && GameServer->IsMatching();
}

// A running game overrules the matching flag, so a client that comes in during play is not held in
// matching by a flag that is still set.
bool RoundsHelper::IsStillMatchingBeforeGame() const {
    return IsMatching() && !(GameServer && GameServer->IsGameRunning());
}

// ---- contestants ----

bool RoundsHelper::AddContestant(const PlayerPtr& player) {
    try {
        if (!player) return false;
        // The id is compared as well as the pointer, since the same player can arrive as a
        // different record object.
        if (m_ContestPlayers.Contains(player) || m_ContestPlayers.FindById(player->Id)) return false;
        const int32_t seats = SeatCount();
        // A valid free seat is kept. With 6 tiles, seat 0, seat 7 or a seat already taken is
        // exchanged for a random free one.
        if (player->SeatNo <= 0 || player->SeatNo > seats ||
            !m_ContestPlayers.IsSeatAvailable(player->SeatNo, seats)) {
            // A contestant without a seat would compete for the pool without playing: not admitted.
            const int32_t seatNo = m_ContestPlayers.GetRandomAvailSeatNo(seats);
            if (seatNo <= 0) return false;
            player->SeatNo = seatNo;
        }
        m_ContestPlayers.push_back(player);
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AddContestant");
        return false;
    }
}

// Pass a pointer of your own, as the callers here do, not a reference to an element of
// m_ContestPlayers: the predicate reads it while erase_if moves the elements.
void RoundsHelper::RemoveContestant(const PlayerPtr& player) {
    if (!player) return;
    std::erase_if(m_ContestPlayers,
                  [&](const PlayerPtr& p) { return p == player || (p && p->Id == player->Id); });
}

void RoundsHelper::AddRoomPlayer(const platform::realtime::MemberPtr& member) {
    try {
        if (!member || !IsMatching() || static_cast<int32_t>(m_ContestPlayers.size()) >= SeatCount()) return;
        // A member who is already listed takes the same path as a new one: its record is taken out
        // and admitted again at the end of the list.
        PlayerPtr player = m_ContestPlayers.FindByPunPlayer(member);
        if (!player) player = m_ContestPlayers.Add(GameServer, member, VORN_RoomManager::PUN_MATCH_PLAYERS);
        if (!player) return;
        // Add put the record in the list; it is admitted only with a seat of its own.
        std::erase(m_ContestPlayers, player);
        // AddContestant refuses a record that is still listed, so the erase has to come first. If
        // no seat is free, the record simply stays out.
        AddContestant(player);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AddRoomPlayer");
    }
}

void RoundsHelper::RemoveRoomPlayer(const platform::realtime::MemberPtr& member) {
    if (!member) return;
    if (PlayerPtr p = m_ContestPlayers.FindByPunPlayer(member)) RemoveContestant(p);
}

// Runs on the master between resetting the clock and publishing it, so the other clients receive
// the first bots together with the advanced clock.
void RoundsHelper::PrepareInitialNpc() {
    try {
        if (!IsMaster() || !GameServer || !GameServer->playerManager) return;
        const int32_t count = InitialNpcCount(Random().Range(0, 1000));
        if (count == 0) return;
        int32_t added = 0;
        for (int32_t i = 0; i < count; ++i) {
            PlayerPtr npc = GameServer->playerManager->JoinRoundGameNpc(m_ContestPlayers);
            if (npc && AddContestant(npc)) ++added;
        }
        // With bots drawn, the clock starts partway, as if matching had been going on for a while.
        // On a 20 s table that is 0 to 10 s plus one second per admitted bot, so two bots give 2
        // to 12 s. A draw of no bots leaves the clock as it was.
        GameServer->MatchingTime(Random().Range(0.0f, 0.5f * MatchTimeoutSeconds()) +
                                 static_cast<float>(added));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PrepareInitialNpc");
    }
}

// True only when the draw hit and the bot got a seat; the changed list is then published at once.
// UpdateMatching ignores the result and goes by the contestant count of the next frame.
bool RoundsHelper::AddRandomNpc(float probability) {
    try {
        if (!GameServer || !GameServer->playerManager) return false;
        if (!NpcDrawHits(Random().Range(0, 10000), probability)) return false;
        PlayerPtr npc = GameServer->playerManager->JoinRoundGameNpc(m_ContestPlayers);
        if (!npc || !AddContestant(npc)) return false;
        SyncMatching(false);
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AddRandomNpc");
        return false;
    }
}

void RoundsHelper::SyncMatching(bool flagOnly) {
    if (!IsMaster() || !GameServer) return;
    // While the count-down runs, it is the real clock and is copied before publishing. When it is
    // not running, as on the master's first sync, the time set by PrepareInitialNpc is sent
    // instead.
    if (CountDownTimer && CountDownTimer->IsCounting())
        GameServer->MatchingTime(CountDownTimer->ElapsedSeconds);
    GameServer->SyncMatching();
    // The periodic sync passes true and sends the matching state without the larger contestant
    // list.
    if (!flagOnly) SyncPlayers("SyncMatching");
}

void RoundsHelper::SyncPlayers(const std::string& debugTitle) {
    try {
        if (!IsMaster() || !m_client || !m_client->CurrentRoom()) return;
        // An empty list publishes just the count; "mp" is not written on this path.
        if (m_ContestPlayers.empty()) {
            VORN_RoomManager::SetRoomGamePlayerCount(0);
            return;
        }
        std::optional<platform::Value> value = m_ContestPlayers.Serialize(GameServer);
        // Nothing is sent if the list cannot be serialized, so the published count does not change
        // without its list.
        if (!value) return;
        platform::Table changes;
        changes.Set(VORN_RoomManager::PUN_MATCH_PLAYERS, *value);
        m_client->SetRoomProperties(changes);
        VORN_RoomManager::SetRoomGamePlayerCount(static_cast<int32_t>(m_ContestPlayers.size()));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, debugTitle);
    }
}

void RoundsHelper::SyncRoomPlayers(const platform::Value& value) {
    // The master's list is the source of "mp", never its copy.
    if (IsMaster()) return;
    m_ContestPlayers.Deserialize(value, GameServer);
    // A record from the room is range-checked before it indexes a tile.
    const int32_t seats = SeatCount();
    std::erase_if(m_ContestPlayers,
                  [seats](const PlayerPtr& p) { return !p || p->SeatNo <= 0 || p->SeatNo > seats; });
}

// Reads the list already stored in the room, for a client that was not there when it changed.
// Without force, a list that has entries is left alone. On the master the copy is skipped and only
// the tiles are redrawn.
void RoundsHelper::RefreshPlayers(bool force) {
    try {
        if (!m_client || !m_client->CurrentRoom()) return;
        if (m_ContestPlayers.empty() || force) {
            const platform::Table& props = m_client->CurrentRoom()->CustomProperties();
            if (const platform::Value* mp = props.Find(VORN_RoomManager::PUN_MATCH_PLAYERS))
                SyncRoomPlayers(*mp);
            OnDisplayPlayers("RefreshPlayers");
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RefreshPlayers");
    }
}

// With masterClientOnly, every client may reach the call but one sends it; otherwise each client
// would relay the same event.
void RoundsHelper::RelayStateMachineEvent(const std::string& eventName, bool masterClientOnly) {
    if (masterClientOnly && !IsMaster()) return;
    if (GameServer) GameServer->RelayEvent(eventName, masterClientOnly);
}

// Moves this client's graph only, unlike RelayStateMachineEvent, which goes through GameServer.
void RoundsHelper::SendGraphEvent(const std::string& eventName) {
    if (m_fsm) m_fsm->SendEvent(eventName);
}

// ---- count-down ----

void RoundsHelper::StartCountDownTimer(float timeoutSeconds, float elapsedSeconds) {
    if (CountDownTimer) {
        // The timer can outlive this helper, so the action holds a weak handle and does nothing
        // once the helper is gone.
        platform::Weak<RoundsHelper> self(this);
        CountDownTimer->onFinishAction = [self] {
            if (RoundsHelper* h = self.get()) h->StartRoundGame();
        };
        // Action and timeout are set before the start, so that a count-down begun with little time
        // left already has both. It may begin partway: 20 s with 8 s elapsed leaves 12 s.
        CountDownTimer->TimeoutSeconds = timeoutSeconds;
        CountDownTimer->StartCountDownWith(elapsedSeconds, false, false);
    }
    SetText(MatchingPlayersText, ScriptLocalization::MSG_MATCHING_PLAYERS());
    ShowText(MatchingPlayersText, true);
}

void RoundsHelper::StopCountDownTimer(const std::string& title, bool doFinishAction) {
    if (CountDownTimer) CountDownTimer->StopCountDown(title, doFinishAction);
}

// The followers' timers are restarted from the master's clock, which corrects their drift with
// each sync. The master returns early, because its own timer is the source and must not be
// restarted by its own writes.
void RoundsHelper::OnMatchingTimeChanged() {
    if (IsMaster() || !IsMatching() || !GameServer) return;
    StartCountDownTimer(MatchTimeoutSeconds(), GameServer->MatchingTime());
}

// ---- entering ----

void RoundsHelper::BeforeEnterGameRoom() {
    try {
        if (GameServer && GameServer->CurrentGameTable) GameServer->CurrentGameTable->IsNpc = false;
        if (GameServer) GameServer->IsSkipMonitor = false;
        // Later compared with the elapsed time: a 20 s table gives 4 s, a fast one 2 s.
        finalCountDownTime = 0.2f * MatchTimeoutSeconds();
        IsPlaying(false);
        RoundNo(0);
        FinishedRound(0);
        // Clearing IsStarted lets StartRoundGame do its one-time part again for the next
        // tournament.
        IsStarted = IsWatching = IsPictureAllReady = false;
        playingCheckTime = 0;
        lastSyncDuration = waitingTime = nextCheckTime = 0;
        // The ids that guard the end are cleared, but m_bookedGameId is kept, so coming back to
        // the same game does not book it twice.
        m_endedGameId.clear();
        m_endRelayedGameId.clear();
        if (GameServer) {
            // The flag goes off before the clock is written below. OnMatchingTimeChanged checks
            // it, so the reset cannot start a count-down.
            GameServer->IsMatching(false);
            platform::Weak<RoundsHelper> self(this);
            // Registered on each entry, because StartRoundGame removes the action when matching
            // ends.
            GameServer->SetMatchingTimeAction([self] {
                if (RoundsHelper* h = self.get()) h->OnMatchingTimeChanged();
            });
            GameServer->MatchingTime(0);
        }
        m_ContestPlayers.clear();
        StopCountDownTimer("BeforeEnterGameRoom", false);
        // Puts the graph back before OnEnterGameRoom sends START_SYNC, so that event meets the
        // START state and not one left from the last tournament.
        if (m_fsm) m_fsm->SetState(STATE_START);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "BeforeEnterGameRoom");
    }
}

void RoundsHelper::OnEnterGameRoom() {
    try {
        HideSitDownButtons();
        SetActive(WatchingModeLayer, false);
        // Someone who enters during a running game sees the table and round number at once;
        // otherwise the waiting tiles and the matching text are shown.
        if (GameServer && GameServer->IsGameRunning()) {
            ShowGameArea();
            ShowWaitingPlayers(false, true);
            ShowRoundNo(true);
            ShowText(MatchingPlayersText, false);
        } else {
            SetActive(GameArea, false);
            ShowWaitingPlayers(true, true);
            ShowRoundNo(false);
            SetText(MatchingPlayersText, ScriptLocalization::MSG_MATCHING_PLAYERS());
            ShowText(MatchingPlayersText, true);
        }
        if (GameServer) GameServer->SyncGameData();
        // Has to follow ShowWaitingPlayers, whose reset would clear the tiles drawn here.
        RefreshPlayers(true);
        SendGraphEvent(EVENT_START_SYNC);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnEnterGameRoom");
    }
}

// Reopens the room that StartRoundGame closed to joins. It has to run before the client leaves,
// while it can still be the master.
void RoundsHelper::BeforeLeaving() {
    if (IsMaster()) VORN_RoomManager::SetRoomDisableJoin(false);
}

// ---- matching ----

void RoundsHelper::CheckMatching() {
    try {
        if (!GameServer) return;
        const bool inSync = m_fsm && m_fsm->ActiveStateName() == STATE_SYNC_MATCHING;
        if (IsMaster() && !IsMatching() && inSync) {
            GameServer->IsMatching(true);
            // Must come before PrepareInitialNpc, which may advance the clock; a later reset would
            // lose that head start.
            GameServer->MatchingTime(0);
            m_ContestPlayers.clear();
            const std::string userId = SignedInUserId();
            if (GameServer->playerManager) {
                // The master's own player is seated before the bots, so they cannot take the last
                // seat.
                if (PlayerPtr self = GameServer->playerManager->FindRoomPlayerById(userId))
                    AddContestant(self);
            }
            PrepareInitialNpc();
            SyncMatching(false);
        }
        if (inSync && IsMatching()) {
            OnDisplayPlayers("CheckMatching");
            StartCountDownTimer(MatchTimeoutSeconds(), GameServer->MatchingTime());
            SendGraphEvent(EVENT_START_MATCHING);
        } else if (!IsMaster() && !IsStillMatchingBeforeGame()) {
            // A follower that finds matching over or the game running moves on without a
            // count-down; OnMatchingPlayers makes the same check and starts the game for it.
            SendGraphEvent(EVENT_START_MATCHING);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CheckMatching");
    }
}

void RoundsHelper::OnMatchingPlayers() {
    if (IsMaster() || IsStillMatchingBeforeGame()) return;
    StartRoundGame();
}

void RoundsHelper::UpdateMatching(float dt) {
    lastSyncDuration += dt;
    // Publishes the flag and clock a little over once per second instead of every frame.
    if (lastSyncDuration > kSyncInterval) {
        lastSyncDuration = 0;
        SyncMatching(true);
    }
    const int32_t contestants = static_cast<int32_t>(m_ContestPlayers.size());
    // A full table needs no more bots, so the waiting time stops growing too.
    if (!GameServer || contestants >= GameServer->MaxGamePlayerCount()) return;
    waitingTime += dt;
    // Zero means no interval has been drawn yet, as on the first matching frame after entering.
    if (nextCheckTime <= 0) nextCheckTime = NextCheckTime();
    const float elapsed = CountDownTimer ? CountDownTimer->ElapsedSeconds : GameServer->MatchingTime();
    const std::optional<float> chance =
        MatchingNpcChance(contestants, NpcCount(), elapsed, finalCountDownTime, waitingTime >= nextCheckTime);
    if (!chance) return;
    AddRandomNpc(*chance);
    // The sure draw of the late phase repeats each frame until a bot is in; the others wait again.
    if (*chance <= 1.0f) {
        // The wait restarts after a missed draw as well. With an interval of 2 s the next check is
        // not made on the next frame but after a newly drawn 0.5 to 5 s.
        waitingTime = 0;
        nextCheckTime = NextCheckTime();
    }
}

// ---- starting ----

void RoundsHelper::StartRoundGame() {
    try {
        if (!IsStarted) {
            IsStarted = true;
            RoundNo(0);
            ShowGameArea();
            // The timer's finish action is StartRoundGame itself, so the stop asks for it not to
            // be run.
            StopCountDownTimer("StartRoundGame", false);
            ShowText(MatchingPlayersText, false);
            if (GameServer) {
                // Order matters: with the flag off and the action removed, setting the clock to 0
                // cannot restart the count-down. The master then publishes the ended matching to
                // the others.
                GameServer->IsMatching(false);
                GameServer->SetMatchingTimeAction({});
                GameServer->MatchingTime(0);
                if (IsMaster()) GameServer->SyncMatching();
            }
            VORN_RoomManager::SetRoomDisableJoin(true);
        }
        RelayStateMachineEvent(CMD_BEGIN_ROUNDS_GAME, true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "StartRoundGame");
    }
}

void RoundsHelper::OnBeginRoundsGame() {
    try {
        // The change from waiting tiles to table, shared by the delayed and the immediate path.
        auto lead = [](RoundsHelper& h) {
            ShowText(h.MatchingPlayersText, false);
            h.ShowWaitingPlayers(false, true);
            h.ShowGameArea();
        };
        // The master, or a follower that still sees matching, shows the prepare text for 0.25 s
        // first. On such a follower the delayed relay is dropped, so it waits for the master's
        // event. Other followers switch at once and move their own graph.
        if (IsMaster() || IsStillMatchingBeforeGame()) {
            SetText(MatchingPlayersText, ScriptLocalization::MSG_PREPARE_ROUNDS_GAME());
            ShowText(MatchingPlayersText, true);
            // The helper may be destroyed during the delay, so the queued step checks a weak
            // handle.
            platform::Weak<RoundsHelper> self(this);
            Loom::QueueOnMainThread(
                [self, lead] {
                    RoundsHelper* h = self.get();
                    if (!h) return;
                    lead(*h);
                    h->RelayStateMachineEvent(CMD_PLAY_ROUNDS_GAME, true);
                },
                kPrepareDelay);
        } else {
            lead(*this);
            SendGraphEvent(CMD_PLAY_ROUNDS_GAME);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnBeginRoundsGame");
    }
}

void RoundsHelper::OnPlayingRoundsGame() {
    try {
        if (!GameServer) return;
        // From here Advance calls UpdatePlaying each frame.
        IsPlaying(true);
        VORN_PlayerManager* pm = GameServer->playerManager;
        // All contestants start with the same chips, or with 0 when there is no table
        // configuration.
        const int64_t chips = GameServer->CurrentGameTable ? GameServer->CurrentGameTable->RoundChips : 0;
        std::vector<PlayerPtr> players;
        for (const PlayerPtr& p : m_ContestPlayers) {
            // A record without a valid seat is left out, so StartRoundsGame receives only players
            // that have a seat.
            if (!p || p->SeatNo <= 0 || p->SeatNo > SeatCount()) continue;
            if (pm) pm->PreparePlayerSitDown(p, p->SeatNo, chips, false, false);
            players.push_back(p);
        }
        // Published after the loop, so the other clients get the complete seating in one go.
        if (pm && IsMaster()) pm->SyncPlayers("OnPlayingRoundsGame", true, true, false);
        GameServer->DisplayPlayers("OnPlayingRoundsGame");
        GameServer->StartRoundsGame(players);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnPlayingRoundsGame");
    }
}

// ---- rounds and watchers ----

void RoundsHelper::OnNewRound() {
    // Raised before the text is written, so the first round after a reset shows as 1.
    RoundNo(RoundNo() + 1);
    ShowRoundNo(true);
    ShowText(MatchingPlayersText, false);
}

void RoundsHelper::FinishOneRound() {
    FinishedRound(FinishedRound() + 1);
}

// RoundNo counts started rounds, so with 5 rounds the answer is true during the fourth and false
// during the fifth.
bool RoundsHelper::AllowNextGame() {
    const int32_t rounds =
        GameServer && GameServer->CurrentGameTable ? GameServer->CurrentGameTable->Rounds : 0;
    return RoundNo() < rounds;
}

bool RoundsHelper::AllowWatch() {
    if (IsMatching()) return false;
    return IsPlaying();
}

// For the first 10 s of play the table screen is applied again each frame, and the watcher check
// repeats until it finds the user outside the contest.
void RoundsHelper::UpdatePlaying(float dt) {
    playingCheckTime += dt;
    if (playingCheckTime <= kWatchWindow) {
        ShowGameArea();
        ShowWaitingPlayers(false, true);
        ShowRoundNo(true);
        if (!IsWatching) {
            // Once true it holds until the next BeforeEnterGameRoom, so LeaveGameRoom(true) is
            // called at most once per entry.
            IsWatching = !IsContestPlayer(SignedInUserId());
            SetActive(WatchingModeLayer, IsWatching);
            if (IsWatching) {
                if (GameManager* gm = GameManager::Instance()) gm->LeaveGameRoom(true);
            }
        }
    }
    // Starts 3 s into play and repeats each frame, also after the first 10 s, until no picture is
    // missing.
    if (playingCheckTime >= kPictureCheckFrom && !IsPictureAllReady) CatchContestPlayerPicture();
}

// Copies pictures from the table's seats into the contestant records, which the final ranking
// shares, so they are still there when a player is no longer seated.
void RoundsHelper::CatchContestPlayerPicture() {
    try {
        if (!GameServer) return;
        bool missing = false;
        for (const PlayerPtr& c : m_ContestPlayers) {
            if (!c || !c->PictureSprite().empty()) continue;
            const VORN_PlayerList* seated = GameServer->gamePlayers();
            PlayerPtr p = seated ? seated->FindById(c->Id) : nullptr;
            if (p && GameServer->IsValidSeatNo(p->SeatNo)) {
                platform::Sprite s = GameServer->GetPlayerSprite(p->SeatNo);
                if (!s.empty()) c->PictureSprite(s);
            }
            // One contestant without a picture keeps IsPictureAllReady false and brings another
            // try on the next frame; pictures already found are skipped then.
            if (c->PictureSprite().empty()) missing = true;
        }
        IsPictureAllReady = !missing;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CatchContestPlayerPicture");
    }
}

// ---- the end ----

void RoundsHelper::OnShowWinners() {
    try {
        if (!GameServer || !GameServer->gamePlayers()) return;
        for (const PlayerPtr& p : *GameServer->gamePlayers()) {
            if (!p) continue;
            PlayerPtr c = m_ContestPlayers.FindById(p->Id);
            if (!c) continue;
            c->ChipAmount = p->ChipAmount;
            if (GameServer->IsValidSeatNo(p->SeatNo)) {
                platform::Sprite s = GameServer->GetPlayerSprite(p->SeatNo);
                if (!s.empty()) c->PictureSprite(s);
            }
            // Leaving takes the chips out of the contest.
            if (p->IsLeaving && p->ChipAmount > 0) c->ChipAmount = 0;
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnShowWinners");
    }
}

void RoundsHelper::EndRoundsGame() {
    // The table reaches its end from the next-round check and from the graph's end state: the
    // tournament is ended once.
    const std::string gameId = GameServer ? GameServer->GetGameId() : std::string();
    // An empty game id cannot identify a tournament, so it does not count as ended already.
    if (!gameId.empty() && gameId == m_endRelayedGameId) return;
    m_endRelayedGameId = gameId;
    RelayStateMachineEvent(CMD_END_ROUNDS_GAME, true);
    // Meant for watchers; contestants ignore it in OnRelayStateMachineEvent and end through the
    // event before it.
    RelayStateMachineEvent(NOTIFY_ROOM_PLAYERS_SHOW_RESULT, true);
}

void RoundsHelper::OnEndRoundsGame() {
    try {
        const std::string gameId = GameServer ? GameServer->GetGameId() : std::string();
        // The end can arrive from the graph step and from the show-result event; the second one
        // for the same game is dropped.
        if (!gameId.empty() && gameId == m_endedGameId) return;
        m_endedGameId = gameId;
        IsPlaying(false);
        if (GameServer) GameServer->IsSkipMonitor = true;
        SetActive(GameArea, false);
        // The three calls build on each other: the final chips decide the prizes, and the prizes
        // must be in the records before the ranking is opened.
        OnShowWinners();
        CommitGameLog(false);
        ShowResult();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnEndRoundsGame");
    }
}

// Books the fees without a prize. The game then counts as booked, so a later end cannot book it
// again.
void RoundsHelper::StopGame() {
    CommitGameLog(true);
}

bool RoundsHelper::CommitGameLog(bool isStopped) {
    try {
        if (!GameServer || !GameServer->CurrentGameTable || m_ContestPlayers.empty()) return false;
        const std::string gameId = GameServer->GetGameId();
        // Fees and prizes of a tournament are booked once, however often its end is reached.
        if (gameId.empty() || gameId == m_bookedGameId) return false;
        // Remembered before the work is done: if a later step throws, the tournament is not booked
        // a second time.
        m_bookedGameId = gameId;
        const GameTableConfig& table = *GameServer->CurrentGameTable;
        std::vector<int64_t> chips;
        // A null record is entered as 0 chips and not skipped, so that bookings[i] belongs to
        // m_ContestPlayers[i].
        for (const PlayerPtr& p : m_ContestPlayers) chips.push_back(p ? p->ChipAmount : 0);
        const std::vector<Booking> bookings =
            SettlePrizes(chips, table.EntryFee, table.PrizeRatio, isStopped);
        VORN_GameLogManager* logs =
            GameServer->GameLogManager ? GameServer->GameLogManager : VORN_GameLogManager::Instance();
        const platform::DateTime now = platform::DateTime::Now();
        const int32_t gameRound = std::max(1, GameServer->GetGameRound());
        int32_t added = 0;
        for (size_t i = 0; i < m_ContestPlayers.size(); ++i) {
            const PlayerPtr& p = m_ContestPlayers[i];
            if (!p) continue;
            // Bots get the amounts too, since they appear in the ranking; only real players are
            // logged.
            p->RoundsFeeAmount = bookings[i].fee;
            p->RoundsWinAmount = p->RoundsPrizeAmount = bookings[i].prize;
            if (p->IsNpc || !logs) continue;
            // The log takes the net result: fee 100 and prize 360 give 260, and a loser gets -100.
            logs->AddLog(now, gameId, gameRound, p->Id, bookings[i].fee, bookings[i].prize - bookings[i].fee);
            ++added;
        }
        // One commit covers all entries added above.
        if (added > 0) logs->CommitDb(true);
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "CommitGameLog");
        return false;
    }
}

void RoundsHelper::ShowResult() {
    try {
        // Sorting a copy leaves the contestant list in its own order; the player records are
        // shared, so the booked amounts are visible in the ranking.
        VORN_PlayerList ranked = m_ContestPlayers;
        std::sort(ranked.begin(), ranked.end(), [](const PlayerPtr& a, const PlayerPtr& b) {
            // Only a negative result counts as "before", so equal players compare false both ways,
            // as std::sort requires.
            return RoundsWinnerComparer::Compare(a, b) < 0;
        });
        // Kept before the template check, so LastRanking is filled even when no popup can be
        // opened.
        m_lastRanking = ranked;
        if (!ResultPopupTemplate) return;
        VORN_RoundsGameResult value;
        value.RankPlayers = ranked;
        const auto leave = [] {
            if (GameManager* gm = GameManager::Instance()) gm->LeaveGameRoom(false);
        };
        // Both callbacks leave the room, whether the popup reports a result or not.
        VORN_RoundsGameResultPopup::Open(
            *ResultPopupTemplate, value, [leave](const VORN_RoundsGameResult&) { leave(); }, leave);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowResult");
    }
}

// ---- screen ----

void RoundsHelper::ShowGameArea() {
    SetActive(GameArea, true);
}

// The mask follows the tiles. isReset clears the tiles even when they are being hidden, so no old
// player shows up the next time.
void RoundsHelper::ShowWaitingPlayers(bool isShow, bool isReset) {
    SetActive(WaitingPlayers, isShow);
    ShowMask(isShow);
    if (isReset)
        for (WaitingPlayer* w : WaitingPlayersUI)
            if (w) w->Reset();
}

void RoundsHelper::ShowRoundNo(bool isShow) {
    if (!RoundNumberText) return;
    ShowText(RoundNumberText, isShow);
    const int32_t rounds =
        GameServer && GameServer->CurrentGameTable ? GameServer->CurrentGameTable->Rounds : 0;
    // The first placeholder takes the current round and the second the table's number of rounds, 0
    // when there is no configuration.
    if (isShow)
        RoundNumberText->text = FormatTerm(ScriptLocalization::MSG_ROUND_NO(),
                                           {std::to_string(RoundNo()), std::to_string(rounds)});
}

void RoundsHelper::ShowMask(bool isShow) {
    SetActive(Mask, isShow);
}

// Matching assigns the seats through AddContestant, so the buttons are hidden on entering and
// again at each redraw.
void RoundsHelper::HideSitDownButtons() {
    if (!GameServer) return;
    if (std::vector<SitDownButton*>* buttons = GameServer->GetSitDownButtons())
        for (SitDownButton* b : *buttons)
            if (b) b->gameObject()->SetActive(false);
}

// Seat 1 is index 0. A seat outside the tiles gives null, and so does a tile that is not set, so
// callers have to check.
WaitingPlayer* RoundsHelper::GetWaitingPlayerUI(int32_t seatNo) const {
    if (seatNo < 1 || seatNo > SeatCount()) return nullptr;
    return WaitingPlayersUI[static_cast<size_t>(seatNo - 1)];
}

void RoundsHelper::OnDisplayPlayers(const std::string& debugTitle) {
    try {
        HideSitDownButtons();
        // Outside matching only the buttons are hidden; the tiles are not touched.
        if (!IsMatching()) return;
        std::vector<bool> held(static_cast<size_t>(SeatCount()), false);
        for (const PlayerPtr& p : m_ContestPlayers) {
            WaitingPlayer* w = p ? GetWaitingPlayerUI(p->SeatNo) : nullptr;
            if (!w) continue;
            w->ShowPlayer(debugTitle, p.get(), true);
            // The index is valid because GetWaitingPlayerUI has already checked the seat.
            held[static_cast<size_t>(p->SeatNo - 1)] = true;
        }
        // Only tiles nobody holds are reset. With 4 tiles and contestants on seats 1 and 3, tiles
        // 2 and 4 are cleared and the others do not go blank.
        for (size_t i = 0; i < held.size(); ++i)
            if (!held[i] && WaitingPlayersUI[i]) WaitingPlayersUI[i]->Reset();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnDisplayPlayers");
    }
}

// ---- relayed events and room callbacks ----

void RoundsHelper::OnRelayStateMachineEvent(const std::string& eventName) {
    if (eventName == NOTIFY_ROOM_PLAYERS_SHOW_RESULT) {
        // A watcher ends directly; a contestant is taken there by the graph when
        // CMD_END_ROUNDS_GAME arrives.
        if (!IsContestPlayer(SignedInUserId())) OnEndRoundsGame();
        return;
    }
    SendGraphEvent(eventName);
}

void RoundsHelper::OnPlayerEnteredRoom(const platform::realtime::MemberPtr& member) {
    if (IsMaster()) {
        AddRoomPlayer(member);
        // Sent even when the member was not admitted, so a newcomer still gets the current clock
        // and list.
        SyncMatching(false);
    }
    OnDisplayPlayers("OnPlayerEnteredRoom");
}

void RoundsHelper::OnPlayerLeftRoom(const platform::realtime::MemberPtr& member) {
    // Contestants are removed only while matching. Someone who leaves during play stays in the
    // list and so still counts for the pool and the ranking.
    if (IsMatching()) RemoveRoomPlayer(member);
    if (IsMaster()) SyncPlayers("OnPlayerLeftRoom");
    OnDisplayPlayers("OnPlayerLeftRoom");
}

void RoundsHelper::OnLeftRoom() {
    if (IsMatching()) {
        if (PlayerPtr self = m_ContestPlayers.FindById(SignedInUserId())) RemoveContestant(self);
    }
    if (IsMaster()) SyncPlayers("OnLeftRoom");
}

void RoundsHelper::OnRoomPropertiesUpdate(const platform::Table& changed, int32_t) {
    try {
        const platform::Value* mp = changed.Find(VORN_RoomManager::PUN_MATCH_PLAYERS);
        if (!mp) return;
        // The master skips the copy but still redraws and checks for a full table below.
        if (!IsMaster()) SyncRoomPlayers(*mp);
        OnDisplayPlayers("OnRoomPropertiesUpdate");
        // A full table starts at once, without waiting for the count-down.
        if (GameServer && !m_ContestPlayers.empty() &&
            static_cast<int32_t>(m_ContestPlayers.size()) >= GameServer->MaxGamePlayerCount())
            StartRoundGame();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnRoomPropertiesUpdate");
    }
}

// The new master goes on with the list it copied as a follower. From now on room updates no longer
// replace it, and Advance adds bots and syncs from here.
void RoundsHelper::OnMasterClientSwitched(const platform::realtime::MemberPtr&) {
    if (IsMaster()) OnDisplayPlayers("OnMasterClientSwitched");
}

// ---- lifecycle ----

void RoundsHelper::Awake() {
    try {
        platform::Player& p = player();
        // The graph calls these steps by name, so a name changed here must change in the flow
        // asset too.
        platform::flow::FlowSteps steps{
            {"CheckMatching", [this] { CheckMatching(); }},
            {"OnMatchingPlayers", [this] { OnMatchingPlayers(); }},
            {"OnBeginRoundsGame", [this] { OnBeginRoundsGame(); }},
            {"OnPlayingRoundsGame", [this] { OnPlayingRoundsGame(); }},
            {"OnEndRoundsGame", [this] { OnEndRoundsGame(); }},
        };
        // The steps capture this helper, which owns the graph, so they do not outlive it. The
        // graph runs on unscaled time, so a changed time scale does not stretch its phases.
        m_fsm = std::make_unique<platform::flow::FlowGraph>(
            platform::flow::FlowDefinition::FromAssets(p.AssetsFolder(), kFlowName), std::move(steps),
            [&p] { return p.UnscaledTimeExact(); });
        m_fsm->Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RoundsHelper-Awake");
    }
}

void RoundsHelper::OnEnable() {
    m_client = VORN_RealtimeConnection::CurrentClient();
    if (m_client) m_client->AddListener(this);
}

// Removes the listener from the client stored in OnEnable, since the current client may be another
// one by now.
void RoundsHelper::OnDisable() {
    if (m_client) m_client->RemoveListener(this);
    m_client = nullptr;
}

void RoundsHelper::OnDestroy() {
    if (m_fsm) m_fsm->Stop();
}

void RoundsHelper::Update() {
    Advance(player().DeltaTime());
}

// The graph goes first, so a phase entered this frame gets its matching or playing work in the
// same frame. An exception is logged and ends this frame's work only.
void RoundsHelper::Advance(float dt) {
    try {
        if (m_fsm) m_fsm->Update();
        if (IsMaster() && IsMatching()) UpdateMatching(dt);
        if (IsPlaying()) UpdatePlaying(dt);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RoundsHelper-Update");
    }
}
