/*
 * Reads and writes a user's records in the cloud database: user record, balance, VIP time,
 * missions, purchases and game logs. Methods check the ids, start a request and bring its answer
 * to the main thread before calling back. Balance and VIP changes wait in a queue per user, and
 * each must hand its turn on or the ones behind it stay stuck. Game logs are uploaded one by one
 * under keys that name their writer; CommitDbGameLog later reads them, lets CreditGameLogs decide
 * what to pay, and writes tombstones against paying twice. Objects that may vanish during a
 * request are held by weak handle or instance id.
 */
#include "account/VORN_RealtimeDbController.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_GameLogList.h"
#include "account/VORN_GameLogManager.h"
#include "account/VORN_GamePlayerLog.h"
#include "account/VORN_MemberManager.h"
#include "account/VORN_SafeId.h"
#include "account/VORN_User.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/Loom.h"
#include "foundation/core/MainTask.h"
#include "foundation/core/MainThreadCall.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Player.h"

namespace {

using Json = nlohmann::ordered_json;
using platform::cloud::Outcome;
using platform::cloud::Snapshot;
using Helper = VORN_ActionHelper;

// ---- per-Player state: the changes waiting their turn and the last log key of each log ----

struct LogState {
    // Per log ("chip/u1"): the change running at the front, those waiting behind it. They belong to
    // one Client; a new one starts with no change under way.
    std::map<std::string, std::deque<std::function<void()>>> lanes;
    // The connection generation the lanes were filled under; State compares it with the current
    // one.
    uint64_t generation = 0;
    // The newest key handed out per lane. It outlives a change of connection, because an entry
    // written just before may already use that key.
    std::map<std::string, std::string> lastKeys;
};

// Gives the current Player's state and drops the waiting changes once the connection has been
// replaced. Their turns hang on answers from the old client, so a lane that was kept could wait
// for an answer that does not come.
LogState& State() {
    LogState& s = platform::CurrentStatics<LogState>();
    const uint64_t generation = VORN_CloudConnection::CurrentGeneration();
    if (s.generation != generation) {
        s.lanes.clear();
        s.generation = generation;
    }
    return s;
}

// Runs job now when nothing of that log is under way, else after the changes before it. The job gets
// the call that hands the turn on; it must make it exactly once.
void InTurn(const std::string& lane, std::function<void(std::function<void()> next)> job) {
    LogState& state = State();
    auto& queue = state.lanes[lane];
    const uint64_t generation = state.generation;
    auto run = [lane, generation, job = std::move(job)] {
        // Shared by the copies of the hand-on call, so a second call does nothing. Without it that
        // call would pop the next change while it is still running.
        auto handed = std::make_shared<bool>(false);
        job([lane, generation, handed] {
            if (*handed) return;
            *handed = true;
            LogState& state = State();
            // An answer that arrives late from an earlier connection must not pop a change queued
            // under the new one.
            if (state.generation != generation) return;
            auto& lanes = state.lanes;
            auto it = lanes.find(lane);
            if (it == lanes.end() || it->second.empty()) return;
            // The running change stays at the front until it is done, so a lane that is not empty
            // means work is under way.
            it->second.pop_front();
            if (it->second.empty()) {
                lanes.erase(it);
                return;
            }
            // Copied out of the queue first: the job may finish inside this call and pop the very
            // element that would be running.
            auto nextJob = it->second.front();
            nextJob();
        });
    };
    // Queued before the size is tested, so size 1 means that nothing else is under way. If A runs
    // and B arrives, the size is 2 and B waits until A hands on. The local copy is run because a
    // job that finishes at once erases the lane and its queue.
    queue.push_back(run);
    if (queue.size() == 1) run();
}

// The number of key within the second `stamp`: 0 for the stamp itself, n for stamp + "_" + n; none for
// a key of another second.
std::optional<int64_t> NumberInSecond(const std::string& key, const std::string& stamp) {
    // For a stamp S, the key S gives 0 and S_3 gives 3, while S_, S_0 and S_x give none. A key
    // shorter than the stamp, the empty one included, fails this comparison, so the index below
    // stays in range.
    if (key.compare(0, stamp.size(), stamp) != 0) return std::nullopt;
    if (key.size() == stamp.size()) return 0;
    if (key[stamp.size()] != '_' || key.size() == stamp.size() + 1) return std::nullopt;
    auto n = VORN_FormatHelper::TryParseLong(std::string_view(key).substr(stamp.size() + 1));
    // The bare stamp already stands for 0, so numbered keys start at 1.
    if (!n || *n < 1) return std::nullopt;
    return n;
}

// The key of a new entry of `lane` written at `stamp`; `stored` is the key the current node names.
std::string NextLogKey(const std::string& lane, const std::string& stamp, const std::string& stored) {
    // Looks at two keys, the one the database names and the last one handed out here. The second
    // matters when a log entry was written but its current node was not: the stored node does not
    // name that key, and reusing it would overwrite the entry.
    auto& last = State().lastKeys[lane];
    std::optional<int64_t> taken;
    for (const std::string* k : {&stored, static_cast<const std::string*>(&last)}) {
        auto n = NumberInSecond(*k, stamp);
        if (n && (!taken || *n > *taken)) taken = n;
    }
    // With S_2 stored and S_4 handed out last, the result is S_5; with neither in this second it
    // is S. The name last refers into the map, so the assignment also remembers the key for the
    // next call.
    last = taken ? stamp + "_" + std::to_string(*taken + 1) : stamp;
    return last;
}

// ---- requests ----

platform::cloud::Database& Db() {
    auto* client = VORN_CloudConnection::CurrentClient();
    // Throws instead of returning null; a surrounding Guard or try block turns that into a failed
    // answer.
    if (!client) throw std::logic_error("no cloud connection");
    return client->database();
}

// Ids are pasted into database paths as they are, so this check has to come before a path is built
// from one.
void RequireSafeId(const std::string& id) {
    if (!VORN_SafeId::IsSafeId(id)) throw std::invalid_argument("not a safe id");
}

// Runs body; a failure goes to the hook under `name`, then to fail.
template <class Body, class Fail>
void Guard(const char* name, Body&& body, Fail&& fail) {
    // Covers just what runs inside this call. A completion runs later, outside this try, and needs
    // a Guard of its own. The fail step stands after the handlers, so an exception it throws goes
    // on to the caller.
    try {
        body();
        return;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, name);
    } catch (...) {
        VORN_FormatHelper::LogException(name);
    }
    fail();
}

// A completion of the worker, run on the main thread.
void OnMain(std::function<void()> fn) {
    Loom::QueueOnMainThread(std::move(fn));
}

// A placeholder that the database replaces with its own clock when it stores the write, so this
// time does not depend on the device.
Json ServerTimestamp() {
    return Json::parse(platform::cloud::kServerTimestampJson);
}

Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Absent and unreadable are kept apart: a missing balance counts as 0 and may be created, while a
// malformed one must stop the change instead of being overwritten.
enum class Stored { None, Value, Malformed };

// An integer stored as a number or as decimal text.
Stored ReadStoredLong(const Snapshot& s, int64_t& out) {
    // The number 250 and the text "250" both give 250. The output is written for Value alone, so a
    // caller that starts it at 0 reads 0 for an absent node.
    if (!s.Exists()) return Stored::None;
    platform::Value v = s.Value();
    if (auto i = v.AsInt64()) {
        out = *i;
        return Stored::Value;
    }
    if (const std::string* text = v.AsString()) {
        if (auto i = VORN_FormatHelper::TryParseLong(*text)) {
            out = *i;
            return Stored::Value;
        }
    }
    return Stored::Malformed;
}

Stored ReadStoredEnd(const Snapshot& s, platform::DateTime& out) {
    int64_t ms = 0;
    Stored r = ReadStoredLong(s, ms);
    // Unlike ReadStoredLong this sets the output in each case, with the empty date-time for an
    // absent or malformed end.
    out = r == Stored::Value ? DateTimeHelper::DateTimeFromEpochTimestamp(ms, false) : platform::DateTime();
    return r;
}

std::string LogKeyNamed(const Snapshot& current) {
    // Kept in a local because AsString returns a pointer into the value, which would dangle if
    // taken from a temporary.
    const platform::Value log = current.Child("log").Value();
    const std::string* key = log.AsString();
    return key ? *key : std::string();
}

// A JSON object whose keys the database takes (no . # $ [ ] / or control characters, not too deep).
bool FitsDatabase(const Json& j, int depth = 0) {
    // The outermost value counts as depth 0 and nesting in arrays counts as much as nesting in
    // objects, so a value at depth 25 refuses the whole tree. The limit also bounds the recursion.
    if (depth > 24) return false;
    if (j.is_array()) {
        for (const auto& e : j)
            if (!FitsDatabase(e, depth + 1)) return false;
        return true;
    }
    if (!j.is_object()) return true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k.empty() || k.size() > 768) return false;
        // Read as unsigned so that the bytes of non-ASCII text, 0x80 and above, pass. As signed
        // characters they could be negative and would count as control characters.
        for (unsigned char c : k)
            if (c < 0x20 || c == 0x7f || c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/')
                return false;
        if (!FitsDatabase(it.value(), depth + 1)) return false;
    }
    return true;
}

// One balance or VIP change: read the current node, write the log entry, then the current node.
struct LoggedChange {
    // The name under which failures of this change are logged.
    const char* name;
    std::string lane;         // "chip/u1"
    std::string currentPath;  // "chip/u1/current"
    // The log entry from the current node read; none when that node is malformed.
    std::function<std::optional<Json>(const Snapshot& current, const std::string& now)> makeLog;
    // Builds the new current node. It receives the key of the log entry just written, so the node
    // can name that entry and the next change can pick a later key.
    std::function<platform::Table(const std::string& key, const std::string& now)> makeCurrent;
};

// Chains three requests: read the current node, write the log entry, write the current node. Each
// answer comes back through OnMain into a Guard of its own, because the outer one has returned by
// then. A failure at any step ends in finish(false), which also hands the turn on.
void RunLoggedChange(std::shared_ptr<const LoggedChange> change, Helper::BoolAction finishAction) {
    InTurn(change->lane, [change, finishAction](std::function<void()> next) {
        // The turn is handed on before the caller is told, so nothing the callback does can hold
        // up the changes waiting in the lane.
        auto finish = [next, finishAction](bool ok) {
            next();
            Helper::CallNextAction(finishAction, ok);
        };
        Guard(
            change->name,
            [&] {
                Db().GetValue("/" + change->currentPath, [change, finish](const Outcome& o,
                                                                          const Snapshot& current) {
                    OnMain([change, finish, o, current] {
                        Guard(
                            change->name,
                            [&] {
                                if (!o.Ok()) return finish(false);
                                // A current node that exists but is no table is left as it is, and
                                // the change fails.
                                if (current.Exists() && !current.Value().AsTable()) return finish(false);
                                // One clock reading serves both the time text and the key, so the
                                // two cannot fall into different seconds.
                                const platform::DateTime now = platform::DateTime::Now();
                                const std::string ct = DateTimeHelper::GetDateTimeString(now);
                                std::optional<Json> log = change->makeLog(current, ct);
                                // Refused before a key is drawn, so a malformed node uses up none.
                                if (!log) return finish(false);
                                const std::string key =
                                    NextLogKey(change->lane, DateTimeHelper::GetSimpleStampString(now),
                                               LogKeyNamed(current));
                                platform::Table node = change->makeCurrent(key, ct);
                                // The log entry goes first. If it fails, the current node is
                                // unchanged; if the write after it fails, the entry stays in the
                                // log while the current node still names the one before.
                                Db().SetRawJson(
                                    "/" + change->lane + "/logs/" + key, log->dump(),
                                    [change, finish, node](const Outcome& logged) {
                                        OnMain([change, finish, node, logged] {
                                            Guard(
                                                change->name,
                                                [&] {
                                                    if (!logged.Ok()) return finish(false);
                                                    platform::Table update;
                                                    // The path is the key of the update, so the current
                                                    // node is replaced as a whole while the logs beside
                                                    // it stay.
                                                    update.Set(change->currentPath, platform::Value(node));
                                                    Db().UpdateChildren(
                                                        "/", update, [finish](const Outcome& saved) {
                                                            OnMain([finish, saved] { finish(saved.Ok()); });
                                                        });
                                                },
                                                [&] { finish(false); });
                                        });
                                    });
                            },
                            [&] { finish(false); });
                    });
                });
            },
            [&] { finish(false); });
    });
}

// ---- the balance: one node transaction per change ----
//
// The change is applied to the stored balance inside a transaction on /chip/{uid}/current, so two
// devices (or a shop grant during crediting) never write over each other's change: the backend
// retries the update on the balance stored now. The committed current node carries its whole log
// entry (c1 = the balance it replaced, ca, chips = cs, buy, ct, sts), so the balance and the entry
// describing it are stored in one write or not at all. After the commit one multi-path update copies
// the entry to /chip/{uid}/logs/{key}, together with the entry of the change before it (read from the
// node the transaction replaced), so a copy lost with a connection is made again by the next change.
// No entry under logs is ever written before its balance is stored.

struct ChipChange {
    std::string uid;
    int64_t addonChips = 0;
    std::optional<std::string> logId;
    bool onlyIfAbsent = false;  // the first-sign-in bonus: create the balance, never change one
    platform::DateTime now;
    // Written by the update function on the worker; read after its completion there.
    std::optional<Json> replaced;  // the node the committing attempt replaced
    int64_t before = 0;
};

// The key of an entry at `stamp` after the entry `last` (the one the stored node names).
std::string KeyAfter(const std::string& stamp, const std::string& last) {
    auto n = NumberInSecond(last, stamp);
    return n ? stamp + "_" + std::to_string(*n + 1) : stamp;
}

// The log entry that a committed current node carries; none for a node of another form.
std::optional<Json> EntryOf(const Json& current) {
    if (!current.is_object()) return std::nullopt;
    // These five are needed to rebuild an entry and name its key; buy and sts are copied when
    // present.
    for (const char* key : {"chips", "c1", "ca", "ct", "log"})
        if (!current.contains(key)) return std::nullopt;
    if (!current["log"].is_string()) return std::nullopt;
    Json entry = Json::object();
    entry["c1"] = current["c1"];
    entry["ca"] = current["ca"];
    // The node's chips is the entry's cs, the balance after the change. For 500 plus 200 the node
    // holds chips 700, c1 500 and ca 200, and the entry c1 500, ca 200 and cs 700.
    entry["cs"] = current["chips"];
    if (current.contains("buy")) entry["buy"] = current["buy"];
    entry["ct"] = current["ct"];
    if (current.contains("sts")) entry["sts"] = current["sts"];
    return entry;
}

// Runs one transaction on the current node, then one update that copies log entries. The callback
// gets ok, committed and the balance. A refused bonus gives ok without committed, together with
// the stored balance; a failed change gives false, false and 0.
void RunChipChange(std::shared_ptr<ChipChange> change, Helper::OptionalLongAction finishAction) {
    InTurn("chip/" + change->uid, [change, finishAction](std::function<void()> next) {
        auto finish = [next, finishAction](bool ok, bool committed, int64_t balance) {
            next();
            Helper::CallNextAction(finishAction, ok, committed, balance);
        };
        Guard(
            "SaveUserChips",
            [&] {
                // Read once, before the transaction, so a repeated attempt carries the same time
                // text and stamp.
                change->now = platform::DateTime::Now();
                const std::string path = "/chip/" + change->uid + "/current";
                // May run several times, each time on the value stored then. It must therefore
                // work from its argument alone and overwrite what an earlier attempt left in the
                // change. It runs on the worker, so it touches no scene object.
                auto update = [change](const Snapshot& current) -> platform::cloud::TransactionResult {
                    if (current.Exists() && !current.Value().AsTable())
                        throw std::runtime_error("the stored balance is not a record");
                    // Decided inside the transaction: when two devices sign in for the first time
                    // together, the one that comes second finds the node and backs out.
                    if (change->onlyIfAbsent && current.Exists())
                        return platform::cloud::TransactionResult::Abort();
                    // Stays 0 when no balance is stored, so a first change starts from nothing.
                    int64_t before = 0;
                    if (ReadStoredLong(current.Child("chips"), before) == Stored::Malformed)
                        throw std::runtime_error("the stored balance is not a number");
                    int64_t after = 0;
                    // A signed overflow would be undefined, so the sum is checked: the largest
                    // 64-bit value plus 1 throws and the stored balance stays as it was.
                    if (__builtin_add_overflow(before, change->addonChips, &after))
                        throw std::overflow_error("the balance leaves 64 bits");
                    const std::string ct = DateTimeHelper::GetDateTimeString(change->now);
                    const std::string key =
                        KeyAfter(DateTimeHelper::GetSimpleStampString(change->now), LogKeyNamed(current));
                    Json node = Json::object();
                    node["chips"] = after;
                    node["ca"] = change->addonChips;
                    node["ct"] = ct;
                    // The node names its own entry, and the next change derives its key and the
                    // repeated copy from this name.
                    node["log"] = key;
                    node["c1"] = before;
                    if (change->logId) node["buy"] = *change->logId;
                    node["sts"] = ServerTimestamp();
                    // Overwritten by each attempt, so after the commit it holds the node that was
                    // really replaced. It is empty for a first balance.
                    change->replaced =
                        current.Exists() ? std::optional<Json>(Json::parse(current.RawJson())) : std::nullopt;
                    change->before = before;
                    return platform::cloud::TransactionResult::Success(platform::ValueFromJson(node));
                };
                Db().RunTransaction(
                    path, update, [change, finish](const Outcome& o, bool committed, const Snapshot& value) {
                        // Here value is what the database holds after a failed or refused change.
                        // A refusal still reports that balance, and a malformed one turns the
                        // answer into a failure.
                        if (!o.Ok() || !committed) {
                            int64_t stored = 0;
                            const bool ok =
                                o.Ok() && ReadStoredLong(value.Child("chips"), stored) != Stored::Malformed;
                            OnMain([finish, ok, stored] { finish(ok, false, stored); });
                            return;
                        }
                        const Json stored = Json::parse(value.RawJson());
                        const std::optional<Json> entry = EntryOf(stored);
                        const int64_t balance = stored.value("chips", int64_t{0});
                        // The balance is stored by now, so the answer is success even though no
                        // entry can be copied.
                        if (!entry) {
                            OnMain([finish, balance] { finish(true, true, balance); });
                            return;
                        }
                        Json copies = Json::object();
                        // Copies the entry of the change before once more. If its own copy did
                        // arrive, the same content lands on the same key and nothing changes.
                        if (change->replaced) {
                            if (auto previous = EntryOf(*change->replaced))
                                copies["logs/" + (*change->replaced)["log"].get<std::string>()] = *previous;
                        }
                        // The keys are paths relative to the user's chip node, so the update adds
                        // these entries and leaves the other logs and the current node alone.
                        copies["logs/" + stored["log"].get<std::string>()] = *entry;
                        OnMain([change, finish, balance, copies = copies.dump()] {
                            // The balance is stored already: a copy that fails is made by the next change,
                            // and the change itself stands.
                            Guard(
                                "SaveUserChips",
                                [&] {
                                    Db().UpdateChildrenRawJson(
                                        "/chip/" + change->uid, copies, [finish, balance](const Outcome&) {
                                            OnMain([finish, balance] { finish(true, true, balance); });
                                        });
                                },
                                [&] { finish(true, true, balance); });
                        });
                    });
            },
            [&] { finish(false, false, 0); });
    });
}

// A read whose snapshot goes to the main thread, or a failure at once.
void Read(const char* name, const std::string& path, VORN_RealtimeDbController::SnapshotAction done) {
    // Both the answer and a failure to start go through OnMain, so a callback can rely on the main
    // thread in either case.
    Guard(
        name,
        [&] {
            Db().GetValue(path, [done](const Outcome& o, const Snapshot& s) {
                OnMain([done, o, s] { done(o.Ok(), s); });
            });
        },
        [&] { OnMain([done] { done(false, Snapshot()); }); });
}

// The outcome of a write, on the main thread.
Helper::BoolAction ReportOnMain(Helper::BoolAction finishAction) {
    return
        [finishAction](bool ok) { OnMain([finishAction, ok] { Helper::CallNextAction(finishAction, ok); }); };
}

std::function<void(const Outcome&)> Answer(Helper::BoolAction finishAction) {
    return [report = ReportOnMain(std::move(finishAction))](const Outcome& o) { report(o.Ok()); };
}

// The snapshot callback, skipped when missing; whatever it throws is dropped.
VORN_RealtimeDbController::SnapshotAction Quietly(VORN_RealtimeDbController::SnapshotAction action) {
    return [action = std::move(action)](bool ok, const Snapshot& s) {
        if (!action) return;
        try {
            action(ok, s);
        } catch (...) {
        }
    };
}

void RequireRoundKey(const std::string& playerId, const std::string& roundKey) {
    RequireSafeId(playerId);
    RequireSafeId(roundKey);
}

}  // namespace

VORN_RealtimeDbController* VORN_RealtimeDbController::Instance() {
    return platform::CurrentInstance<VORN_RealtimeDbController>();
}

void VORN_RealtimeDbController::Awake() {
    player().Registry().SetInstance<VORN_RealtimeDbController>(this);
}

void VORN_RealtimeDbController::Start() {
    // With the disk cache off, a copy kept by an earlier run cannot answer a read of a balance or
    // a log.
    if (auto* client = VORN_CloudConnection::CurrentClient()) client->database().SetPersistenceEnabled(false);
}

void VORN_RealtimeDbController::OnDestroy() {
    player().Registry().ClearInstance<VORN_RealtimeDbController>(this);
}

bool VORN_RealtimeDbController::IsDbTaskSuccess(const Outcome& outcome) {
    return outcome.Ok();
}

// ---- the user record ----

namespace {

// The user record's load, as LoadUser describes it. Nothing but the Player bounds it: a user record
// destroyed meanwhile ends it as a failure reported without a user.
MainTask<> LoadUserTask(platform::Weak<VORN_User> weak, Helper::UserFinishAction onFirstTimeLoginAction,
                        Helper::UserBoolAction finishAction) {
    bool loaded = false;
    try {
        VORN_User* user = weak.get();
        if (!user) throw std::invalid_argument("no user");
        // Checked before the path is built; a bad id ends in the catch below and is reported like
        // a failed read.
        RequireSafeId(user->UserId);
        const std::string path = "/users/" + user->UserId;

        MainRequest<Outcome, Snapshot> read{[path](auto done) { Db().GetValue(path, std::move(done)); }};
        const auto [outcome, stored] = co_await read;
        // Fetched again after each wait, because the user object may have been destroyed while the
        // request ran and the earlier pointer would dangle.
        user = weak.get();
        // A failed read, or a stored value that is no record, is not taken for a first sign-in.
        const bool readable = user && outcome.Ok() && (!stored.Exists() || stored.Value().AsTable());
        if (readable && stored.Exists()) {
            user->FromJson(stored.RawJson());
            user->IsLoaded = true;
            loaded = true;
        } else if (readable) {
            // The account's first sign-in.
            user->MemberId = user->IsGuest() ? VORN_MemberManager::GetMemberIdFromGuestId(user->UserId)
                                             : VORN_MemberManager::GenerateMemberId();
            // An email account takes its address from the shell's current login; without a shell
            // both fields become empty.
            if (user->AccountType == AUTH_ACCOUNT_TYPE::EMAIL) {
                const GameManager* shell = GameManager::Instance();
                user->SnsUid = shell ? shell->CurrentLoginEmail : std::string();
                user->Email = user->SnsUid;
            }
            if (onFirstTimeLoginAction) {
                // It hands on through its continuation, at once or later and from any thread; only
                // the first call counts.
                MainRequest<> firstTime{
                    [&onFirstTimeLoginAction, weak](auto next) { onFirstTimeLoginAction(weak.get(), next); }};
                // Waits until the action hands on. The avatar is chosen and the record written
                // afterwards, so what the action sets on the user is taken into account.
                co_await firstTime;
                user = weak.get();
            }
            if (user) {
                // The first match wins: a linked account's photo, then an uploaded photo, then a
                // random built-in avatar. A linked account therefore shows its own photo even when
                // PhotoUri is set.
                if (user->AccountType == AUTH_ACCOUNT_TYPE::FACEBOOK ||
                    user->AccountType == AUTH_ACCOUNT_TYPE::GOOGLE)
                    user->PhotoIndex = VORN_RealtimeDbController::AVATAR_SNS_INDEX;
                else if (!user->PhotoUri.empty())
                    user->PhotoIndex = VORN_RealtimeDbController::AVATAR_UPLOADED_INDEX;
                else if (const VORN_MemberManager* members = VORN_MemberManager::Instance())
                    user->PhotoIndex = members->RandomAvatarIndex();
                else
                    user->PhotoIndex = 1;  // the first built-in avatar other than the default
                // The record must be stored before the account counts as set up: a refused write
                // fails the sign-in, and the next one runs the first sign-in again.
                const std::string json = user->ToJson();
                MainRequest<Outcome> write{
                    [path, json](auto done) { Db().SetRawJson(path, json, std::move(done)); }};
                const Outcome written = co_await write;
                user = weak.get();
                // The user is marked loaded after the write is confirmed, so neither a refused
                // write nor a vanished user counts as a sign-in.
                if (user && written.Ok()) {
                    user->IsLoaded = true;
                    loaded = true;
                }
            }
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadUser");
    } catch (...) {
        VORN_FormatHelper::LogException("LoadUser");
    }
    // The paths through the task meet here, so the caller is told once. The handle is read again
    // and gives null for a destroyed user.
    Helper::CallNextAction(finishAction, weak.get(), loaded);
}

}  // namespace

void VORN_RealtimeDbController::LoadUser(VORN_User* user, UserFinishAction onFirstTimeLoginAction,
                                         UserBoolAction finishAction) {
    try {
        // The action for the end is copied, not moved, because the catch below still needs it when
        // the task cannot be started.
        LoadUserTask(platform::Weak<VORN_User>(user), std::move(onFirstTimeLoginAction), finishAction)
            .Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadUser");
        Helper::CallNextAction(finishAction, user, false);
    }
}

// Removes just the record under users; the user's data under the other roots is RemoveUserData's
// work. The answer carries the user read from the weak handle, which may be null by then.
void VORN_RealtimeDbController::DeleteUser(VORN_User* user, UserBoolAction finishAction) {
    platform::Weak<VORN_User> weak(user);
    auto report = [weak, finishAction](bool ok) {
        OnMain([weak, finishAction, ok] { Helper::CallNextAction(finishAction, weak.get(), ok); });
    };
    Guard(
        "DeleteUser",
        [&] {
            if (!user) throw std::invalid_argument("no user");
            RequireSafeId(user->UserId);
            Db().RemoveValue("/users/" + user->UserId, [report](const Outcome& o) { report(o.Ok()); });
        },
        [&] { report(false); });
}

namespace {

// Removes one root at a time and stops at the first failure. Roots removed by then stay removed,
// and a later call starts again from the first one.
MainTask<> RemoveUserDataTask(std::string uid, Helper::BoolAction finishAction) {
    bool removed = false;
    try {
        RequireSafeId(uid);
        // Assumed true once the id has passed; a failed root or an exception takes it back.
        removed = true;
        for (const char* root : VORN_RealtimeDbController::USER_DATA_ROOTS) {
            const std::string path = std::string("/") + root + "/" + uid;
            MainRequest<Outcome> remove{[path](auto done) { Db().RemoveValue(path, std::move(done)); }};
            const Outcome outcome = co_await remove;
            if (!outcome.Ok()) {
                removed = false;
                break;
            }
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RemoveUserData");
        removed = false;
    }
    Helper::CallNextAction(finishAction, removed);
}

}  // namespace

void VORN_RealtimeDbController::RemoveUserData(const std::string& uid, BoolAction finishAction) {
    try {
        RemoveUserDataTask(uid, finishAction).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RemoveUserData");
        Helper::CallNextAction(finishAction, false);
    }
}

// The text replaces the whole user record, so it has to hold each field that is to be kept. It is
// passed on without being parsed here.
void VORN_RealtimeDbController::SaveUser(const std::string& uid, const std::string& json,
                                         BoolAction finishAction) {
    Guard(
        "SaveUser",
        [&] {
            RequireSafeId(uid);
            Db().SetRawJson("/users/" + uid, json, Answer(finishAction));
        },
        [&] { ReportOnMain(finishAction)(false); });
}

// ---- balance and VIP ----

void VORN_RealtimeDbController::LoadUserChips(const std::string& uid, OptionalLongAction finishAction) {
    auto fail = [finishAction] {
        OnMain([finishAction] { Helper::CallNextAction(finishAction, false, false, int64_t{0}); });
    };
    Guard(
        "LoadUserChips",
        [&] {
            RequireSafeId(uid);
            Read("LoadUserChips", "/chip/" + uid + "/current/chips",
                 [finishAction](bool ok, const Snapshot& s) {
                     int64_t value = 0;
                     // A failed read is treated like a malformed value. That leaves three answers:
                     // (true, true, value), (true, false, 0) when no balance is stored, and
                     // (false, false, 0).
                     Stored stored = ok ? ReadStoredLong(s, value) : Stored::Malformed;
                     if (stored == Stored::Malformed)
                         Helper::CallNextAction(finishAction, false, false, int64_t{0});
                     else
                         Helper::CallNextAction(finishAction, true, stored == Stored::Value, value);
                 });
        },
        fail);
}

void VORN_RealtimeDbController::LoadUserChips(VORN_User* user, BoolAction finishAction) {
    platform::Weak<VORN_User> weak(user);
    Guard(
        "LoadUserChips",
        [&] {
            if (!user) throw std::invalid_argument("no user");
            LoadUserChips(user->UserId, [weak, finishAction](bool ok, bool found, int64_t value) {
                // A user with no stored balance keeps the chips in memory, and the answer is still
                // success. The handle may be empty by now, in which case the value is dropped.
                if (ok && found) {
                    if (VORN_User* u = weak.get()) u->SetChips(value);
                }
                Helper::CallNextAction(finishAction, ok);
            });
        },
        [&] { ReportOnMain(finishAction)(false); });
}

void VORN_RealtimeDbController::LoadUserVipEndTime(const std::string& uid,
                                                   OptionalDateTimeAction finishAction) {
    auto fail = [finishAction] {
        OnMain([finishAction] { Helper::CallNextAction(finishAction, false, false, platform::DateTime()); });
    };
    Guard(
        "LoadUserVipEndTime",
        [&] {
            RequireSafeId(uid);
            Read("LoadUserVipEndTime", "/vip/" + uid + "/current/ets",
                 [finishAction](bool ok, const Snapshot& s) {
                     platform::DateTime end;
                     // The same three answers as for the chips, with the empty date-time in place
                     // of 0.
                     Stored stored = ok ? ReadStoredEnd(s, end) : Stored::Malformed;
                     if (stored == Stored::Malformed)
                         Helper::CallNextAction(finishAction, false, false, platform::DateTime());
                     else
                         Helper::CallNextAction(finishAction, true, stored == Stored::Value, end);
                 });
        },
        fail);
}

void VORN_RealtimeDbController::LoadUserVipEndTime(VORN_User* user, BoolAction finishAction) {
    platform::Weak<VORN_User> weak(user);
    Guard(
        "LoadUserVipEndTime",
        [&] {
            if (!user) throw std::invalid_argument("no user");
            LoadUserVipEndTime(user->UserId,
                               [weak, finishAction](bool ok, bool found, const platform::DateTime& end) {
                                   // Without a stored end time the user's own value stays and the
                                   // call still succeeds.
                                   if (ok && found) {
                                       if (VORN_User* u = weak.get()) u->SetVipEndTime(end);
                                   }
                                   Helper::CallNextAction(finishAction, ok);
                               });
        },
        [&] { ReportOnMain(finishAction)(false); });
}

void VORN_RealtimeDbController::SaveUserChips(const std::string& uid, int64_t addonChips,
                                              int64_t currentAmount, const std::optional<std::string>& logId,
                                              BoolAction finishAction, OptionalLongAction storedAction) {
    (void)currentAmount;  // the stored balance takes the change, not the client's sum
    Guard(
        "SaveUserChips",
        [&] {
            RequireSafeId(uid);
            auto change = std::make_shared<ChipChange>();
            change->uid = uid;
            change->addonChips = addonChips;
            change->logId = logId;
            // A plain change counts as done when it was committed, whether or not its log copy
            // arrived. The first callback learns that alone; the second also gets the stored
            // balance, which may differ from what the client worked out.
            RunChipChange(change, [finishAction, storedAction](bool ok, bool committed, int64_t balance) {
                Helper::CallNextAction(finishAction, ok && committed);
                Helper::CallNextAction(storedAction, ok && committed, committed, balance);
            });
        },
        [&] {
            ReportOnMain(finishAction)(false);
            OnMain([storedAction] { Helper::CallNextAction(storedAction, false, false, int64_t{0}); });
        });
}

// Creates the balance with this amount, or leaves an existing one alone. For an existing balance
// the callback gets true, false and the stored amount, so the caller can tell a bonus given now
// from one given before.
void VORN_RealtimeDbController::SaveUserChipsIfAbsent(const std::string& uid, int64_t chips,
                                                      OptionalLongAction finishAction) {
    Guard(
        "SaveUserChipsIfAbsent",
        [&] {
            RequireSafeId(uid);
            auto change = std::make_shared<ChipChange>();
            change->uid = uid;
            change->addonChips = chips;
            change->onlyIfAbsent = true;
            RunChipChange(change, finishAction);
        },
        [&] { OnMain([finishAction] { Helper::CallNextAction(finishAction, false, false, int64_t{0}); }); });
}

// The end time is stored as given: the hours are written down beside it and not added here, so the
// caller must have worked them in. The change runs through RunLoggedChange in the user's vip lane.
void VORN_RealtimeDbController::SaveUserVipHours(const std::string& uid, int32_t addonHours,
                                                 const platform::DateTime& endTime,
                                                 const std::optional<std::string>& logId,
                                                 BoolAction finishAction) {
    Guard(
        "SaveUserVipHours",
        [&] {
            RequireSafeId(uid);
            auto change = std::make_shared<LoggedChange>();
            change->name = "SaveUserVipHours";
            change->lane = "vip/" + uid;
            change->currentPath = change->lane + "/current";
            // Made once, so the log entry and the current node carry the same text.
            const std::string ts = DateTimeHelper::GetDateTimeString(endTime);
            change->makeLog = [addonHours, ts, logId](const Snapshot& current,
                                                      const std::string& now) -> std::optional<Json> {
                platform::DateTime before;
                // A malformed stored end stops the change before anything is written. An absent
                // one is allowed and logs the empty date-time as the time before.
                if (ReadStoredEnd(current.Child("ets"), before) == Stored::Malformed) return std::nullopt;
                Json log = Json::object();
                log["t1"] = DateTimeHelper::GetDateTimeString(before);
                log["ta"] = addonHours;
                log["ts"] = ts;
                log["buy"] = OptionalText(logId);
                log["ct"] = now;
                log["sts"] = ServerTimestamp();
                return log;
            };
            const int64_t ets = DateTimeHelper::GetEpochTimestamp(endTime);
            // The number under ets is what LoadUserVipEndTime and the next change read back; et
            // holds the same moment as text.
            change->makeCurrent = [addonHours, ts, ets](const std::string& key, const std::string& now) {
                return platform::Table{
                    {"ets", ets}, {"et", ts}, {"ta", addonHours}, {"ct", now}, {"log", key}};
            };
            RunLoggedChange(change, finishAction);
        },
        [&] { ReportOnMain(finishAction)(false); });
}

// ---- missions and purchases ----

void VORN_RealtimeDbController::SaveUserMissions(const std::string& uid, const platform::Table& missionStatus,
                                                 BoolAction finishAction) {
    Guard(
        "SaveUserMissions",
        [&] {
            RequireSafeId(uid);
            platform::Table node;
            // Set first, and the caller's own ct is skipped below. A status that was loaded from
            // the database earlier would otherwise bring its old time back over the new one.
            node.Set("ct", DateTimeHelper::GetDateTimeString(platform::DateTime::Now()));
            for (const auto& entry : missionStatus) {
                // AsString gives null for a key that is no text; such a key cannot be ct and is
                // copied.
                const std::string* key = entry.key.AsString();
                if (key && *key == "ct") continue;
                node.Set(entry.key, entry.value);
            }
            platform::Table update;
            // Replaces the user's whole mission node, so a mission missing from the given table
            // disappears from the database.
            update.Set("mission/" + uid, platform::Value(std::move(node)));
            Db().UpdateChildren("/", update, Answer(finishAction));
        },
        [&] { ReportOnMain(finishAction)(false); });
}

void VORN_RealtimeDbController::LoadUserMissions(VORN_User* user, BoolStringAction finishAction) {
    auto fail = [finishAction] {
        OnMain([finishAction] { Helper::CallNextAction(finishAction, false, std::string()); });
    };
    Guard(
        "LoadUserMissions",
        [&] {
            if (!user) throw std::invalid_argument("no user");
            RequireSafeId(user->UserId);
            Read("LoadUserMissions", "/mission/" + user->UserId, [finishAction](bool ok, const Snapshot& s) {
                // No stored missions is a success with empty text; a stored value that is no table
                // is a failure. The caller can thus tell a new user from an unreadable record.
                if (!ok || (s.Exists() && !s.Value().AsTable()))
                    Helper::CallNextAction(finishAction, false, std::string());
                else
                    Helper::CallNextAction(finishAction, true, s.Exists() ? s.RawJson() : std::string());
            });
        },
        fail);
}

void VORN_RealtimeDbController::SaveBuyLog(const std::string& uid, const std::string& prodCode,
                                           int64_t addonChips, int32_t addonHours,
                                           const std::string& globalTrxId,
                                           const std::string& googleDetailJson,
                                           const std::string& appleDetailJson,
                                           BoolStringAction finishAction) {
    auto report = [finishAction](bool ok, const std::string& key) {
        OnMain(
            [finishAction, ok, key] { Helper::CallNextAction(finishAction, ok, ok ? key : std::string()); });
    };
    Guard(
        "SaveBuyLog",
        [&] {
            RequireSafeId(uid);
            const platform::DateTime now = platform::DateTime::Now();
            // Purchases have no current node that names the last key, so the stored key is empty
            // and just the remembered one counts. Two purchases in the same second get S and S_1.
            const std::string key = NextLogKey("buy/" + uid, DateTimeHelper::GetSimpleStampString(now), {});
            Json log = Json::object();
            log["pc"] = prodCode;
            log["ac"] = addonChips;
            log["ah"] = addonHours;
            log["tx"] = globalTrxId;
            // The receipts are stored as plain text in any case; the parsed forms added below are
            // extra.
            log["g"] = googleDetailJson;
            log["a"] = appleDetailJson;
            for (const auto& [child, text] :
                 {std::pair{"gg", &googleDetailJson}, std::pair{"aa", &appleDetailJson}}) {
                // Parses without exceptions: text that is no JSON comes back discarded, which is
                // normal for the store that was not used.
                Json detail = Json::parse(*text, nullptr, false);
                // A key the database does not take could make it refuse the whole update and with
                // it the purchase. Leaving out the parsed copy loses nothing, as the text is
                // already in the entry.
                if (!detail.is_discarded() && detail.is_object() && !detail.empty() && FitsDatabase(detail))
                    log[child] = std::move(detail);
            }
            log["ct"] = DateTimeHelper::GetDateTimeString(now);
            log["sts"] = ServerTimestamp();
            Json update = Json::object();
            // The full path is the key of the update, so this one entry is added and the user's
            // other purchases stay.
            update["buy/" + uid + "/" + key] = std::move(log);
            Db().UpdateChildrenRawJson("/", update.dump(),
                                       [report, key](const Outcome& o) { report(o.Ok(), key); });
        },
        [&] { report(false, {}); });
}

// ---- game logs ----

std::string VORN_RealtimeDbController::RoundKey(const std::string& gameId, int32_t gameRound) {
    // Rounds count from 1. The empty result is the sign of a refusal, and SaveGameLog tests for
    // it.
    if (!VORN_SafeId::IsSafeId(gameId) || gameRound <= 0) return {};
    std::string key = gameId + "_" + std::to_string(gameRound);
    // Checked again after joining, since a game id that passes alone does not settle it for the
    // longer key.
    return VORN_SafeId::IsSafeId(key) ? key : std::string();
}

void VORN_RealtimeDbController::LoadGameLogs(const std::string& uid, SnapshotAction finishAction) {
    auto done = Quietly(std::move(finishAction));
    Guard(
        "LoadGameLogs",
        [&] {
            RequireSafeId(uid);
            Read("LoadGameLogs", "/gamelog/" + uid, done);
        },
        [&] { OnMain([done] { done(false, Snapshot()); }); });
}

void VORN_RealtimeDbController::LoadGameLogCredit(const std::string& playerId, const std::string& roundKey,
                                                  SnapshotAction finishAction) {
    auto done = Quietly(std::move(finishAction));
    Guard(
        "LoadGameLogCredit",
        [&] {
            RequireRoundKey(playerId, roundKey);
            Read("LoadGameLogCredit", "/gamelog/" + playerId + "/" + roundKey + "/c", done);
        },
        [&] { OnMain([done] { done(false, Snapshot()); }); });
}

// Replaces whatever is stored under the round key, unlike CreateGameLogNode, which writes just
// where nothing is.
void VORN_RealtimeDbController::SaveGameLogRecord(const std::string& playerId, const std::string& roundKey,
                                                  const std::string& json, BoolAction finishAction) {
    Guard(
        "SaveGameLogRecord",
        [&] {
            RequireRoundKey(playerId, roundKey);
            Db().SetRawJson("/gamelog/" + playerId + "/" + roundKey, json, Answer(finishAction));
        },
        [&] { ReportOnMain(finishAction)(false); });
}

// Writes the child c alone. On a stored record that marks it as credited; where no record exists
// it leaves a node with nothing but c, which ReadTombstone takes as covering the whole round.
void VORN_RealtimeDbController::MarkGameLogCredited(const std::string& playerId, const std::string& roundKey,
                                                    BoolAction finishAction) {
    Guard(
        "MarkGameLogCredited",
        [&] {
            RequireRoundKey(playerId, roundKey);
            Db().SetValue("/gamelog/" + playerId + "/" + roundKey + "/c", platform::Value("1"),
                          Answer(finishAction));
        },
        [&] { ReportOnMain(finishAction)(false); });
}

void VORN_RealtimeDbController::RemoveGameLog(const std::string& playerId, const std::string& roundKey,
                                              BoolAction finishAction) {
    Guard(
        "RemoveGameLog",
        [&] {
            RequireRoundKey(playerId, roundKey);
            Db().RemoveValue("/gamelog/" + playerId + "/" + roundKey, Answer(finishAction));
        },
        [&] { ReportOnMain(finishAction)(false); });
}

// ---- game-log upload and crediting ----

namespace {

using LogPtr = VORN_RealtimeDbController::GameLogPtr;

// Tries for one record. For round R and writer w the keys are R-w, Rx2-w, Rx3-w and Rx4-w, after
// which the upload fails.
constexpr int MAX_KEY_ATTEMPTS = 4;
constexpr size_t MAX_PATHS_PER_UPDATE = 500;  // the database takes at most 1000 paths per update

// Plain ASCII, whatever the locale. Keeping "-" and "_" out of game ids matters because record
// keys are split at those characters.
bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What the tombstone of a round key says: every result of it credited, or those of these check values.
struct Tombstone {
    bool all = false;
    std::set<std::string> md5s;
    bool Covers(const std::string& md5) const { return all || md5s.count(md5) > 0; }
};

// A tombstone node: "c" reads "1"; "m" (when present) holds the credited check values as keys.
std::optional<Tombstone> ReadTombstone(const Snapshot& node) {
    // Takes the mark as text or as a number. A node without m covers the round as a whole; with m
    // it covers the listed check values, and another result under the same round key can still be
    // credited.
    const Snapshot c = node.Child("c");
    if (!c.Exists()) return std::nullopt;
    platform::Value v = c.Value();
    const std::string* text = v.AsString();
    const auto number = v.AsInt64();
    if (!((text && *text == "1") || (number && *number == 1))) return std::nullopt;
    if (node.Child("d").Exists()) return std::nullopt;  // a whole record, not a tombstone
    Tombstone t;
    const Snapshot m = node.Child("m");
    if (!m.Exists()) {
        t.all = true;
        return t;
    }
    // The check values are the keys of the children; what is stored under them does not matter.
    for (const Snapshot& s : m.Children()) t.md5s.insert(s.Key());
    return t;
}

// The stamp a round key begins with (its digits before the first "_"), the empty date-time for none.
platform::DateTime StampOfKey(const std::string& key) {
    const std::string digits = VORN_FormatHelper::GetDigits(VORN_FormatHelper::SubstringBefore(key, "_"));
    // Other lengths are no stamp and give the empty date-time.
    if (digits.size() != 14) return {};
    return DateTimeHelper::DateTimeFromSimpleStampString(digits);
}

// "{roundKey}" or "{roundKey}x{n}" of a record key "...-{writer}": the round part checks the record.
bool RoundPartMatches(const std::string& part, const std::string& roundKey) {
    // For the round key R_3, the parts R_3 and R_3x2 match. R_31 fails because "x" must follow,
    // and R_3x fails because a digit must come after it.
    if (part == roundKey) return true;
    if (part.size() <= roundKey.size() + 1 || part.compare(0, roundKey.size(), roundKey) != 0 ||
        part[roundKey.size()] != 'x')
        return false;
    return std::all_of(part.begin() + static_cast<std::ptrdiff_t>(roundKey.size()) + 1, part.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The checks a record read from the database must pass before it may be credited to uid.
bool PassesChecks(const VORN_GamePlayerLog& log, const std::string& uid, const std::string& roundPart,
                  const platform::DateTime& now) {
    // The check value ties the record's numbers together, and the player must be the user being
    // credited, so a record that landed in the wrong log is refused.
    if (!log.IsValid() || log.PlayerId != uid) return false;
    if (!std::all_of(log.GameId.begin(), log.GameId.end(), IsAlnum) || log.GameId.size() > 64) return false;
    // The key must agree with the record inside it; otherwise one result could be filed under the
    // name of another round.
    if (!RoundPartMatches(roundPart, log.RoundKey())) return false;
    // A loss is never more than the bet; a result is not logged in the future.
    if (log.BetChips < 0 || log.WonChips < -log.BetChips) return false;
    // One day of slack lets through results from a device whose clock or time zone is ahead of
    // this one.
    if (log.LogTime.IsEmpty() || log.LogTime > now.AddDays(1)) return false;
    return true;
}

// Calls work with the controller of that instance id when it still exists.
template <class F>
void WithController(uint64_t id, F work) {
    // A request keeps the id and not a pointer, as the controller may be destroyed before the
    // answer comes. Nothing happens when it is gone, so a caller that still owes an answer has to
    // notice that itself.
    platform::Player* p = platform::Player::Current();
    if (!p) return;
    for (auto* c : p->FindObjectsOfType<VORN_RealtimeDbController>(true))
        if (c->InstanceId() == id) {
            work(*c);
            return;
        }
}

// The upload chain of a list: one record at a time.
struct UploadRun {
    std::vector<LogPtr> logs;
    // Index of the record to send next.
    size_t next = 0;
    // Counts the records that were stored; the caller gets this number at the end.
    int32_t saved = 0;
    VORN_RealtimeDbController::CountAction finishAction;
};

}  // namespace

// The first attempt gives "{round}-{writer}" and the second "{round}x2-{writer}". The writer's id
// keeps the copies that several players store of one result apart.
std::string VORN_RealtimeDbController::GameLogKey(const std::string& roundKey, const std::string& writer,
                                                  int attempt) {
    if (roundKey.empty() || !VORN_SafeId::IsSafeId(writer)) return {};
    std::string key =
        attempt <= 1 ? roundKey + "-" + writer : roundKey + "x" + std::to_string(attempt) + "-" + writer;
    return VORN_SafeId::IsSafeId(key) ? key : std::string();
}

platform::Routine VORN_RealtimeDbController::UploadRoutine(std::shared_ptr<void> runHolder) {
    // The first upload waits for the end of the frame; from then on each answer starts the next
    // one.
    co_await platform::WaitForEndOfFrame{};
    auto run = std::static_pointer_cast<UploadRun>(runHolder);
    UploadNext(run);
}

void VORN_RealtimeDbController::UploadNext(std::shared_ptr<void> runHolder) {
    auto run = std::static_pointer_cast<UploadRun>(runHolder);
    if (run->next >= run->logs.size()) {
        Helper::CallNextAction(run->finishAction, run->saved);
        return;
    }
    // The index moves on before the request starts, so the answer can call UploadNext with the
    // same run and get the following record.
    LogPtr log = run->logs[run->next++];
    const uint64_t id = InstanceId();
    SaveGameLog(log, [id, run](bool ok) {
        // A failed record is not counted but does not end the chain: of three records with one
        // refused, the caller hears 2.
        if (ok) ++run->saved;
        WithController(id, [&](VORN_RealtimeDbController& c) { c.UploadNext(run); });
    });
}

void VORN_RealtimeDbController::SaveGameLog(const VORN_GameLogList& logs, CountAction finishAction) {
    auto run = std::make_shared<UploadRun>();
    // Takes the records out of the list, so the caller may change its list while the upload runs.
    run->logs.assign(logs.begin(), logs.end());
    run->finishAction = std::move(finishAction);
    RunOnMainThread(*this, [run](VORN_RealtimeDbController& c) {
        // An empty list is answered with 0 right away, without starting the coroutine.
        if (run->logs.empty()) {
            Helper::CallNextAction(run->finishAction, 0);
            return;
        }
        c.StartCoroutine(c.UploadRoutine(run));
    });
}

// Reads the node of the round key first and then takes one of three ways. A tombstone covering the
// result settles it with no write; a result already credited here gets its tombstone; anything
// else is stored as a new record.
void VORN_RealtimeDbController::SaveGameLog(const GameLogPtr& log, BoolAction finishAction) {
    auto fail = [finishAction] { OnMain([finishAction] { Helper::CallNextAction(finishAction, false); }); };
    Guard(
        "SaveGameLog",
        [&] {
            if (!log) throw std::invalid_argument("no record");
            VORN_User* user = VORN_User::CurrentUser();
            // The writer is the signed-in user, while the player may be someone else, so both ids
            // are checked.
            const std::string writer = user ? user->UserId : std::string();
            RequireSafeId(writer);
            RequireSafeId(log->PlayerId);
            if (!log->IsValid()) throw std::invalid_argument("record fails its check");
            if (!std::all_of(log->GameId.begin(), log->GameId.end(), IsAlnum))
                throw std::invalid_argument("not a game id");
            const std::string roundKey = RoundKey(log->GameId, log->GameRound);
            if (roundKey.empty()) throw std::invalid_argument("no round key");
            // Already in the database and not yet credited: there is nothing to write, and the
            // answer is false, so the record does not count as newly saved.
            if (log->IsDb && !log->Commited) {
                fail();
                return;
            }
            const std::string base = "/gamelog/" + log->PlayerId + "/";
            const uint64_t id = InstanceId();
            Db().GetValue(base + roundKey, [id, log, writer, roundKey, base, finishAction](
                                               const Outcome& o, const Snapshot& s) {
                OnMain([id, log, writer, roundKey, base, finishAction, o, s] {
                    auto report = [finishAction](bool ok) { Helper::CallNextAction(finishAction, ok); };
                    if (!IsDbTaskSuccess(o)) return report(false);
                    const std::string md5 = log->MakeMd5();
                    auto tomb = ReadTombstone(s);
                    // The result has been credited before, perhaps on another device. Setting both
                    // flags keeps it from being credited or uploaded again here.
                    if (tomb && tomb->Covers(md5)) {
                        log->IsDb = true;
                        log->Commited = true;
                        return report(true);
                    }
                    if (log->Commited) {
                        // Our own result, credited here: leave its tombstone for the other devices.
                        Json mark = Json::object();
                        mark["c"] = "1";
                        // The key is a path, so this adds one check value and leaves the others
                        // under m in place. A nested object would replace m and forget results
                        // credited earlier.
                        mark["m/" + md5] = 1;
                        // The outer Guard has returned by the time this runs, so a throw has to be
                        // caught here for the caller to get an answer.
                        try {
                            Db().UpdateChildrenRawJson(base + roundKey, mark.dump(),
                                                       [log, report](const Outcome& w) {
                                                           OnMain([log, report, ok = IsDbTaskSuccess(w)] {
                                                               // Set after the mark is stored; on a failure the
                                                               // record keeps its state and a later upload can try
                                                               // again.
                                                               if (ok) log->IsDb = true;
                                                               report(ok);
                                                           });
                                                       });
                        } catch (const std::exception& e) {
                            VORN_FormatHelper::LogException(e, "SaveGameLog");
                            report(false);
                        }
                        return;
                    }
                    bool found = false;
                    WithController(id, [&](VORN_RealtimeDbController& c) {
                        found = true;
                        c.CreateGameLogNode(log, writer, roundKey, 1, finishAction);
                    });
                    // With the controller gone nobody else would answer, so the failure is
                    // reported here.
                    if (!found) report(false);
                });
            });
        },
        fail);
}

// Stores the record under a key of its own and never over something else. When the key is taken it
// compares what is there and calls itself with the next attempt number.
void VORN_RealtimeDbController::CreateGameLogNode(const GameLogPtr& log, const std::string& writer,
                                                  const std::string& roundKey, int attempt,
                                                  BoolAction finishAction) {
    auto report = [finishAction](bool ok) { Helper::CallNextAction(finishAction, ok); };
    const std::string key = GameLogKey(roundKey, writer, attempt);
    if (key.empty() || attempt > MAX_KEY_ATTEMPTS) return report(false);
    const std::string path = "/gamelog/" + log->PlayerId + "/" + key;
    const std::string json = log->AsJsonString();
    // Empty text means the record could not be written as JSON, so nothing is sent.
    if (json.empty()) return report(false);
    const uint64_t id = InstanceId();
    try {
        // The callbacks capture by copy: the record, the keys and the callback stay alive until
        // the answer, and the controller is found again through its id.
        Db().SetRawJsonIfAbsent(path, json, [=](const Outcome& o) {
            OnMain([=] {
                if (IsDbTaskSuccess(o)) {
                    log->IsDb = true;
                    return report(true);
                }
                using platform::cloud::ErrorCode;
                // A refusal counts as well as "already exists", because database rules that forbid
                // overwriting may answer with it. The read below tells the two cases apart.
                if (o.code != ErrorCode::AlreadyExists && o.code != ErrorCode::PermissionDenied)
                    return report(false);
                // Something is stored there: the same record (an answer lost before) is done; another
                // record under the same key gets a fresh key; nothing stored means a plain refusal.
                try {
                    Db().GetValue(path, [=](const Outcome& r, const Snapshot& s) {
                        OnMain([=] {
                            if (!IsDbTaskSuccess(r) || !s.Exists()) return report(false);
                            auto stored = VORN_GamePlayerLog::FromJson(s.RawJson());
                            // Both tests are needed: the stored text must pass its own check value
                            // and also describe the same result as this record.
                            if (stored && stored->IsValid() && stored->IsSameLog(*log)) {
                                log->IsDb = true;
                                return report(true);
                            }
                            bool found = false;
                            WithController(id, [&](VORN_RealtimeDbController& c) {
                                found = true;
                                c.CreateGameLogNode(log, writer, roundKey, attempt + 1, finishAction);
                            });
                            if (!found) report(false);
                        });
                    });
                } catch (const std::exception& e) {
                    VORN_FormatHelper::LogException(e, "SaveGameLog");
                    report(false);
                }
            });
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SaveGameLog");
        report(false);
    }
}

// Reads the user's whole log node, lets CreditGameLogs decide and pay on the main thread, then
// sends the resulting writes. The callback gets the number of credited results and the records
// read, after the writes have been answered.
void VORN_RealtimeDbController::CommitDbGameLog(const VORN_GameLogList& logs, CreditAction finishAction) {
    auto report = [finishAction](int32_t count, const std::vector<LogPtr>& loaded) {
        if (!finishAction) return;
        try {
            finishAction(count, loaded);
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, "CommitDbGameLog-Action");
        }
    };
    auto fail = [report] { OnMain([report] { report(0, {}); }); };
    Guard(
        "CommitDbGameLog",
        [&] {
            VORN_User* user = VORN_User::CurrentUser();
            const std::string uid = user ? user->UserId : std::string();
            RequireSafeId(uid);
            // A copy of the list, because the request outlives this call and the reference may
            // not.
            auto local = std::make_shared<VORN_GameLogList>(logs);
            Db().GetValue("/gamelog/" + uid, [uid, local, report](const Outcome& o, const Snapshot& s) {
                OnMain([uid, local, report, o, s] {
                    VORN_User* now = VORN_User::CurrentUser();
                    // The user may have signed out or changed while the read ran, and the results
                    // must not be paid to whoever is signed in now.
                    if (!IsDbTaskSuccess(o) || !now || now->UserId != uid) return report(0, {});
                    std::vector<LogPtr> loaded;
                    std::vector<LogPtr> credited;
                    std::vector<std::pair<std::string, std::string>> writes;
                    int32_t count = 0;
                    try {
                        count = CreditGameLogs(uid, s, *local, loaded, credited, writes);
                    } catch (const std::exception& e) {
                        VORN_FormatHelper::LogException(e, "CommitDbGameLog");
                    }
                    // With nothing to write there is no answer to wait for.
                    if (writes.empty()) return report(count, loaded);
                    // The pass ends once its writes are answered: when one was refused or failed, the
                    // credited records lose IsDb, so that their marks are written again by the uploads
                    // (credited here is credited for good; only the mark for the other devices waits).
                    SendBatches("/gamelog/" + uid, writes,
                                [local, credited, loaded, count, report](bool allStored) {
                                    if (!allStored) {
                                        for (const auto& r : credited) {
                                            r->IsDb = false;
                                            // The local list may hold its own object for the same
                                            // result, so both are reset; otherwise the local one
                                            // would look stored and its mark would not be sent
                                            // again.
                                            if (auto l = local->FindLog(*r)) l->IsDb = false;
                                        }
                                    }
                                    report(count, loaded);
                                });
                });
            });
        },
        fail);
}

// Works in four steps: sort the nodes into tombstones, records and junk; choose what to credit;
// set the flags; build the writes and apply the sum. It waits for nothing in between, so no other
// main-thread work can slip in between the check that a result is unpaid and the mark that it is
// paid.
int32_t VORN_RealtimeDbController::CreditGameLogs(const std::string& uid, const Snapshot& node,
                                                  const VORN_GameLogList& local,
                                                  std::vector<GameLogPtr>& loaded,
                                                  std::vector<GameLogPtr>& credited,
                                                  std::vector<std::pair<std::string, std::string>>& writes) {
    const platform::DateTime now = platform::DateTime::Now();
    // The limits count from midnight, so a record does not pass the limit in the middle of a day.
    const platform::DateTime today = now.Date();
    const platform::DateTime creditLimit = today.AddDays(-VORN_GameLogList::CREDIT_DAYS);
    const platform::DateTime tombLimit = today.AddDays(-VORN_GameLogList::TOMBSTONE_DAYS);

    std::unordered_map<std::string, Tombstone> tombstones;  // by round key
    // These two count the records other writers put into this log, per writer and per round.
    std::unordered_map<std::string, size_t> perWriter;
    std::unordered_map<std::string, size_t> perRound;
    std::vector<std::string> removals;
    // One result with the keys of the nodes that hold it. Several players may have stored the same
    // result, and once it is settled those nodes go together.
    struct Found {
        LogPtr log;
        std::vector<std::string> keys;
    };
    std::unordered_map<std::string, Found> byIdentity;
    std::vector<std::string> order;  // identities in the order first read

    for (const Snapshot& child : node.Children()) {
        const std::string& key = child.Key();
        const std::string raw = child.RawJson();
        // Tested before parsing, so an oversized node costs no more than its length check.
        if (raw.size() > MAX_GAME_LOG_RECORD_BYTES) {
            removals.push_back(key);
            continue;
        }
        const size_t dash = key.find('-');
        if (dash == std::string::npos) {
            // A round key alone: its tombstone (or a record stored before keys named their writer).
            if (auto t = ReadTombstone(child)) {
                // A tombstone must outlast the time in which its result can still be credited. If
                // TOMBSTONE_DAYS were shorter than CREDIT_DAYS, a late copy could be paid again.
                if (StampOfKey(key) < tombLimit)
                    removals.push_back(key);
                else
                    tombstones[key] = std::move(*t);
                continue;
            }
        }
        const std::string roundPart = dash == std::string::npos ? key : key.substr(0, dash);
        const std::string writer = dash == std::string::npos ? std::string() : key.substr(key.rfind('-') + 1);
        auto parsed = VORN_GamePlayerLog::FromJson(raw);
        // What fails is removed and not just skipped, so it does not come back with each later
        // pass.
        if (!parsed || !PassesChecks(*parsed, uid, roundPart, now)) {
            removals.push_back(key);
            continue;
        }
        // The user's own records are not limited. The writer's limit is tested first, so a record
        // refused by it does not use up a place in its round.
        if (writer != uid) {
            // What one writer may put into another's log is bounded, per round and in all.
            if (++perWriter[writer] > MAX_GAME_LOG_PER_WRITER ||
                ++perRound[parsed->RoundKey()] > MAX_GAME_LOG_PER_ROUND) {
                removals.push_back(key);
                continue;
            }
        }
        auto log = std::make_shared<VORN_GamePlayerLog>(std::move(*parsed));
        log->IsDb = true;
        const std::string identity = log->IdentityKey();
        // Copies of one result share the identity, so the first makes the entry and the later ones
        // just add their key. Three players storing the same result still lead to one payment.
        auto [it, inserted] = byIdentity.try_emplace(identity, Found{log, {}});
        if (inserted) {
            order.push_back(identity);
            loaded.push_back(log);
        } else if (log->Commited) {
            // One copy marked as credited is enough to mark the result.
            it->second.log->Commited = true;
        }
        it->second.keys.push_back(key);
    }

    auto coveredByTombstone = [&](const VORN_GamePlayerLog& log) {
        auto t = tombstones.find(log.RoundKey());
        return t != tombstones.end() && t->second.Covers(log.MakeMd5());
    };

    // What to credit: each result once, unless the database, the local list or a tombstone shows it
    // credited already.
    std::vector<LogPtr> toCredit;
    // Identities already picked or paid from; the local list is checked against it so that a
    // result held in both places is credited once.
    std::unordered_set<std::string> chosen;
    std::vector<std::string> removeFound;                   // identities whose nodes go
    std::map<std::string, std::set<std::string>> newMarks;  // round key -> check values
    // Goes through the vector, since the hash map has no fixed order.
    for (const std::string& identity : order) {
        Found& f = byIdentity[identity];
        const bool marked = coveredByTombstone(*f.log);
        // A flag on the node or in the local list without a tombstone means that the mark is
        // missing, so one is written before the node goes. Otherwise the proof of payment would go
        // with it.
        if (marked || f.log->Commited || local.IsCommited(*f.log)) {
            // Credited before; its node goes, and the round keeps (or gets) its mark.
            if (!marked) newMarks[f.log->RoundKey()].insert(f.log->MakeMd5());
            f.log->Commited = true;
            removeFound.push_back(identity);
            continue;
        }
        if (f.log->LogTime < creditLimit) {
            removeFound.push_back(identity);  // too old to be credited safely
            continue;
        }
        toCredit.push_back(f.log);
        chosen.insert(identity);
    }
    // Second source: results held on this device that may never have reached the database. They
    // pass the same tests for player, check value, tombstone and age.
    for (const auto& mine : local) {
        if (mine->PlayerId != uid || mine->Commited || !mine->IsValid()) continue;
        // Another device credited this one. With both flags set it is neither paid nor uploaded
        // here.
        if (coveredByTombstone(*mine)) {
            mine->Commited = true;
            mine->IsDb = true;
            continue;
        }
        if (mine->LogTime < creditLimit) continue;
        const std::string identity = mine->IdentityKey();
        // The insert fails when the database copy was chosen above, which would otherwise pay the
        // same result twice.
        if (!chosen.insert(identity).second) continue;
        auto found = byIdentity.find(identity);
        // The database copy was found to be credited in the loop above, so the local one must not
        // be paid either.
        if (found != byIdentity.end() && found->second.log->Commited) continue;
        toCredit.push_back(mine);
    }

    // Credit.
    for (const auto& log : toCredit) {
        log->Commited = true;
        log->IsDb = true;
        // A record read from the database and the local list's object for it are separate, so the
        // flags are set on both.
        if (auto l = local.FindLog(*log)) {
            l->Commited = true;
            l->IsDb = true;
        }
        newMarks[log->RoundKey()].insert(log->MakeMd5());
        const std::string identity = log->IdentityKey();
        // A credited result needs just its tombstone from now on, so the nodes holding it are
        // removed.
        if (byIdentity.count(identity)) removeFound.push_back(identity);
    }

    // One batch of writes: the credited and junk nodes go, the credited rounds' tombstones are written
    // (first, so that a later batch that fails never leaves a credited round without its mark).
    std::vector<std::pair<std::string, std::string>> entries;  // key, JSON value
    // Keys that already have an entry. Tombstones are entered first, so for a record stored under
    // the bare round key the tombstone replaces it and the later removal of that key is dropped.
    std::unordered_set<std::string> touched;
    for (const auto& [roundKey, md5s] : newMarks) {
        Json tomb = Json::object();
        tomb["c"] = "1";
        auto old = tombstones.find(roundKey);
        // A tombstone that covers the whole round stays without a list; adding one would narrow it
        // to the values listed.
        if (old == tombstones.end() || !old->second.all) {
            // The entry replaces the stored node, so the old check values must be carried over:
            // old {a} and new {b} are written as {a, b}.
            std::set<std::string> all = md5s;
            if (old != tombstones.end()) all.insert(old->second.md5s.begin(), old->second.md5s.end());
            Json m = Json::object();
            for (const auto& x : all) m[x] = 1;
            tomb["m"] = std::move(m);
        }
        entries.emplace_back(roundKey, tomb.dump());
        touched.insert(roundKey);
    }
    auto remove = [&](const std::string& key) {
        // A null value deletes the node in the update. The insert test keeps a key from being
        // named twice in the batches.
        if (touched.insert(key).second) entries.emplace_back(key, "null");
    };
    for (const std::string& identity : removeFound)
        for (const std::string& key : byIdentity[identity].keys) remove(key);
    for (const std::string& key : removals) remove(key);
    writes = std::move(entries);
    credited = toCredit;

    // The chips are applied before the writes are sent. A mark that fails to arrive does not undo
    // the payment; the caller resets IsDb so that the mark is uploaded later.
    VORN_GameLogManager::ApplyCredit(VORN_GameLogManager::SumCredit(toCredit, now));
    return static_cast<int32_t>(toCredit.size());
}

// Sends the entries in order, split into updates of limited size, and calls done once after the
// last answer. The batches are separate writes, so some may be stored while others fail; done then
// gets false.
void VORN_RealtimeDbController::SendBatches(const std::string& path,
                                            const std::vector<std::pair<std::string, std::string>>& entries,
                                            std::function<void(bool allStored)> done) {
    struct Tally {
        size_t pending = 0;
        bool allStored = true;
        std::function<void(bool)> done;
    };
    auto tally = std::make_shared<Tally>();
    tally->done = std::move(done);
    // Written as text: a JSON object looks its keys up one by one, which for a large pass costs more
    // than the whole pass.
    std::vector<std::string> batches;
    std::string batch;
    size_t paths = 0;
    // Does nothing without open paths, so the last call is harmless when the entries filled the
    // batches exactly. With 1200 entries the batches hold 500, 500 and 200; with 1000 there are
    // two.
    auto close = [&] {
        if (paths == 0) return;
        batch += "}";
        batches.push_back(std::move(batch));
        // A moved-from string has no guaranteed content, so it is emptied before the next batch
        // begins.
        batch.clear();
        paths = 0;
    };
    for (const auto& [key, value] : entries) {
        batch += paths == 0 ? "{" : ",";
        // Dumping the key adds the quotes and escapes; the value is JSON text already and goes in
        // unchanged.
        batch += Json(key).dump();
        batch += ":";
        batch += value;
        if (++paths >= MAX_PATHS_PER_UPDATE) close();
    }
    close();
    // Set in full before the first send, so an early answer cannot bring the count to zero while
    // other batches are still to go.
    tally->pending = batches.size();
    // Without a batch no answer would ever call done, so it is called from here.
    if (batches.empty()) {
        OnMain([tally] { tally->done(true); });
        return;
    }
    for (auto& b : batches) {
        Db().UpdateChildrenRawJson(path, std::move(b), [tally](const Outcome& o) {
            // The tally is changed on the main thread alone, so it needs no lock although the
            // answers arrive on the worker.
            OnMain([tally, ok = IsDbTaskSuccess(o)] {
                if (!ok) tally->allStored = false;
                if (--tally->pending == 0) tally->done(tally->allStored);
            });
        });
    }
}
