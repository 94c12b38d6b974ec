/*
 * Carries out the database client's reads, writes and transactions by posting work to a
 * ClientCore. Each call records the current uid and the issuer at once, so a later change of user
 * does not alter whom the request acts for. Plain writes are packed into a WriteRequest whose
 * prepare function yields the entries, while reads and transactions run here as posted jobs that
 * check the path, injected faults and access rules before touching the store. Transactions loop:
 * read, ask a step function for the new value, then commit only if the node is unchanged. Failures
 * become an Outcome passed to the callback.
 */
#include "platform/cloud/Database.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/cloud/AccessRules.h"
#include "platform/cloud/ClientCore.h"
#include "platform/cloud/CloudPath.h"
#include "platform/cloud/NodeStore.h"
#include "platform/cloud/WriteGroup.h"

namespace platform::cloud {

using detail::ClientCore;
using detail::Issuer;
using detail::Segments;
using Json = nlohmann::ordered_json;

namespace {

constexpr size_t kMaxValueDepth = 32;
// 16777216 bytes; a text of exactly this size still passes. It is checked before parsing, so an
// oversized text costs no parse.
constexpr size_t kMaxJsonBytes = 16 * 1024 * 1024;

using detail::WriteEntries;
using detail::WriteMode;
using detail::WriteRequest;

// The root's stored form is empty, and Outcome::Error leaves out an empty detail. Using "/" keeps
// the root visible in messages and gives fault rules a real path to match.
std::string FaultPath(const std::string& stored) {
    return stored.empty() ? "/" : stored;
}

Outcome ParseJson(const std::string& text, Json& out) {
    if (text.size() > kMaxJsonBytes) return Outcome::Error(ErrorCode::InvalidArgument, "value too large");
    // The last argument turns off exceptions, so bad text comes back as a discarded value. On
    // failure out is not usable, and callers must look at the Outcome first.
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) return Outcome::Error(ErrorCode::InvalidArgument, "malformed JSON");
    return Outcome::Success();
}

// Shared by all plain writes. The uid and issuer are taken here, on the caller's side, before the
// request is queued. base is passed on unchecked, and prepare supplies entries whose keys are
// relative to it, with "" meaning the base node itself.
void RunWrite(ClientCore& core, RequestKind kind, std::string base,
              std::function<Outcome(WriteEntries&)> prepare, bool isUpdate, Database::Done done,
              WriteMode mode = WriteMode::Replace) {
    WriteRequest r;
    r.kind = kind;
    r.base = std::move(base);
    r.prepare = std::move(prepare);
    r.isUpdate = isUpdate;
    r.mode = mode;
    r.uid = core.CurrentUid();
    r.issuer = detail::CaptureIssuer();
    r.done = std::move(done);
    core.PostWrite(std::move(r));
}

// One attempt's answer for the value stored now: the value to write, or none to abort. May throw.
using TransactionStep = std::function<std::optional<Json>(const Json& current)>;

// The optimistic loop of a transaction, on the worker. Reads the node, asks step, and commits only when
// the node still stores what step was given; else asks again with what is stored now.
void RunNodeTransaction(ClientCore& core, const std::string& path, const std::string& uid,
                        const Issuer& issuer, const TransactionStep& step, Outcome& o, bool& committed,
                        Json& finalValue) {
    // o must arrive as success and committed as false, since the loop condition tests both. An
    // abort leaves o successful with committed false, so callers need both values to tell the
    // three endings apart.
    auto segs = detail::ParseDbPath(path);
    if (!segs) {
        o = Outcome::Error(ErrorCode::InvalidPath, path);
        return;
    }
    const std::string stored = detail::JoinDbPath(*segs);
    const std::vector<std::string> faultPaths{FaultPath(stored)};
    if (auto fault = core.CheckFaults(RequestKind::Read, faultPaths)) {
        o = *fault;
        return;
    }
    auto& db = core.Db();
    const detail::AccessRules& rules = core.Backend().rules;
    bool gone = false;
    // Fail closed: the read and write grants of whoever the request acts as now.
    auto refusal = [&](bool write, const Json* value) -> std::optional<Outcome> {
        // Kept apart from gone so that a later attempt cannot clear it: once an account was found
        // missing, the user is dropped at the end.
        bool wentAway = false;
        std::string who = core.EffectiveUid(uid, wentAway);
        gone = gone || wentAway;
        if (!rules.Loaded()) return Outcome::Error(ErrorCode::PermissionDenied, rules.NotLoadedDetail());
        // Reading is required even for the write check, because the step sees the stored value and
        // the final value is handed back to the caller.
        if (rules.DbReadAccess(who, *segs) == detail::Access::Deny)
            return Outcome::Error(ErrorCode::PermissionDenied, FaultPath(stored));
        // value is null for the read check and is used only inside this branch. A removal may be
        // granted differently from a write, so the rules are told which of the two it is.
        if (write) {
            auto access = rules.DbWriteAccess(who, *segs, detail::IsRemoval(*value));
            if (access == detail::Access::Deny)
                return Outcome::Error(ErrorCode::PermissionDenied, FaultPath(stored));
            // The grant covers creation only. The existence test runs in the same database
            // transaction as the write that follows, so the answer still holds when the node is
            // written.
            if (access == detail::Access::AllowIfAbsent && detail::NodeExists(db, stored))
                return Outcome::Error(ErrorCode::PermissionDenied, FaultPath(stored) + " is stored already");
        }
        return std::nullopt;
    };

    Json current;
    {
        // The access check and the first read share one transaction, which ends before the step is
        // called, so the caller's function never runs with it open.
        detail::SqliteTx tx(db, false);
        if (auto refused = refusal(false, nullptr)) {
            o = *refused;
        } else {
            current = detail::ReadNode(db, stored);
        }
        tx.Commit();
    }
    for (int attempt = 0; o.Ok() && !committed; ++attempt) {
        // Attempts count from 0, so the step runs at most kMaxTransactionAttempts times. This
        // point is reached only after every one of them found the node changed.
        if (attempt == Database::kMaxTransactionAttempts) {
            o = Outcome::Error(ErrorCode::MaxRetries, FaultPath(stored));
            break;
        }
        std::optional<Json> next;
        // The update function is the caller's code; whatever it throws ends the transaction with
        // UpdateFunctionFailed, and nothing has been written at that point.
        try {
            detail::CallAsIssuer(issuer, [&] { next = step(current); });
        } catch (const std::exception& e) {
            o = Outcome::Error(ErrorCode::UpdateFunctionFailed, e.what());
            break;
        } catch (...) {
            o = Outcome::Error(ErrorCode::UpdateFunctionFailed);
            break;
        }
        if (!next) {
            // An abort is not an error: the callback gets success, not committed, and the value
            // the step last saw.
            finalValue = std::move(current);
            break;  // aborted
        }
        std::string bad = detail::CheckValue(*next, core.Backend().NowMs(), kMaxValueDepth);
        if (!bad.empty()) {
            o = Outcome::Error(ErrorCode::InvalidArgument, bad);
            break;
        }
        // Asked again on each attempt, so a retried transaction can use up several counts of a
        // Write fault rule.
        if (auto fault = core.CheckFaults(RequestKind::Write, faultPaths)) {
            o = *fault;
            break;
        }
        detail::SqliteTx tx(db, true);
        // Access is checked again because the account or the node may have changed while the step
        // ran. Leaving here skips Commit, and nothing has been written yet.
        if (auto refused = refusal(true, &*next)) {
            o = *refused;
            break;
        }
        Json now = detail::ReadNode(db, stored);
        // Suppose the step saw 5 and answered 6. If the node still holds 5, 6 is written; if it
        // now holds 7, the step is asked again with 7 and the 6 is thrown away. The comparison,
        // write and commit must stay in one transaction, or another write could slip in between
        // and be lost.
        if (!detail::SameStoredValue(now, current)) {
            current = std::move(now);  // changed meanwhile: ask again
            continue;
        }
        detail::WriteNode(db, stored, *next);
        // Read back before the commit, so the caller gets what the store holds for the node, which
        // need not be the exact JSON the step returned.
        finalValue = detail::ReadNode(db, stored);
        tx.Commit();
        committed = true;
    }
    // Done after the loop, when its database transactions have been closed.
    if (gone) core.DropUser(uid);
}

// Wraps the loop in a job and turns its result into one callback. The job keeps a reference to
// core, which must therefore outlive the queued work.
void PostTransaction(ClientCore& core, std::string path, TransactionStep step,
                     Database::TransactionDone done) {
    Issuer issuer = detail::CaptureIssuer();
    std::string uid = core.CurrentUid();
    core.Post([&core, path = std::move(path), step = std::move(step), issuer, uid, done = std::move(done)] {
        Outcome o;
        bool committed = false;
        Json finalValue;
        try {
            RunNodeTransaction(core, path, uid, issuer, step, o, committed, finalValue);
        } catch (const std::exception& e) {
            // An exception from the store may arrive halfway through an attempt, so the result is
            // reset to a plain failure without a commit.
            o = Outcome::Error(ErrorCode::Internal, e.what());
            committed = false;
        }
        Snapshot snap;
        // Aborted transactions get a snapshot too, since their outcome is successful; failed ones
        // deliver an empty one. The snapshot's key is the last path segment, or empty for the
        // root.
        if (o.Ok()) {
            auto segs = detail::ParseDbPath(path);
            snap =
                Snapshot::Make(segs && !segs->empty() ? segs->back() : std::string(), std::move(finalValue));
        }
        // The callback borrows o, committed and snap from this job by reference, so it has to run
        // before the job returns.
        core.Deliver(issuer, [&] {
            if (done) done(o, committed, snap);
        });
    });
}

}  // namespace

TransactionResult TransactionResult::Success(platform::Value value) {
    TransactionResult r;
    r.m_aborted = false;
    r.m_value = std::move(value);
    return r;
}

// Relies on a default-built result counting as aborted; Success is what clears the flag.
TransactionResult TransactionResult::Abort() {
    return TransactionResult();
}

// Path and access failures are reported through done, not to the caller directly. A null done is
// allowed, and the read still runs.
void Database::GetValue(std::string path, ReadDone done) {
    ClientCore& core = m_core;
    Issuer issuer = detail::CaptureIssuer();
    std::string uid = core.CurrentUid();
    core.Post([&core, path = std::move(path), issuer, uid, done = std::move(done)] {
        Outcome o;
        Snapshot snap;
        try {
            auto segs = detail::ParseDbPath(path);
            if (!segs) {
                o = Outcome::Error(ErrorCode::InvalidPath, path);
            } else {
                std::string stored = detail::JoinDbPath(*segs);
                if (auto fault = core.CheckFaults(RequestKind::Read, {FaultPath(stored)})) {
                    o = *fault;
                } else {
                    auto& db = core.Db();
                    bool gone = false;
                    Json value;
                    {
                        // The account lookup, rule check and read share one transaction, so they
                        // see the same state of the store. The user is dropped only after it has
                        // closed.
                        detail::SqliteTx tx(db, false);
                        std::string who = core.EffectiveUid(uid, gone);
                        const detail::AccessRules& rules = core.Backend().rules;
                        if (!rules.Loaded()) {
                            o = Outcome::Error(ErrorCode::PermissionDenied, rules.NotLoadedDetail());
                        } else if (rules.DbReadAccess(who, *segs) == detail::Access::Deny) {
                            o = Outcome::Error(ErrorCode::PermissionDenied, FaultPath(stored));
                        } else {
                            value = detail::ReadNode(db, stored);
                        }
                        tx.Commit();
                    }
                    if (gone) core.DropUser(uid);
                    if (o.Ok())
                        snap = Snapshot::Make(segs->empty() ? std::string() : segs->back(), std::move(value));
                }
            }
        } catch (const std::exception& e) {
            o = Outcome::Error(ErrorCode::Internal, e.what());
            snap = Snapshot();
        }
        core.Deliver(issuer, [&] {
            if (done) done(o, snap);
        });
    });
}

void Database::SetValue(std::string path, const platform::Value& value, Done done) {
    // The shared pointer lets prepare, whose captures are const, move the JSON out instead of
    // copying it. That makes prepare good for one call: a second would find a null left behind.
    auto json = std::make_shared<Json>(platform::ToJson(value));
    RunWrite(
        m_core, RequestKind::Write, std::move(path),
        [json](WriteEntries& out) {
            out.emplace_back("", std::move(*json));
            return Outcome::Success();
        },
        false, std::move(done));
}

// Parsing waits until prepare runs, so malformed text is reported through done like any other
// failure. The text is not consumed, unlike the value in SetValue.
void Database::SetRawJson(std::string path, std::string json, Done done) {
    RunWrite(
        m_core, RequestKind::Write, std::move(path),
        [json = std::move(json)](WriteEntries& out) {
            Json v;
            Outcome o = ParseJson(json, v);
            if (o.Ok()) out.emplace_back("", std::move(v));
            return o;
        },
        false, std::move(done));
}

void Database::UpdateChildren(std::string path, const platform::Table& updates, Done done) {
    auto entries = std::make_shared<WriteEntries>();
    // Converted before the call returns, so the caller may change or destroy the table afterwards.
    for (const auto& e : updates) entries->emplace_back(e.key.ToString(), platform::ToJson(e.value));
    RunWrite(
        m_core, RequestKind::Update, std::move(path),
        [entries](WriteEntries& out) {
            out = std::move(*entries);
            return Outcome::Success();
        },
        true, std::move(done));
}

void Database::UpdateChildrenRawJson(std::string path, std::string jsonObject, Done done) {
    RunWrite(
        m_core, RequestKind::Update, std::move(path),
        [json = std::move(jsonObject)](WriteEntries& out) {
            Json v;
            Outcome o = ParseJson(json, v);
            if (!o.Ok()) return o;
            // Arrays and plain values parse correctly but have no child names to update, so they
            // are refused here. An empty object passes and yields no entries.
            if (!v.is_object())
                return Outcome::Error(ErrorCode::InvalidArgument, "an update must be an object");
            for (auto it = v.begin(); it != v.end(); ++it) out.emplace_back(it.key(), std::move(it.value()));
            return Outcome::Success();
        },
        true, std::move(done));
}

void Database::RemoveValue(std::string path, Done done) {
    RunWrite(
        m_core, RequestKind::Remove, std::move(path),
        [](WriteEntries& out) {
            // A default Json is null, and writing null at the base is how a removal is expressed,
            // so it takes the same route as other writes.
            out.emplace_back("", Json());
            return Outcome::Success();
        },
        false, std::move(done));
}

// Same as SetValue except for the mode, which allows creation only. Prepare does not look for an
// existing node itself.
void Database::SetValueIfAbsent(std::string path, const platform::Value& value, Done done) {
    auto json = std::make_shared<Json>(platform::ToJson(value));
    RunWrite(
        m_core, RequestKind::Write, std::move(path),
        [json](WriteEntries& out) {
            out.emplace_back("", std::move(*json));
            return Outcome::Success();
        },
        false, std::move(done), WriteMode::IfAbsent);
}

void Database::SetRawJsonIfAbsent(std::string path, std::string json, Done done) {
    RunWrite(
        m_core, RequestKind::Write, std::move(path),
        [json = std::move(json)](WriteEntries& out) {
            Json v;
            Outcome o = ParseJson(json, v);
            if (o.Ok()) out.emplace_back("", std::move(v));
            return o;
        },
        false, std::move(done), WriteMode::IfAbsent);
}

// The handler may run several times, once for each value found, so it should not have effects that
// must happen only once. A null handler aborts, which reads the node without changing it.
void Database::RunTransaction(std::string path, TransactionHandler update, TransactionDone done) {
    auto segs = detail::ParseDbPath(path);
    // Needed only to name the snapshot. A bad path gives an empty key here and is refused in
    // RunNodeTransaction before the step can run.
    std::string key = segs && !segs->empty() ? segs->back() : std::string();
    TransactionStep step = [update = std::move(update), key](const Json& current) -> std::optional<Json> {
        if (!update) return std::nullopt;
        // The handler gets a copy, because the loop still needs current for its comparison with
        // the store and for the final value of an abort.
        TransactionResult r = update(Snapshot::Make(key, Json(current)));
        if (r.IsAborted()) return std::nullopt;
        return platform::ToJson(r.Value());
    };
    PostTransaction(m_core, std::move(path), std::move(step), std::move(done));
}

// A transaction whose step compares instead of computing. With expected 1 and value 2, a node
// holding 1 becomes 2; if it turns to 3 before the commit, the retry compares 3 with 1 and aborts,
// and done gets success, not committed, and 3.
void Database::CompareAndSet(std::string path, const platform::Value& expected, const platform::Value& value,
                             TransactionDone done) {
    TransactionStep step = [expected = platform::ToJson(expected),
                            value = platform::ToJson(value)](const Json& current) -> std::optional<Json> {
        if (!detail::SameStoredValue(current, expected)) return std::nullopt;
        return value;
    };
    PostTransaction(m_core, std::move(path), std::move(step), std::move(done));
}

}  // namespace platform::cloud
