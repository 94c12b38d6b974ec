/*
 * Carries out a group of database writes inside shared store transactions. Each request is first
 * turned into checked, sorted targets without touching the store, then passes the fault check, and
 * then has its access checked and its nodes written in a savepoint. Outcomes are collected by
 * index and handed out by settle(), which commits before it answers. The open transaction, the
 * list of requests waiting in it and the cached acting user belong together and are reset
 * together.
 */
#include "platform/cloud/WriteGroup.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/cloud/AccessRules.h"
#include "platform/cloud/ClientCore.h"
#include "platform/cloud/CloudPath.h"
#include "platform/cloud/NodeStore.h"

namespace platform::cloud::detail {

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxValueDepth = 32;
constexpr size_t kMaxUpdateEntries = 1000;

// An empty stored path is shown as "/", so that fault checks and error details have a path to
// name.
std::string FaultPath(const std::string& stored) {
    return stored.empty() ? "/" : stored;
}

struct Target {
    Segments segs;
    std::string path;
    Json value;
};

// A request checked and ready to apply: its nodes and values, in segment order.
struct Prepared {
    std::vector<Target> targets;
    std::vector<std::string> faultPaths;
};

// Everything that needs no store: paths, values, overlaps.
Outcome PrepareWrite(ClientCore& core, const WriteRequest& r, Prepared& out) {
    auto baseSegs = ParseDbPath(r.base);
    if (!baseSegs) return Outcome::Error(ErrorCode::InvalidPath, r.base);
    WriteEntries entries;
    Outcome prepared = r.prepare(entries);
    if (!prepared.Ok()) return prepared;
    if (entries.size() > kMaxUpdateEntries)
        return Outcome::Error(ErrorCode::InvalidArgument, "too many paths");

    auto& targets = out.targets;
    targets.reserve(entries.size());
    // One clock reading serves the whole request, so all its entries are checked against the same
    // time.
    int64_t now = core.Backend().NowMs();
    for (auto& [rel, value] : entries) {
        Target t;
        t.segs = *baseSegs;
        // A plain write with the entry "" targets base itself. In an update an empty relative path
        // is refused, so base cannot be replaced through it.
        if (r.isUpdate || !rel.empty()) {
            auto relSegs = ParseDbPath(rel);
            if (!relSegs || relSegs->empty()) return Outcome::Error(ErrorCode::InvalidPath, rel);
            t.segs.insert(t.segs.end(), relSegs->begin(), relSegs->end());
            // The limit counts base and relative path together: 30 segments in base and 3 in rel
            // make 33, which is refused.
            if (t.segs.size() > 32) return Outcome::Error(ErrorCode::InvalidPath, "too deep");
        }
        t.path = JoinDbPath(t.segs);
        t.value = std::move(value);
        std::string bad = CheckValue(t.value, now, kMaxValueDepth);
        if (!bad.empty()) return Outcome::Error(ErrorCode::InvalidArgument, bad);
        targets.push_back(std::move(t));
    }
    if (r.mode == WriteMode::IfAbsent && (targets.size() != 1 || IsRemoval(targets.front().value)))
        return Outcome::Error(ErrorCode::InvalidArgument, "nothing to create");
    // In segment order a node's descendants follow it directly, so neighbours show every overlap.
    std::sort(targets.begin(), targets.end(),
              [](const Target& a, const Target& b) { return a.segs < b.segs; });
    // Writing i + 1 < size() keeps an empty list from underflowing. With targets a, a/b and c, the
    // first pair fails because a is a prefix of a/b; two equal paths fail in the same way.
    for (size_t i = 0; i + 1 < targets.size(); ++i) {
        const auto& a = targets[i].segs;
        const auto& b = targets[i + 1].segs;
        if (b.size() >= a.size() && std::equal(a.begin(), a.end(), b.begin())) {
            return Outcome::Error(
                ErrorCode::InvalidArgument,
                "overlapping paths " + FaultPath(targets[i].path) + " and " + FaultPath(targets[i + 1].path));
        }
    }
    for (const auto& t : targets) out.faultPaths.push_back(FaultPath(t.path));
    // An update without entries writes nothing, but it still needs a path for the fault check, so
    // base stands in.
    if (out.faultPaths.empty()) out.faultPaths.push_back(FaultPath(JoinDbPath(*baseSegs)));
    return Outcome::Success();
}

// Inside the group's transaction: the rules, then the writes.
Outcome ApplyWrite(ClientCore& core, const WriteRequest& r, const Prepared& p, const std::string& who) {
    auto& db = core.Db();
    const AccessRules& rules = core.Backend().rules;
    if (!rules.Loaded()) return Outcome::Error(ErrorCode::PermissionDenied, rules.NotLoadedDetail());
    // Every target is checked before the first write, so a refusal leaves nothing to undo.
    // NodeExists() runs in the group's transaction and therefore sees what earlier requests of the
    // group wrote.
    for (const auto& t : p.targets) {
        auto access = rules.DbWriteAccess(who, t.segs, IsRemoval(t.value));
        if (access == Access::Deny) return Outcome::Error(ErrorCode::PermissionDenied, FaultPath(t.path));
        // Tested ahead of AllowIfAbsent, so an existing node is answered with AlreadyExists here
        // and not with PermissionDenied.
        if (r.mode == WriteMode::IfAbsent) {
            if (NodeExists(db, t.path)) return Outcome::Error(ErrorCode::AlreadyExists, FaultPath(t.path));
        } else if (access == Access::AllowIfAbsent && NodeExists(db, t.path)) {
            return Outcome::Error(ErrorCode::PermissionDenied, FaultPath(t.path) + " is stored already");
        }
    }
    // If a write throws, Release() is not reached, and this request's nodes are undone without the
    // earlier requests' writes.
    SqliteSavepoint savepoint(db);
    for (const auto& t : p.targets) WriteNode(db, t.path, t.value);
    savepoint.Release();
    return Outcome::Success();
}

}  // namespace

void RunWriteGroup(ClientCore& core, std::vector<WriteRequest>& group) {
    auto& db = core.Db();
    std::vector<Outcome> outcomes(group.size());
    std::vector<char> gone(group.size(), 0);
    std::optional<SqliteTx> tx;
    std::vector<size_t> applied;  // requests whose writes wait in the open transaction
    // Index of the first request not answered yet. It only moves forward, so each callback is
    // called once and in order.
    size_t answered = 0;
    // Whom the requests of one uid act as, asked once while the transaction is open: no other
    // connection changes an account while it holds the write lock, and sign-ins run outside groups.
    struct Acting {
        bool known = false;
        std::string uid;
        std::string who;
        bool gone = false;
    } acting;
    // The cached user holds only while the transaction is open, so it is forgotten along with it.
    auto closeTx = [&] {
        tx.reset();
        applied.clear();
        acting.known = false;
    };

    // The list also holds requests the rules refused; the Ok() test lets those keep their own
    // error.
    auto failApplied = [&](const std::string& why) {
        for (size_t i : applied) {
            if (outcomes[i].Ok()) outcomes[i] = Outcome::Error(ErrorCode::Internal, why);
        }
    };
    // Commits what waits in the open transaction, then answers the requests before `end`.
    auto settle = [&](size_t end) {
        // There is no transaction when every request since the last commit failed before reaching
        // the store; the answers still go out.
        if (tx) {
            try {
                tx->Commit();
            } catch (const std::exception& e) {
                failApplied(e.what());
            }
            // Closed before any callback is called, also after a failed commit.
            closeTx();
        }
        for (; answered < end; ++answered) {
            WriteRequest& r = group[answered];
            if (gone[answered]) core.DropUser(r.uid);
            const Outcome& o = outcomes[answered];
            core.Deliver(r.issuer, [&] {
                if (r.done) r.done(o);
            });
        }
    };

    for (size_t i = 0; i < group.size(); ++i) {
        const WriteRequest& r = group[i];
        Outcome& o = outcomes[i];
        try {
            Prepared p;
            o = PrepareWrite(core, r, p);
            if (o.Ok()) {
                // The check may call settle(i) before it waits. If request 2 is held, requests 0
                // and 1 are committed and answered first, and request 2 then opens a new
                // transaction below.
                if (auto fault = core.CheckFaults(r.kind, p.faultPaths, [&] { settle(i); })) o = *fault;
            }
            if (o.Ok()) {
                if (!tx) tx.emplace(db, true);
                applied.push_back(i);
                // Requests in a row with the same uid share one lookup; a change of uid or a new
                // transaction asks again.
                if (!acting.known || acting.uid != r.uid) {
                    acting.who = core.EffectiveUid(r.uid, acting.gone);
                    acting.uid = r.uid;
                    acting.known = true;
                }
                gone[i] = acting.gone;
                o = ApplyWrite(core, r, p, acting.who);
            }
        } catch (const std::exception& e) {
            // Set before failApplied(), so this request keeps its own message while the others
            // waiting get the rollback text. If the transaction is still open, only this request
            // fails and the group goes on in it.
            o = Outcome::Error(ErrorCode::Internal, e.what());
            // Some failures make SQLite roll the whole transaction back: the group's earlier writes
            // are gone with it.
            if (tx && !db.InTransaction()) {
                failApplied(std::string("transaction rolled back: ") + e.what());
                closeTx();
            }
        }
    }
    settle(group.size());
}

}  // namespace platform::cloud::detail
