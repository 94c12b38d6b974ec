#pragma once
// An ordered list of game-log records, shared by reference (the same record object may sit in the
// manager's list and in a database pass under way), with an index so that finding a record by its
// identity costs the same for a list of ten records as for one of ten thousand.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "account/VORN_GamePlayerLog.h"
#include "platform/core/DateTime.h"

class VORN_GameLogList {
public:
    using LogPtr = std::shared_ptr<VORN_GamePlayerLog>;

    // Today at 00:00 less this many days: the age limit of credited records.
    static constexpr int TOO_OLD_DAYS = 7;
    // A result is credited while it is younger than this many days, whatever the age limit; the
    // rounds' tombstones are kept a day longer, so a result credited on one device is never credited
    // again on another. An own record older than that, never credited, is dropped.
    static constexpr int CREDIT_DAYS = 30;
    static constexpr int TOMBSTONE_DAYS = CREDIT_DAYS + 1;

    // Appends the record (shared, not copied).
    void Add(LogPtr log);
    // Appends a copy.
    LogPtr Add(const VORN_GamePlayerLog& log);
    // The same object, else the first record of the same identity; null when none.
    LogPtr FindLog(const VORN_GamePlayerLog& log) const;
    // The record or the list's record of the same identity is credited.
    bool IsCommited(const VORN_GamePlayerLog& log) const;
    // Merges records read from the database: one that is missing is appended; for one that is here,
    // the local copy gets IsDb (when the other has it) and, when the other is credited, Commited. True when
    // anything changed (a record appended, a local copy without IsDb or with Commited raised).
    bool MergeLogs(const std::vector<LogPtr>& others);
    // Removes every record for which pred holds; the number removed.
    template <class Pred>
    size_t RemoveIf(Pred pred) {
        size_t before = m_logs.size();
        std::vector<LogPtr> kept;
        kept.reserve(m_logs.size());
        for (auto& l : m_logs)
            if (!pred(*l)) kept.push_back(std::move(l));
        m_logs = std::move(kept);
        Reindex();
        return before - m_logs.size();
    }
    void Clear();

    // Today at 00:00 less TOO_OLD_DAYS days.
    static platform::DateTime TooOldDay();

    size_t Count() const { return m_logs.size(); }
    bool Empty() const { return m_logs.empty(); }
    const LogPtr& operator[](size_t i) const { return m_logs.at(i); }
    std::vector<LogPtr>::const_iterator begin() const { return m_logs.begin(); }
    std::vector<LogPtr>::const_iterator end() const { return m_logs.end(); }

private:
    void Reindex();

    std::vector<LogPtr> m_logs;
    std::unordered_map<std::string, LogPtr> m_byIdentity;  // first record of each identity
};
