#pragma once
// The app's only gateway to the cloud database. It knows every path of an account's data, writes each
// record whole in a fixed form and order, and reads with one-shot reads (no listeners, no local cache);
// the balance changes by node transactions.
//
//   /users/{uid}                 the user record (UserDbRecord)
//   /chip/{uid}/current          {chips, ca, ct, log, c1, buy, sts}: the balance and its last log entry
//   /chip/{uid}/logs/{key}       {c1, ca, cs, buy, ct, sts}: one balance change
//   /vip/{uid}/current           {ets, et, ta, ct, log}: the VIP end and the key of its last log entry
//   /vip/{uid}/logs/{key}        {t1, ta, ts, buy, ct, sts}: one VIP extension
//   /mission/{uid}               {ct, m1, m2, m3, m3c, m3ct, r, rt, bt}: the mission record
//   /buy/{uid}/{key}             {pc, ac, ah, tx, g, a, gg, aa, ct, sts}: one purchase
//   /gamelog/{uid}/{gameId}_{n}-{writer}  one game-log record, uploaded by the writer's client
//   /gamelog/{uid}/{gameId}_{n}  the round's tombstone {c: "1", m: {md5: 1, ...}} once credited
//
// ct, t1, ts and et are local times as "yyyy/MM/dd HH:mm:ss.ffff"; sts is the database's own time of
// the write. A log key is the local time of the change as "yyyyMMddHHmmss". A change in the same second
// as the previous one of that log gets the key stamp + "_" + n instead, n one more than the previous
// entry's number (a plain stamp counts as 0), so no entry is ever written over; the previous entry is
// the one the current node names (for the VIP log also the last one this app wrote, whichever numbers
// higher).
//
// A balance change is one node transaction on the current node, which also carries the change's log
// entry (c1 and buy besides the fields above); the entry is copied under logs once that is stored. A
// VIP change reads the current node, writes its log entry and, once that write is stored, the current
// node naming it. Changes of one kind for one user run one after the other, so each entry's c1 (t1) is
// the balance (end) that the change before it stored.
//
// Every callback is optional and runs on the main thread (VORN_ActionHelper). Its flag means the read
// came back (also when nothing is stored) or the write was stored; a refused or failed request reports
// false. A uid or game id that is not a safe id (VORN_SafeId) reaches no path: the operation reports
// false. Every operation catches its own failures (VORN_FormatHelper::LogException with its name).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/VORN_ActionHelper.h"
#include "platform/cloud/CloudTypes.h"
#include "platform/cloud/Snapshot.h"
#include "platform/core/DateTime.h"
#include "platform/core/Value.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

class VORN_User;
class VORN_GameLogList;
class VORN_GamePlayerLog;

class VORN_RealtimeDbController : public platform::Component {
public:
    using BoolAction = VORN_ActionHelper::BoolAction;
    using BoolStringAction = VORN_ActionHelper::BoolStringAction;
    using UserBoolAction = VORN_ActionHelper::UserBoolAction;
    using UserFinishAction = VORN_ActionHelper::UserFinishAction;
    using OptionalLongAction = VORN_ActionHelper::OptionalLongAction;
    using OptionalDateTimeAction = VORN_ActionHelper::OptionalDateTimeAction;
    using SnapshotAction = std::function<void(bool isSuccess, const platform::cloud::Snapshot& snapshot)>;
    using GameLogPtr = std::shared_ptr<VORN_GamePlayerLog>;
    using CountAction = std::function<void(int32_t count)>;
    using CreditAction = std::function<void(int32_t count, const std::vector<GameLogPtr>& loaded)>;

    static constexpr int32_t AVATAR_UPLOADED_INDEX = 10000;
    static constexpr int32_t AVATAR_SNS_INDEX = 10001;

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_RealtimeDbController* Instance();

    // ---- the user record ----
    // Reads /users/{UserId}. A stored record is copied in (VORN_User::FromJson), IsLoaded is set and
    // finishAction gets (user, true). Nothing stored (the account's first sign-in): MemberId is set (a
    // guest's from its id, otherwise a new one, VORN_MemberManager; an e-mail account also gets SnsUid
    // and Email = the sign-in address, GameManager::CurrentLoginEmail), then onFirstTimeLoginAction
    // (user, continuation) runs, and once the continuation is called (from any thread; only its first
    // call counts) PhotoIndex is picked and the record written; once it is stored IsLoaded is set and
    // finishAction called with (user, true), while a refused write gives false. A failed read, a stored value
    // that is not a record, an onFirstTimeLoginAction that throws before it calls the continuation or that
    // drops it uncalled, or a user record destroyed meanwhile (reported as a null user) gives false with
    // nothing written. The load is one main-thread task (MainTask).
    void LoadUser(VORN_User* user, UserFinishAction onFirstTimeLoginAction, UserBoolAction finishAction);
    // Removes /users/{UserId}.
    void DeleteUser(VORN_User* user, UserBoolAction finishAction);
    // Every node of the account, in the order RemoveUserData removes them (the record last, so a
    // failure midway leaves the account recognisable for a retry).
    static constexpr const char* USER_DATA_ROOTS[] = {"chip", "vip", "mission", "buy", "gamelog", "users"};
    // Removes every node of uid (USER_DATA_ROOTS), one after the other; true once each removal was
    // stored (a node that is not there counts as removed). Stops at the first refused or failed one.
    void RemoveUserData(const std::string& uid, BoolAction finishAction);
    // Writes /users/{uid} whole.
    void SaveUser(const std::string& uid, const std::string& json, BoolAction finishAction);

    // ---- balance and VIP ----
    // (success, found, value): the stored balance, 0 when none. A stored value that is neither an
    // integer nor decimal text counts as a failed read.
    void LoadUserChips(const std::string& uid, OptionalLongAction finishAction);
    // The same, and a found balance goes to the record (SetChips).
    void LoadUserChips(VORN_User* user, BoolAction finishAction);
    // (success, found, end): the stored VIP end, the empty date-time when none.
    void LoadUserVipEndTime(const std::string& uid, OptionalDateTimeAction finishAction);
    void LoadUserVipEndTime(VORN_User* user, BoolAction finishAction);
    // A balance change of addonChips (negative for a loss), applied to the balance stored now in one
    // node transaction, retried while another client changes it; currentAmount, the client's own sum,
    // is not stored. logId is the purchase log key when the change comes from a purchase. The current
    // node and its log entry are stored in one write; the entry is then copied under logs (see the .cpp).
    // finishAction: the change is stored. storedAction (success, committed, the balance stored now).
    void SaveUserChips(const std::string& uid, int64_t addonChips, int64_t currentAmount,
                       const std::optional<std::string>& logId, BoolAction finishAction,
                       OptionalLongAction storedAction = {});
    // Creates the balance with `chips` (and its log entry) only when none is stored: (success, created,
    // the balance stored now). An account that has a balance keeps it.
    void SaveUserChipsIfAbsent(const std::string& uid, int64_t chips, OptionalLongAction finishAction);
    // A VIP extension by addonHours to the new end endTime; otherwise as SaveUserChips.
    void SaveUserVipHours(const std::string& uid, int32_t addonHours, const platform::DateTime& endTime,
                          const std::optional<std::string>& logId, BoolAction finishAction);

    // ---- missions and purchases ----
    // Replaces /mission/{uid} with "ct" = now followed by every entry of missionStatus but "ct".
    void SaveUserMissions(const std::string& uid, const platform::Table& missionStatus,
                          BoolAction finishAction);
    // (true, the node as JSON text); (true, "") when nothing is stored; (false, "") when the read failed
    // or the stored value is not a record.
    void LoadUserMissions(VORN_User* user, BoolStringAction finishAction);
    // Writes one purchase at /buy/{uid}/{key}; (true, key) once stored, (false, "") otherwise. The store
    // details are kept as texts "g" and "a" and, when they are JSON objects fit for the database, as
    // the children "gg" and "aa".
    void SaveBuyLog(const std::string& uid, const std::string& prodCode, int64_t addonChips,
                    int32_t addonHours, const std::string& globalTrxId, const std::string& googleDetailJson,
                    const std::string& appleDetailJson, BoolStringAction finishAction);

    // ---- game logs (the database side of the game-log upload and crediting) ----
    // "{gameId}_{gameRound}"; "" when gameId is not a safe id or gameRound is not above 0.
    static std::string RoundKey(const std::string& gameId, int32_t gameRound);
    // Reads /gamelog/{uid}: one child per logged round.
    void LoadGameLogs(const std::string& uid, SnapshotAction finishAction);
    // Reads the credit mark /gamelog/{playerId}/{roundKey}/c.
    void LoadGameLogCredit(const std::string& playerId, const std::string& roundKey,
                           SnapshotAction finishAction);
    // Writes /gamelog/{playerId}/{roundKey} whole from the record's JSON text.
    void SaveGameLogRecord(const std::string& playerId, const std::string& roundKey, const std::string& json,
                           BoolAction finishAction);
    // Sets /gamelog/{playerId}/{roundKey}/c to the text "1".
    void MarkGameLogCredited(const std::string& playerId, const std::string& roundKey,
                             BoolAction finishAction);
    // Removes /gamelog/{playerId}/{roundKey} (a record or a tombstone).
    void RemoveGameLog(const std::string& playerId, const std::string& roundKey, BoolAction finishAction);

    // ---- game-log upload and crediting ----
    // A record node's key: "{roundKey}-{writer}", the writer being the signed-in user who uploads it
    // (so the access rules can tell who wrote what into another player's log); after a collision with
    // a different record under that key, "{roundKey}x{n}-{writer}". The node "{roundKey}" alone is the
    // round's tombstone: {"c": "1", "m": {md5: 1, ...}}, the check values of the results of that round
    // key that were credited ("c" alone: every result of it).
    static std::string GameLogKey(const std::string& roundKey, const std::string& writer, int attempt);

    // Uploads the records one after the other (each once the previous one has answered), from the end
    // of the frame; finishAction gets the number of records that reached the database.
    void SaveGameLog(const VORN_GameLogList& logs, CountAction finishAction);
    // Uploads one record: when its round's tombstone covers it, it is marked credited and nothing is
    // written; a credited own record leaves the tombstone; otherwise the record is created under its
    // key (create-if-absent; a different record there means a fresh key). finishAction(false) and the
    // record unchanged when the database refused or failed.
    void SaveGameLog(const GameLogPtr& log, BoolAction finishAction);
    // The lobby-entry crediting of the signed-in user: reads /gamelog/{uid} once, drops what fails the
    // log's checks or the bounds on what other writers may put there, credits every result not
    // credited before (in the database, in logs, or by a tombstone) exactly once, then removes the
    // credited and junk nodes and leaves tombstones in one update. finishAction gets the number
    // credited and the valid records read; (0, none) when the read failed.
    void CommitDbGameLog(const VORN_GameLogList& logs, CreditAction finishAction);

    // Bounds on what the crediting pass reads of other writers.
    static constexpr size_t MAX_GAME_LOG_RECORD_BYTES = 512;
    static constexpr size_t MAX_GAME_LOG_PER_ROUND = 12;
    static constexpr size_t MAX_GAME_LOG_PER_WRITER = 500;

    // The request completed: it was neither cancelled nor failed.
    static bool IsDbTaskSuccess(const platform::cloud::Outcome& outcome);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    platform::Routine UploadRoutine(std::shared_ptr<void> run);
    void UploadNext(std::shared_ptr<void> run);
    void CreateGameLogNode(const GameLogPtr& log, const std::string& writer, const std::string& roundKey,
                           int attempt, BoolAction finishAction);
    // Reads the user's game-log node, credits and sends the clean-up; the number credited.
    // Credits what it finds; `credited` gets the records credited, `writes` the node writes that
    // remove and mark (key below the node, JSON value).
    static int32_t CreditGameLogs(const std::string& uid, const platform::cloud::Snapshot& node,
                                  const VORN_GameLogList& local, std::vector<GameLogPtr>& loaded,
                                  std::vector<GameLogPtr>& credited,
                                  std::vector<std::pair<std::string, std::string>>& writes);
    // Sends the writes in updates of at most MAX_PATHS_PER_UPDATE paths; done (main thread) tells
    // whether every one was stored.
    static void SendBatches(const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& entries,
                            std::function<void(bool allStored)> done);
};
