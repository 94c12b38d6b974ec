#include "platform/cloud/Database.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/cloud/AccessRules.h"
#include "platform/cloud/ClientCore.h"
#include "platform/cloud/CloudPath.h"
#include "platform/cloud/NodeStore.h"

namespace platform::cloud {

using detail::ClientCore;
using detail::Issuer;
using detail::Segments;
using Json = nlohmann::ordered_json;

namespace {

constexpr size_t kMaxValueDepth = 32;
constexpr size_t kMaxUpdateEntries = 1000;
constexpr size_t kMaxJsonBytes = 16 * 1024 * 1024;

using Entries = std::vector<std::pair<std::string, Json>>;
// Fills the entries on the worker (JSON text is parsed there); a failure is the request's outcome.
using Prepare = std::function<Outcome(Entries&)>;

std::string FaultPath(const std::string& stored) {
    return stored.empty() ? "/" : stored;
}

Outcome ParseJson(const std::string& text, Json& out) {
    if (text.size() > kMaxJsonBytes) return Outcome::Error(ErrorCode::InvalidArgument, "value too large");
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) return Outcome::Error(ErrorCode::InvalidArgument, "malformed JSON");
    return Outcome::Success();
}

struct Target {
    Segments segs;
    std::string path;
    Json value;
};

Outcome ApplyWrite(ClientCore& core, RequestKind kind, const std::string& base, const std::string& uid,
                   const Prepare& prepare, bool isUpdate) {
    auto baseSegs = detail::ParseDbPath(base);
    if (!baseSegs) return Outcome::Error(ErrorCode::InvalidPath, base);
    Entries entries;
    Outcome prepared = prepare(entries);
    if (!prepared.Ok()) return prepared;
    if (entries.size() > kMaxUpdateEntries)
        return Outcome::Error(ErrorCode::InvalidArgument, "too many paths");

    std::vector<Target> targets;
    targets.reserve(entries.size());
    int64_t now = core.Backend().NowMs();
    for (auto& [rel, value] : entries) {
        Target t;
        t.segs = *baseSegs;
        if (isUpdate || !rel.empty()) {
            auto relSegs = detail::ParseDbPath(rel);
            if (!relSegs || relSegs->empty()) return Outcome::Error(ErrorCode::InvalidPath, rel);
            t.segs.insert(t.segs.end(), relSegs->begin(), relSegs->end());
            if (t.segs.size() > 32) return Outcome::Error(ErrorCode::InvalidPath, "too deep");
        }
        t.path = detail::JoinDbPath(t.segs);
        t.value = std::move(value);
        std::string bad = detail::CheckValue(t.value, now, kMaxValueDepth);
        if (!bad.empty()) return Outcome::Error(ErrorCode::InvalidArgument, bad);
        targets.push_back(std::move(t));
    }
    // In segment order a node's descendants follow it directly, so neighbours show every overlap.
    std::sort(targets.begin(), targets.end(),
              [](const Target& a, const Target& b) { return a.segs < b.segs; });
    for (size_t i = 0; i + 1 < targets.size(); ++i) {
        const auto& a = targets[i].segs;
        const auto& b = targets[i + 1].segs;
        if (b.size() >= a.size() && std::equal(a.begin(), a.end(), b.begin())) {
            return Outcome::Error(
                ErrorCode::InvalidArgument,
                "overlapping paths " + FaultPath(targets[i].path) + " and " + FaultPath(targets[i + 1].path));
        }
    }

    std::vector<std::string> paths;
    for (const auto& t : targets) paths.push_back(FaultPath(t.path));
    if (paths.empty()) paths.push_back(FaultPath(detail::JoinDbPath(*baseSegs)));
    if (auto fault = core.CheckFaults(kind, paths)) return *fault;

    auto& db = core.Db();
    bool gone = false;
    Outcome result = [&] {
        detail::SqliteTx tx(db, true);
        std::string who = core.EffectiveUid(uid, gone);
        const detail::AccessRules& rules = core.Backend().rules;
        if (!rules.Loaded()) return Outcome::Error(ErrorCode::PermissionDenied, rules.NotLoadedDetail());
        for (const auto& t : targets) {
            auto access = rules.DbWriteAccess(who, t.segs, detail::IsRemoval(t.value));
            if (access == detail::Access::Deny)
                return Outcome::Error(ErrorCode::PermissionDenied, FaultPath(t.path));
            if (access == detail::Access::AllowIfAbsent && detail::NodeExists(db, t.path)) {
                return Outcome::Error(ErrorCode::PermissionDenied, FaultPath(t.path) + " is stored already");
            }
        }
        for (const auto& t : targets) detail::WriteNode(db, t.path, t.value);
        tx.Commit();
        return Outcome::Success();
    }();
    if (gone) core.DropUser(uid);
    return result;
}

void RunWrite(ClientCore& core, RequestKind kind, std::string base, Prepare prepare, bool isUpdate,
              Database::Done done) {
    Issuer issuer = detail::CaptureIssuer();
    std::string uid = core.CurrentUid();
    core.Post([&core, kind, base = std::move(base), prepare = std::move(prepare), isUpdate, issuer, uid,
               done = std::move(done)] {
        Outcome o;
        try {
            o = ApplyWrite(core, kind, base, uid, prepare, isUpdate);
        } catch (const std::exception& e) {
            o = Outcome::Error(ErrorCode::Internal, e.what());
        }
        core.Deliver(issuer, [&] {
            if (done) done(o);
        });
    });
}

}  // namespace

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
    auto json = std::make_shared<Json>(platform::ToJson(value));
    RunWrite(
        m_core, RequestKind::Write, std::move(path),
        [json](Entries& out) {
            out.emplace_back("", std::move(*json));
            return Outcome::Success();
        },
        false, std::move(done));
}

void Database::SetRawJson(std::string path, std::string json, Done done) {
    RunWrite(
        m_core, RequestKind::Write, std::move(path),
        [json = std::move(json)](Entries& out) {
            Json v;
            Outcome o = ParseJson(json, v);
            if (o.Ok()) out.emplace_back("", std::move(v));
            return o;
        },
        false, std::move(done));
}

void Database::UpdateChildren(std::string path, const platform::Table& updates, Done done) {
    auto entries = std::make_shared<Entries>();
    for (const auto& e : updates) entries->emplace_back(e.key.ToString(), platform::ToJson(e.value));
    RunWrite(
        m_core, RequestKind::Update, std::move(path),
        [entries](Entries& out) {
            out = std::move(*entries);
            return Outcome::Success();
        },
        true, std::move(done));
}

void Database::UpdateChildrenRawJson(std::string path, std::string jsonObject, Done done) {
    RunWrite(
        m_core, RequestKind::Update, std::move(path),
        [json = std::move(jsonObject)](Entries& out) {
            Json v;
            Outcome o = ParseJson(json, v);
            if (!o.Ok()) return o;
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
        [](Entries& out) {
            out.emplace_back("", Json());
            return Outcome::Success();
        },
        false, std::move(done));
}

}  // namespace platform::cloud
