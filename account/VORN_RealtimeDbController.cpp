#include "account/VORN_RealtimeDbController.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_MemberManager.h"
#include "account/VORN_SafeId.h"
#include "account/VORN_User.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/Loom.h"
#include "foundation/core/MainTask.h"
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
    uint64_t generation = 0;
    std::map<std::string, std::string> lastKeys;
};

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
        auto handed = std::make_shared<bool>(false);
        job([lane, generation, handed] {
            if (*handed) return;
            *handed = true;
            LogState& state = State();
            if (state.generation != generation) return;
            auto& lanes = state.lanes;
            auto it = lanes.find(lane);
            if (it == lanes.end() || it->second.empty()) return;
            it->second.pop_front();
            if (it->second.empty()) {
                lanes.erase(it);
                return;
            }
            auto nextJob = it->second.front();
            nextJob();
        });
    };
    queue.push_back(run);
    if (queue.size() == 1) run();
}

// The number of key within the second `stamp`: 0 for the stamp itself, n for stamp + "_" + n; none for
// a key of another second.
std::optional<int64_t> NumberInSecond(const std::string& key, const std::string& stamp) {
    if (key.compare(0, stamp.size(), stamp) != 0) return std::nullopt;
    if (key.size() == stamp.size()) return 0;
    if (key[stamp.size()] != '_' || key.size() == stamp.size() + 1) return std::nullopt;
    auto n = VORN_FormatHelper::TryParseLong(std::string_view(key).substr(stamp.size() + 1));
    if (!n || *n < 1) return std::nullopt;
    return n;
}

// The key of a new entry of `lane` written at `stamp`; `stored` is the key the current node names.
std::string NextLogKey(const std::string& lane, const std::string& stamp, const std::string& stored) {
    auto& last = State().lastKeys[lane];
    std::optional<int64_t> taken;
    for (const std::string* k : {&stored, static_cast<const std::string*>(&last)}) {
        auto n = NumberInSecond(*k, stamp);
        if (n && (!taken || *n > *taken)) taken = n;
    }
    last = taken ? stamp + "_" + std::to_string(*taken + 1) : stamp;
    return last;
}

// ---- requests ----

platform::cloud::Database& Db() {
    auto* client = VORN_CloudConnection::CurrentClient();
    if (!client) throw std::logic_error("no cloud connection");
    return client->database();
}

void RequireSafeId(const std::string& id) {
    if (!VORN_SafeId::IsSafeId(id)) throw std::invalid_argument("not a safe id");
}

// Runs body; a failure goes to the hook under `name`, then to fail.
template <class Body, class Fail>
void Guard(const char* name, Body&& body, Fail&& fail) {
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

Json ServerTimestamp() {
    return Json::parse(platform::cloud::kServerTimestampJson);
}

Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

enum class Stored { None, Value, Malformed };

// An integer stored as a number or as decimal text.
Stored ReadStoredLong(const Snapshot& s, int64_t& out) {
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
    out = r == Stored::Value ? DateTimeHelper::DateTimeFromEpochTimestamp(ms, false) : platform::DateTime();
    return r;
}

std::string LogKeyNamed(const Snapshot& current) {
    const platform::Value log = current.Child("log").Value();
    const std::string* key = log.AsString();
    return key ? *key : std::string();
}

// A JSON object whose keys the database takes (no . # $ [ ] / or control characters, not too deep).
bool FitsDatabase(const Json& j, int depth = 0) {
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
        for (unsigned char c : k)
            if (c < 0x20 || c == 0x7f || c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/')
                return false;
        if (!FitsDatabase(it.value(), depth + 1)) return false;
    }
    return true;
}

// One balance or VIP change: read the current node, write the log entry, then the current node.
struct LoggedChange {
    const char* name;
    std::string lane;         // "chip/u1"
    std::string currentPath;  // "chip/u1/current"
    // The log entry from the current node read; none when that node is malformed.
    std::function<std::optional<Json>(const Snapshot& current, const std::string& now)> makeLog;
    std::function<platform::Table(const std::string& key, const std::string& now)> makeCurrent;
};

void RunLoggedChange(std::shared_ptr<const LoggedChange> change, Helper::BoolAction finishAction) {
    InTurn(change->lane, [change, finishAction](std::function<void()> next) {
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
                                if (current.Exists() && !current.Value().AsTable()) return finish(false);
                                const platform::DateTime now = platform::DateTime::Now();
                                const std::string ct = DateTimeHelper::GetDateTimeString(now);
                                std::optional<Json> log = change->makeLog(current, ct);
                                if (!log) return finish(false);
                                const std::string key =
                                    NextLogKey(change->lane, DateTimeHelper::GetSimpleStampString(now),
                                               LogKeyNamed(current));
                                platform::Table node = change->makeCurrent(key, ct);
                                Db().SetRawJson(
                                    "/" + change->lane + "/logs/" + key, log->dump(),
                                    [change, finish, node](const Outcome& logged) {
                                        OnMain([change, finish, node, logged] {
                                            Guard(
                                                change->name,
                                                [&] {
                                                    if (!logged.Ok()) return finish(false);
                                                    platform::Table update;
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
    for (const char* key : {"chips", "c1", "ca", "ct", "log"})
        if (!current.contains(key)) return std::nullopt;
    if (!current["log"].is_string()) return std::nullopt;
    Json entry = Json::object();
    entry["c1"] = current["c1"];
    entry["ca"] = current["ca"];
    entry["cs"] = current["chips"];
    if (current.contains("buy")) entry["buy"] = current["buy"];
    entry["ct"] = current["ct"];
    if (current.contains("sts")) entry["sts"] = current["sts"];
    return entry;
}

void RunChipChange(std::shared_ptr<ChipChange> change, Helper::OptionalLongAction finishAction) {
    InTurn("chip/" + change->uid, [change, finishAction](std::function<void()> next) {
        auto finish = [next, finishAction](bool ok, bool committed, int64_t balance) {
            next();
            Helper::CallNextAction(finishAction, ok, committed, balance);
        };
        Guard(
            "SaveUserChips",
            [&] {
                change->now = platform::DateTime::Now();
                const std::string path = "/chip/" + change->uid + "/current";
                auto update = [change](const Snapshot& current) -> platform::cloud::TransactionResult {
                    if (current.Exists() && !current.Value().AsTable())
                        throw std::runtime_error("the stored balance is not a record");
                    if (change->onlyIfAbsent && current.Exists())
                        return platform::cloud::TransactionResult::Abort();
                    int64_t before = 0;
                    if (ReadStoredLong(current.Child("chips"), before) == Stored::Malformed)
                        throw std::runtime_error("the stored balance is not a number");
                    int64_t after = 0;
                    if (__builtin_add_overflow(before, change->addonChips, &after))
                        throw std::overflow_error("the balance leaves 64 bits");
                    const std::string ct = DateTimeHelper::GetDateTimeString(change->now);
                    const std::string key =
                        KeyAfter(DateTimeHelper::GetSimpleStampString(change->now), LogKeyNamed(current));
                    Json node = Json::object();
                    node["chips"] = after;
                    node["ca"] = change->addonChips;
                    node["ct"] = ct;
                    node["log"] = key;
                    node["c1"] = before;
                    if (change->logId) node["buy"] = *change->logId;
                    node["sts"] = ServerTimestamp();
                    change->replaced =
                        current.Exists() ? std::optional<Json>(Json::parse(current.RawJson())) : std::nullopt;
                    change->before = before;
                    return platform::cloud::TransactionResult::Success(platform::ValueFromJson(node));
                };
                Db().RunTransaction(
                    path, update, [change, finish](const Outcome& o, bool committed, const Snapshot& value) {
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
                        if (!entry) {
                            OnMain([finish, balance] { finish(true, true, balance); });
                            return;
                        }
                        Json copies = Json::object();
                        if (change->replaced) {
                            if (auto previous = EntryOf(*change->replaced))
                                copies["logs/" + (*change->replaced)["log"].get<std::string>()] = *previous;
                        }
                        copies["logs/" + stored["log"].get<std::string>()] = *entry;
                        // The balance is stored already: the copy is reported for what it is, but the change
                        // itself stands.
                        Db().UpdateChildrenRawJson(
                            "/chip/" + change->uid, copies.dump(), [finish, balance](const Outcome&) {
                                OnMain([finish, balance] { finish(true, true, balance); });
                            });
                    });
            },
            [&] { finish(false, false, 0); });
    });
}

// A read whose snapshot goes to the main thread, or a failure at once.
void Read(const char* name, const std::string& path, VORN_RealtimeDbController::SnapshotAction done) {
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
        RequireSafeId(user->UserId);
        const std::string path = "/users/" + user->UserId;

        MainRequest<Outcome, Snapshot> read{[path](auto done) { Db().GetValue(path, std::move(done)); }};
        const auto [outcome, stored] = co_await read;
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
                co_await firstTime;
                user = weak.get();
            }
            if (user) {
                if (user->AccountType == AUTH_ACCOUNT_TYPE::FACEBOOK ||
                    user->AccountType == AUTH_ACCOUNT_TYPE::GOOGLE)
                    user->PhotoIndex = VORN_RealtimeDbController::AVATAR_SNS_INDEX;
                else if (!user->PhotoUri.empty())
                    user->PhotoIndex = VORN_RealtimeDbController::AVATAR_UPLOADED_INDEX;
                else if (const VORN_MemberManager* members = VORN_MemberManager::Instance())
                    user->PhotoIndex = members->RandomAvatarIndex();
                else
                    user->PhotoIndex = 1;  // the first built-in avatar other than the default
                Db().SetRawJson(path, user->ToJson());
                user->IsLoaded = true;
                loaded = true;
            }
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadUser");
    } catch (...) {
        VORN_FormatHelper::LogException("LoadUser");
    }
    Helper::CallNextAction(finishAction, weak.get(), loaded);
}

}  // namespace

void VORN_RealtimeDbController::LoadUser(VORN_User* user, UserFinishAction onFirstTimeLoginAction,
                                         UserBoolAction finishAction) {
    try {
        LoadUserTask(platform::Weak<VORN_User>(user), std::move(onFirstTimeLoginAction), finishAction)
            .Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoadUser");
        Helper::CallNextAction(finishAction, user, false);
    }
}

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
            const std::string ts = DateTimeHelper::GetDateTimeString(endTime);
            change->makeLog = [addonHours, ts, logId](const Snapshot& current,
                                                      const std::string& now) -> std::optional<Json> {
                platform::DateTime before;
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
            node.Set("ct", DateTimeHelper::GetDateTimeString(platform::DateTime::Now()));
            for (const auto& entry : missionStatus) {
                const std::string* key = entry.key.AsString();
                if (key && *key == "ct") continue;
                node.Set(entry.key, entry.value);
            }
            platform::Table update;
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
            const std::string key = NextLogKey("buy/" + uid, DateTimeHelper::GetSimpleStampString(now), {});
            Json log = Json::object();
            log["pc"] = prodCode;
            log["ac"] = addonChips;
            log["ah"] = addonHours;
            log["tx"] = globalTrxId;
            log["g"] = googleDetailJson;
            log["a"] = appleDetailJson;
            for (const auto& [child, text] :
                 {std::pair{"gg", &googleDetailJson}, std::pair{"aa", &appleDetailJson}}) {
                Json detail = Json::parse(*text, nullptr, false);
                if (!detail.is_discarded() && detail.is_object() && !detail.empty() && FitsDatabase(detail))
                    log[child] = std::move(detail);
            }
            log["ct"] = DateTimeHelper::GetDateTimeString(now);
            log["sts"] = ServerTimestamp();
            Json update = Json::object();
            update["buy/" + uid + "/" + key] = std::move(log);
            Db().UpdateChildrenRawJson("/", update.dump(),
                                       [report, key](const Outcome& o) { report(o.Ok(), key); });
        },
        [&] { report(false, {}); });
}

// ---- game logs ----

std::string VORN_RealtimeDbController::RoundKey(const std::string& gameId, int32_t gameRound) {
    if (!VORN_SafeId::IsSafeId(gameId) || gameRound <= 0) return {};
    std::string key = gameId + "_" + std::to_string(gameRound);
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
