#pragma once
// Keeps the game-log records of the table results this client logged, in memory (Logs) and in the
// signed-in user's game-log file, and on each lobby entry reconciles them with the database: the
// user's own results not credited before reach the chip balance and the scores, and the records of
// other players are uploaded under their ids.
//
// The file is {user folder of MemberId}/gp{md5 of UserId}.txt, one VORN_GamePlayerLog line per record.
// A scene-resident singleton; everything runs on the main thread (the queued operations hand their work
// to Loom and may be called from any thread).
//
// Bounds: another player's record waits here until it is uploaded, but never longer than
// KEEP_OTHERS_DAYS and never more than MAX_OTHERS_KEPT of them (the oldest go first). An own record is
// credited once, also past the age limit (up to CREDIT_DAYS of VORN_GameLogList); after that it is
// dropped when older than the age limit.

#include <cstdint>
#include <functional>
#include <string>

#include "account/VORN_GameLogList.h"
#include "platform/core/DateTime.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

class VORN_GameLogManager : public platform::Component {
public:
    using Action = std::function<void()>;

    static constexpr int KEEP_OTHERS_DAYS = 7;
    static constexpr size_t MAX_OTHERS_KEPT = 2000;

    // What one crediting pass added to the user record, split by when the results were logged so that
    // each result counts for the day and the week it was logged in.
    struct Credit {
        int32_t Count = 0;      // records credited
        int64_t Chips = 0;      // sum of the net results (negative: the balance falls)
        int64_t Score = 0;      // all-time score added
        int64_t WeekScore = 0;  // of it, logged in the current week (Sunday 00:00 on)
        int64_t DayScore = 0;   // of that, logged today
    };

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_GameLogManager* Instance();

    VORN_GameLogList Logs;
    bool IsDirty = false;
    std::string prevLoadedFilename;

    // Records one result (both marks false) and appends its line to the file.
    void AddLog(const platform::DateTime& logTime, const std::string& gameId, int32_t gameRound,
                const std::string& playerId, int64_t betChips, int64_t wonChips);
    // Queued: saves the file at the end of the frame; unless saveCacheFileOnly, then reconciles with
    // the database, saves again and calls finishAction.
    void CommitDb(bool saveCacheFileOnly, Action finishAction = {});
    // Queued: the lobby-entry run: load the file, reconcile, drop what is no longer needed; then the
    // optional finishAction.
    void RefreshFileDb(Action finishAction = {});
    // The user signs out: the file is saved for that user, then Logs is emptied and every pass under
    // way is dropped, so nothing of that user reaches the next user's file.
    void OnLogout();

    // "gp{md5 of UserId}.txt" of the signed-in user; "" without one.
    static std::string GetFilename();
    // Splits credited records by the day and the week they were logged in, as of now.
    static Credit SumCredit(const std::vector<VORN_GameLogList::LogPtr>& credited,
                            const platform::DateTime& now);
    // Adds a credit to the signed-in user: the chips to the balance (stored with its log), the score
    // to the all-time score, the day and week parts to the daily and weekly scores.
    static void ApplyCredit(const Credit& credit);

    // The last crediting pass (for the screens and the tests).
    const Credit& LastCredit() const { return m_lastCredit; }

    void Awake() override;
    void OnDestroy() override;

private:
    // Makes Logs the records of the signed-in user; false without one.
    bool SyncOwner();
    // Saves the file of the user Logs is kept for, then forgets that user and every pass under way.
    void DropUser();
    void LoadFile();
    void SaveFile();
    void RemoveOld();
    void Reconcile(Action finishAction);
    platform::Routine CommitRoutine(bool saveCacheFileOnly, Action finishAction, uint64_t generation);
    platform::Routine RefreshRoutine(uint64_t generation, Action finishAction);

    uint64_t m_generation = 0;  // raised by OnLogout: answers of an older pass are dropped
    std::string m_fileUserId;   // the user whose file Logs mirrors
    std::string m_fileMemberId;
    Credit m_lastCredit;
};
