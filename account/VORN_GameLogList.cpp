/*
 * Keeps shared game-log records in the order they were added, with a map from identity key to the
 * first record of that identity. Add fills both containers, and FindLog, IsCommited and MergeLogs
 * look records up through the map. The key is taken when a record goes in, so the fields it is
 * made from must not change while the record is listed.
 */
#include "account/VORN_GameLogList.h"

#include <utility>

void VORN_GameLogList::Add(LogPtr log) {
    if (!log) return;
    // This copies the pointer, so it must run before the move below empties it.
    m_byIdentity.try_emplace(log->IdentityKey(), log);
    m_logs.push_back(std::move(log));
}

VORN_GameLogList::LogPtr VORN_GameLogList::Add(const VORN_GamePlayerLog& log) {
    auto p = std::make_shared<VORN_GamePlayerLog>(log);
    Add(p);
    return p;
}

VORN_GameLogList::LogPtr VORN_GameLogList::FindLog(const VORN_GamePlayerLog& log) const {
    // Without both ids a record has no usable identity, so only the very same object matches.
    if (log.GameId.empty() || log.PlayerId.empty()) {
        for (const auto& l : m_logs)
            if (l.get() == &log) return l;
        return nullptr;
    }
    auto it = m_byIdentity.find(log.IdentityKey());
    return it == m_byIdentity.end() ? nullptr : it->second;
}

bool VORN_GameLogList::IsCommited(const VORN_GamePlayerLog& log) const {
    if (log.Commited) return true;
    if (log.GameId.empty() || log.PlayerId.empty()) return false;
    auto it = m_byIdentity.find(log.IdentityKey());
    return it != m_byIdentity.end() && it->second->Commited;
}

bool VORN_GameLogList::MergeLogs(const std::vector<LogPtr>& others) {
    bool changed = false;
    for (const auto& o : others) {
        if (!o) continue;
        auto it = m_byIdentity.find(o->IdentityKey());
        if (it == m_byIdentity.end()) {
            Add(o);
            changed = true;
            continue;
        }
        VORN_GamePlayerLog* mine = it->second.get();
        if (mine == o.get()) continue;
        if (o->IsDb && !mine->IsDb) {
            mine->IsDb = true;
            changed = true;
        }
        if (o->Commited && !mine->Commited) {
            mine->Commited = true;
            changed = true;
        }
    }
    return changed;
}

void VORN_GameLogList::Clear() {
    m_logs.clear();
    m_byIdentity.clear();
}

platform::DateTime VORN_GameLogList::TooOldDay() {
    return platform::DateTime::Today().AddDays(-TOO_OLD_DAYS);
}

void VORN_GameLogList::Reindex() {
    m_byIdentity.clear();
    // Walking in list order makes the earliest remaining duplicate the indexed one.
    for (const auto& l : m_logs) m_byIdentity.try_emplace(l->IdentityKey(), l);
}
