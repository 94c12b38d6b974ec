/*
 * Collects round results in Logs, mirrors them in one file for the user named by m_fileUserId, and
 * runs the passes that reconcile them with the database. AddLog appends its line at once; other
 * changes set IsDirty, and SaveFile then rewrites the whole file. RefreshFileDb is the full run:
 * LoadFile, then CommitDb and Reconcile, which merges the records the database returns and uploads
 * those still pending, and RemoveOld last. The routines and the database answers compare the
 * m_generation they started with to the present one, and give up once DropUser has raised it.
 */
#include "account/VORN_GameLogManager.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_SafeId.h"
#include "account/VORN_User.h"
#include "account/VORN_UserFile.h"
#include "foundation/core/MainThreadCall.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

namespace {

using H = VORN_ActionHelper;

// Game ids are stamps, or "R" and a stamp: letters and digits only, so that a round key can be told
// from the writer part of a database key.
bool IsGameId(const std::string& id) {
    // A comma in an id would also shift the fields of the line that AsString writes.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::string FileNameOf(const std::string& userId) {
    return userId.empty() ? std::string() : fmt::format("gp{}.txt", VORN_FormatHelper::GetMd5({userId}));
}

// Calls work with the manager of that instance id when it still exists.
template <class F>
void WithManager(uint64_t id, F work) {
    // The manager is looked up by id instead of being captured by pointer, because it may be gone
    // when a database answer arrives; work is then not run at all.
    platform::Player* p = platform::Player::Current();
    if (!p) return;
    for (VORN_GameLogManager* m : p->FindObjectsOfType<VORN_GameLogManager>(true))
        if (m->InstanceId() == id) {
            work(*m);
            return;
        }
}

}  // namespace

VORN_GameLogManager* VORN_GameLogManager::Instance() {
    return platform::CurrentInstance<VORN_GameLogManager>();
}

void VORN_GameLogManager::Awake() {
    player().Registry().SetInstance<VORN_GameLogManager>(this);
}

void VORN_GameLogManager::OnDestroy() {
    player().Registry().ClearInstance<VORN_GameLogManager>(this);
}

std::string VORN_GameLogManager::GetFilename() {
    VORN_User* user = VORN_User::CurrentUser();
    return user ? FileNameOf(user->UserId) : std::string();
}

// Has to run before Logs or the file is used, since the signed-in user can change between two
// calls without OnLogout. While the user stays the same, at most the member id is updated.
bool VORN_GameLogManager::SyncOwner() {
    VORN_User* user = VORN_User::CurrentUser();
    if (!user || user->UserId.empty()) return false;
    if (user->UserId == m_fileUserId) {
        if (user->MemberId != m_fileMemberId) {
            m_fileMemberId = user->MemberId;
            IsDirty = true;  // the file belongs in the folder of the member id the user has now
        }
        return true;
    }
    // Another user than the one Logs was kept for: that user's changes go to that user's file, and
    // nothing of them stays for this one.
    if (!m_fileUserId.empty()) DropUser();
    m_fileUserId = user->UserId;
    m_fileMemberId = user->MemberId;
    return true;
}

void VORN_GameLogManager::DropUser() {
    // The save comes first: it needs Logs, m_fileUserId and m_fileMemberId, which still belong to
    // the old user here even if somebody else is signed in by now.
    SaveFile();
    // Passes under way (routines and database answers) see the generation change and end; they are
    // not stopped here, as this may run inside one of them.
    ++m_generation;
    Logs.Clear();
    IsDirty = false;
    // Without this, LoadFile would take the file as already read if the same user came back, and
    // Logs would stay empty.
    prevLoadedFilename.clear();
    m_fileUserId.clear();
    m_fileMemberId.clear();
}

void VORN_GameLogManager::OnLogout() {
    try {
        DropUser();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnLogout");
    }
}

void VORN_GameLogManager::AddLog(const platform::DateTime& logTime, const std::string& gameId,
                                 int32_t gameRound, const std::string& playerId, int64_t betChips,
                                 int64_t wonChips) {
    try {
        if (!IsGameId(gameId) || gameRound <= 0 || !VORN_SafeId::IsSafeId(playerId))
            throw std::invalid_argument("not a loggable round");
        if (!SyncOwner()) throw std::logic_error("nobody signed in");
        auto log = Logs.Add(VORN_GamePlayerLog(logTime, gameId, gameRound, playerId, betChips, wonChips));
        const std::string filename = FileNameOf(m_fileUserId);
        // Appending one line spares rewriting the whole file. When it fails, the record is still
        // in Logs, and IsDirty makes the next SaveFile write it with all the others.
        if (!VORN_UserFile(m_fileMemberId).AppendGameLog(filename, log->AsString())) IsDirty = true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AddLog");
    }
}

void VORN_GameLogManager::SaveFile() {
    try {
        if (!IsDirty || m_fileUserId.empty()) return;
        std::vector<std::string> lines;
        lines.reserve(Logs.Count());
        for (const auto& log : Logs) lines.push_back(log->AsString());
        VORN_UserFile file(m_fileMemberId);
        const std::string folder = file.GetFolderPath();
        if (folder.empty()) throw std::runtime_error("no folder for the game-log file");
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!file.WriteFileLines(FileNameOf(m_fileUserId), lines)) throw std::runtime_error("write failed");
        // Cleared only after a successful write, so that a failed save is tried again by the next
        // SaveFile.
        IsDirty = false;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SaveFile");
    }
}

void VORN_GameLogManager::LoadFile() {
    if (!SyncOwner()) return;
    const std::string filename = FileNameOf(m_fileUserId);
    // Once the file has been merged, Logs already holds its records, so it is not read again until
    // DropUser clears the name.
    if (filename == prevLoadedFilename) return;
    // When Logs starts empty, what is read is already in the file and needs no rewrite; records
    // logged before the load can make the merged list differ from it.
    const bool wasEmpty = Logs.Empty();
    auto lines = VORN_UserFile(m_fileMemberId).ReadFileLines(filename);
    // The name is not recorded on this path, so a later call tries the read again.
    if (!lines) return;
    for (const std::string& line : *lines) {
        if (line.empty()) continue;
        VORN_GamePlayerLog read = VORN_GamePlayerLog::FromString(line);
        if (!read.IsValid()) {
            IsDirty = true;  // the next save leaves the line out
            continue;
        }
        if (auto mine = Logs.FindLog(read)) {
            bool raised = false;
            // Marks are only raised here, never lowered, so a credited line in the file wins over
            // an uncredited copy in memory.
            if (read.Commited && !mine->Commited) mine->Commited = raised = true;
            if (read.IsDb && !mine->IsDb) mine->IsDb = raised = true;
            if (raised && !wasEmpty) IsDirty = true;
        } else {
            Logs.Add(read);
            if (!wasEmpty) IsDirty = true;
        }
    }
    prevLoadedFilename = filename;
}

void VORN_GameLogManager::CommitDb(bool saveCacheFileOnly, Action finishAction) {
    RunOnMainThread(*this,
                    [saveCacheFileOnly, finishAction = std::move(finishAction)](VORN_GameLogManager& m) {
                        m.StartCoroutine(m.CommitRoutine(saveCacheFileOnly, finishAction, m.m_generation));
                    });
}

platform::Routine VORN_GameLogManager::CommitRoutine(bool saveCacheFileOnly, Action finishAction,
                                                     uint64_t generation) {
    co_await platform::WaitForEndOfFrame{};
    if (generation != m_generation) co_return;
    // If this drops a previous user, m_generation rises; Reconcile then works with the new value
    // because it reads the member itself.
    SyncOwner();
    SaveFile();
    // finishAction is not called on this path, nor when the generation check above ends the
    // routine.
    if (saveCacheFileOnly) co_return;
    Reconcile(std::move(finishAction));
}

void VORN_GameLogManager::RefreshFileDb(Action finishAction) {
    RunOnMainThread(*this, [finishAction = std::move(finishAction)](VORN_GameLogManager& m) {
        m.StartCoroutine(m.RefreshRoutine(m.m_generation, finishAction));
    });
}

platform::Routine VORN_GameLogManager::RefreshRoutine(uint64_t generation, Action finishAction) {
    co_await platform::WaitForEndOfFrame{};
    if (generation != m_generation) co_return;
    LoadFile();
    const uint64_t id = InstanceId();
    // RemoveOld waits for the end of the pass, so that records still to be credited or uploaded
    // are not thrown out before it.
    CommitDb(false, [id, finishAction] {
        WithManager(id, [](VORN_GameLogManager& m) { m.RemoveOld(); });
        H::CallNextAction(finishAction);
    });
}

void VORN_GameLogManager::Reconcile(Action finishAction) {
    VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
    if (!db || m_fileUserId.empty()) {
        H::CallNextAction(finishAction);
        return;
    }
    const uint64_t id = InstanceId();
    const uint64_t generation = m_generation;
    db->CommitDbGameLog(Logs, [id, generation, finishAction](
                                  int32_t /*count*/, const std::vector<VORN_GameLogList::LogPtr>& loaded) {
        WithManager(id, [&](VORN_GameLogManager& m) {
            // An answer for an older generation returns without calling finishAction, so a caller
            // must not count on it after a sign-out.
            if (generation != m.m_generation) return;
            // Merging first gives IsDb to local records that the database returned with that mark,
            // so they are left out of pending below.
            m.Logs.MergeLogs(loaded);
            // The pass may have raised marks of records in Logs (credited here, or shown credited by a
            // tombstone): the file is rewritten once.
            m.IsDirty = true;
            m.SaveFile();
            VORN_GameLogList pending;
            const platform::DateTime limit = VORN_GameLogList::TooOldDay();
            for (const auto& log : m.Logs)
                if (!log->IsDb && !log->IsTooOld(limit)) pending.Add(log);
            VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
            if (!db) {
                H::CallNextAction(finishAction);
                return;
            }
            db->SaveGameLog(pending, [id, generation, finishAction](int32_t saved) {
                WithManager(id, [&](VORN_GameLogManager& m) {
                    if (generation != m.m_generation) return;
                    if (saved > 0) m.IsDirty = true;
                    m.SaveFile();
                    H::CallNextAction(finishAction);
                });
            });
        });
    });
}

void VORN_GameLogManager::RemoveOld() {
    try {
        const platform::DateTime limit = VORN_GameLogList::TooOldDay();
        const platform::DateTime othersLimit = platform::DateTime::Today().AddDays(-KEEP_OTHERS_DAYS);
        const platform::DateTime creditLimit =
            platform::DateTime::Today().AddDays(-VORN_GameLogList::CREDIT_DAYS);
        const std::string& uid = m_fileUserId;
        // Another player's record stays until it is uploaded (or too old to be of use to its player).
        size_t removed = Logs.RemoveIf([&](const VORN_GamePlayerLog& l) {
            if (l.PlayerId != uid) return l.IsDb || l.IsTooOld(othersLimit);
            // With the limits of 7 and 30 days, an own record 10 days old is dropped if credited
            // and kept if not; at 40 days it goes either way.
            return (l.Commited && l.IsTooOld(limit)) || l.IsTooOld(creditLimit);
        });
        // And never more than MAX_OTHERS_KEPT of them waiting: the oldest go first.
        std::vector<platform::DateTime> waiting;
        for (const auto& l : Logs)
            if (l->PlayerId != uid) waiting.push_back(l->LogTime);
        if (waiting.size() > MAX_OTHERS_KEPT) {
            const size_t excess = waiting.size() - MAX_OTHERS_KEPT;
            // Puts the excess-th oldest time at index excess - 1. With 2003 records waiting,
            // excess is 3 and waiting[2] is the third oldest time. Only the copied times are
            // reordered, not Logs.
            std::nth_element(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(excess - 1),
                             waiting.end());
            const platform::DateTime cut = waiting[excess - 1];
            size_t left = excess;
            removed += Logs.RemoveIf([&](const VORN_GamePlayerLog& l) {
                // Several records can share the time in cut; left ends the removal after exactly
                // excess of them.
                if (left == 0 || l.PlayerId == uid || l.LogTime > cut) return false;
                --left;
                return true;
            });
        }
        if (removed > 0) IsDirty = true;
        SaveFile();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RemoveOld");
    }
}

VORN_GameLogManager::Credit VORN_GameLogManager::SumCredit(
    const std::vector<VORN_GameLogList::LogPtr>& credited, const platform::DateTime& now) {
    Credit c;
    const platform::DateTime today = now.Date();
    // The weekday counts from Sunday as 0, so on a Wednesday the week starts 3 days back.
    const platform::DateTime weekStart = today.AddDays(-static_cast<int>(today.DayOfWeek()));
    for (const auto& log : credited) {
        if (!log) continue;
        ++c.Count;
        c.Chips += log->WonChips;
        const int64_t s = log->Score();
        c.Score += s;
        // The sums are nested: a result logged today is counted in all three, which ApplyCredit
        // relies on when it subtracts one from another.
        if (log->LogTime >= weekStart) c.WeekScore += s;
        if (log->LogTime >= today) c.DayScore += s;
    }
    return c;
}

void VORN_GameLogManager::ApplyCredit(const Credit& credit) {
    VORN_User* user = VORN_User::CurrentUser();
    if (!user || credit.Count == 0) return;
    if (auto* m = Instance()) m->m_lastCredit = credit;
    // Each result counts for the day and the week it was logged in: the part logged today adds to the
    // daily and weekly scores, the rest of this week to the weekly score, the rest to all-time alone.
    const int64_t older = credit.Score - credit.WeekScore;
    const int64_t earlierThisWeek = credit.WeekScore - credit.DayScore;
    if (older > 0) user->AddScore(older, false, false);
    if (earlierThisWeek > 0) user->AddScore(earlierThisWeek, false, true);
    if (credit.DayScore > 0) user->AddScore(credit.DayScore, true, true);
    if (credit.Chips != 0) user->AddOnItems(credit.Chips, 0, std::nullopt);
}
