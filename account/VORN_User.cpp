/*
 * Holds the state of the signed-in account and keeps it in step with the cloud database, local
 * files and the ranking service. Work that must run on the main thread goes through Queued, other
 * steps run on the spot in Step, and both log a failure instead of letting it out. Answers that
 * arrive later carry a weak handle and the m_SignIn number of their request; OnLogout raises that
 * number, so a late answer does not write into the next sign-in. The lobby and daily-reward
 * routines wait for load flags before they act.
 */
#include "account/VORN_User.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "account/Ranking100.h"
#include "account/UserDbRecord.h"
#include "account/VORN_GameLogManager.h"
#include "account/VORN_MemberManager.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_SafeId.h"
#include "account/VornRankingController.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FileHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "lobby/VORN_DailyRewardController.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Player.h"

namespace {

// Rethrows the exception being handled to find out its type, so it may only be called from inside
// a catch block; with no exception in flight the bare throw would end the process.
void Log(const char* name) {
    try {
        throw;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, name);
    } catch (...) {
        VORN_FormatHelper::LogException(name);
    }
}

// Runs fn on the main thread for the user, if it still exists; a failure goes to the hook under name.
template <class Fn>
void Queued(VORN_User* user, const char* name, Fn fn) {
    // Only the object's existence is checked later, not the sign-in: fn sees the fields as they
    // are when the queue reaches it. Work that depends on the sign-in has to compare m_SignIn
    // itself.
    platform::Weak<VORN_User> self(user);
    Loom::QueueOnMainThread([self, name, fn = std::move(fn)]() mutable {
        VORN_User* u = self.get();
        if (!u) return;
        try {
            fn(*u);
        } catch (...) {
            Log(name);
        }
    });
}

// For " Ann " first is 1 and the last kept position is 3, which gives length 3. Text of nothing
// but whitespace returns early, so the second search always finds a character.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

// Runs fn at once on the calling thread and ends its exception here, so the steps after it still
// run. The caller is not told about a failure.
template <class Fn>
void VORN_User::Step(const char* name, Fn&& fn) {
    try {
        fn();
    } catch (...) {
        Log(name);
    }
}

VORN_User* VORN_User::CurrentUser() {
    return platform::CurrentInstance<VORN_User>();
}

// The letter g belongs to GOOGLE, so GUEST is t. NONE has no letter and gives an empty string.
std::string VORN_User::AccountTypeToString(AUTH_ACCOUNT_TYPE type) {
    switch (type) {
        case AUTH_ACCOUNT_TYPE::GUEST:
            return "t";
        case AUTH_ACCOUNT_TYPE::EMAIL:
            return "e";
        case AUTH_ACCOUNT_TYPE::APPLE:
            return "a";
        case AUTH_ACCOUNT_TYPE::FACEBOOK:
            return "f";
        case AUTH_ACCOUNT_TYPE::GOOGLE:
            return "g";
        default:
            return {};
    }
}

// ---- sign-in, lobby and sign-out ----

void VORN_User::BeforeLoadDb() {
    Queued(this, "BeforeLoadDb", [](VORN_User& user) {
        // Cleared before the load starts, so that LoadGameChipPostLog waits for this user's scores
        // and not for those of an earlier load.
        user.m_IsScoreRankFileLoaded = false;
        user.scoreRankRecord = ScoreRankRecord(user.UserId);
        platform::Weak<VORN_User> self(&user);
        const uint64_t signIn = user.m_SignIn;
        user.scoreRankRecord.Load([self, signIn] {
            VORN_User* u = self.get();
            // Drops the answer if the user signed out while the file was loading; the record then
            // belongs to another sign-in.
            if (!u || u->m_SignIn != signIn) return;
            u->m_IsScoreRankFileLoaded = true;
            ScoreRankRecord& r = u->scoreRankRecord;
            bool changed = false;
            // Points from an earlier day or week are set to zero while the total stays. The start
            // times are left old, so the next AddScore still sees a new period and stamps it.
            if (!IsDailyScoreTime(r.DailyStartTime) && r.ScoreDaily != 0) {
                r.ScoreDaily = 0;
                changed = true;
            }
            if (!IsWeeklyScoreTime(r.WeeklyStartTime) && r.ScoreWeekly != 0) {
                r.ScoreWeekly = 0;
                changed = true;
            }
            if (changed) r.Save();
        });
    });
}

void VORN_User::OnLogin() {
    Queued(this, "OnLogin", [](VORN_User& user) {
        // Each call has its own Step, so a missing shell, for example, does not keep the user from
        // being saved. LoadConfig, NotifyUserChanged and PrepareDailyReward queue their work
        // themselves, so it need not be done when the next step begins.
        user.Step("LoadConfig", [&] { user.LoadConfig(); });
        user.Step("NotifyUserChanged", [&] { user.NotifyUserChanged(); });
        user.Step("PrepareDailyReward", [&] { user.PrepareDailyReward(); });
        user.Step("ResetGameLobby", [&] {
            GameManager* shell = GameManager::Instance();
            if (!shell) throw std::logic_error("no shell");
            shell->ResetGameLobby();
        });
        // Passes false because the listeners have already been notified by the step above.
        user.Step("SaveToCloud", [&] { user.SaveToCloud(false); });
    });
}

void VORN_User::OnEnterLobby() {
    Queued(this, "OnEnterLobby", [](VORN_User& user) {
        // Entering the lobby again replaces a routine that is still waiting, so two of them never
        // compensate the score side by side.
        if (user.IsRunning(user.loadGameChipPostLogRoutine))
            user.StopCoroutine(user.loadGameChipPostLogRoutine);
        user.loadGameChipPostLogRoutine = user.StartCoroutine(user.LoadGameChipPostLog());
    });
}

// Waits twice, in this order: CompensateScore compares with the local total and needs the score
// file, while the game logs are refreshed only once the user is loaded. OnLogout stops the routine
// if it is still waiting.
platform::Routine VORN_User::LoadGameChipPostLog() {
    platform::WaitUntil scoresLoaded{[this] { return m_IsScoreRankFileLoaded; }};
    co_await scoresLoaded;
    Step("CompensateScore", [&] { CompensateScore(); });
    platform::WaitUntil loaded{[this] { return IsLoaded; }};
    co_await loaded;
    Step("RefreshFileDb", [&] {
        VORN_GameLogManager* logs = VORN_GameLogManager::Instance();
        if (!logs) throw std::logic_error("no game-log manager");
        logs->RefreshFileDb();
    });
}

void VORN_User::CompensateScore() {
    VornRankingController* ranking = VornRankingController::Instance();
    if (!ranking) throw std::logic_error("no ranking controller");
    platform::Weak<VORN_User> self(this);
    const uint64_t signIn = m_SignIn;
    // Sends zeros for all three scores, as only the service's own total is wanted from the answer.
    ranking->GetRankWithRetry(UserId, GetDisplayName(), 0, 0, 0,
                              [self, signIn](bool ok, const std::shared_ptr<Ranking100>& rankings) {
                                  VORN_User* u = self.get();
                                  if (!u || u->m_SignIn != signIn || !ok || !rankings) return;
                                  // With 500 in the ranking and 420 here, 80 points are added;
                                  // with 600 here the difference is -100 and 0 is added, so the
                                  // local total is never lowered. AddScore runs even for 0 and so
                                  // still refreshes the ranks, and the daily and weekly points
                                  // stay untouched.
                                  const int64_t missing = rankings->Score - u->Score();
                                  u->AddScore(missing > 0 ? missing : 0, false, false);
                              });
}

// OnLogout replaces the score record without saving it, so a change not yet written has to be
// saved here first.
void VORN_User::BeforeLogout() {
    Step("BeforeLogout", [&] { scoreRankRecord.Save(); });
}

void VORN_User::OnLogout() {
    // Has to run before the fields are cleared: SaveConfig writes nothing once AccountType is
    // NONE.
    Step("SaveConfig", [&] { SaveConfig(); });
    Step("SaveMissions", [&] { SaveMissions(false); });
    // The user's game logs are saved for this user and dropped, before anything of the user goes.
    Step("GameLogsOnLogout", [&] {
        if (VORN_GameLogManager* logs = VORN_GameLogManager::Instance()) logs->OnLogout();
    });
    // From here on, answers to requests of this sign-in find a different number and leave the
    // fields alone. It must change before the reset below, or such an answer could fill a cleared
    // field again.
    ++m_SignIn;
    // Both routines wait on flags that are reset below; left running, they would wake up on the
    // next user's data.
    if (IsRunning(loadGameChipPostLogRoutine)) StopCoroutine(loadGameChipPostLogRoutine);
    if (IsRunning(prepareDailyRewardRoutine)) StopCoroutine(prepareDailyRewardRoutine);
    loadGameChipPostLogRoutine = {};
    prepareDailyRewardRoutine = {};
    AccountType = AUTH_ACCOUNT_TYPE::NONE;
    SnsUid.clear();
    Email.clear();
    DisplayName.clear();
    SnsDisplayName.clear();
    PhotoUri.clear();
    SnsPhotoUri.clear();
    ChipAmount = 0;
    // The counter m_ChipChangeIds is not reset with the list, so a change of the next sign-in does
    // not take the id of one dropped here.
    m_UnsavedChips.clear();
    PhotoIndex = 0;
    UploadPhotoZ = 0;
    SnsPhotoZ = 0;
    VipEndTime = platform::DateTime();
    IsLoaded = false;
    IsMissionLoaded = false;
    m_IsMissionLoadFailed = false;
    missionRecord.reset();
    Step("StopLoadingPhoto", [&] {
        if (VORN_MemberManager* members = VORN_MemberManager::Instance()) {
            members->StopLoadingPhoto();
            members->StopLoadingSnsPhoto();
        }
    });
    scoreRankRecord = ScoreRankRecord();
    m_Ranking100.reset();
    m_IsScoreRankFileLoaded = false;
    config = UserConfig();
    // The error_code form keeps a folder that is missing or cannot be removed from throwing.
    Step("ClearImageCache", [&] {
        std::error_code ec;
        std::filesystem::remove_all(player().CacheFolder() / "images", ec);
    });
}

// ---- persistence ----

std::string VORN_User::ToJson() const {
    return UserDbRecord::FromUser(*this).ToJson();
}

void VORN_User::FromJson(const std::string& json) {
    // The record is filled from this user before the JSON is laid over it. If Overwrite throws,
    // CopyTo is not reached and the user keeps its values.
    UserDbRecord record = UserDbRecord::FromUser(*this);
    record.Overwrite(json);
    record.CopyTo(*this);
}

// Throws without a database controller, so callers wrap it in a Step. Listeners are notified first
// and hear of the change even if the save cannot start.
void VORN_User::SaveToCloud(bool notifyChange) {
    if (notifyChange) NotifyUserChanged();
    VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
    if (!db) throw std::logic_error("no database controller");
    db->SaveUser(UserId, ToJson(), {});
}

// ---- balance and VIP ----

void VORN_User::AddOnItems(int64_t addonChips, int32_t vipHours, const std::optional<std::string>& logId) {
    // Chips and VIP time are handled in separate steps, so a failure to save one does not hold
    // back the other. The changed flag is set before the calls that can throw, which is why
    // listeners are still notified after a failed save.
    bool changed = false;
    Step("AddOnItems", [&] {
        // A negative amount is valid and lowers the balance; only zero is skipped.
        if (addonChips != 0) {
            ChipAmount += addonChips;
            changed = true;
            // Listed before the save is tried: if SaveUnsavedChips throws for want of a
            // controller, the change stays unsent and goes out with the next one.
            m_UnsavedChips.push_back({addonChips, logId});
            SaveUnsavedChips();
        }
    });
    Step("AddOnItems", [&] {
        if (vipHours > 0) {
            const platform::DateTime now = platform::DateTime::Now();
            // Running VIP time is extended and expired time starts from now. At 12:00, two hours
            // added to an end of 15:00 give 17:00, and to an end of 10:00 they give 14:00, plus
            // the buffer minutes that each grant adds.
            const platform::DateTime base = VipEndTime >= now ? VipEndTime : now;
            VipEndTime = base.AddHours(vipHours).AddMinutes(VIP_BUFFER_MINUTES);
            changed = true;
            VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
            if (!db) throw std::logic_error("no database controller");
            db->SaveUserVipHours(UserId, vipHours, VipEndTime, logId, {});
        }
    });
    if (changed) NotifyUserChanged();
}

// Each change waits in m_UnsavedChips until the cloud has stored it, so one that failed goes again with
// the next change instead of being lost; the record then shows the stored balance and what is still
// under way.
void VORN_User::SaveUnsavedChips() {
    VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
    if (!db) throw std::logic_error("no database controller");
    // The changes are copied out first, because an answer erases entries from m_UnsavedChips and
    // would break a loop over that list if it came during the call.
    std::vector<ChipChange> toSend;
    for (ChipChange& change : m_UnsavedChips) {
        if (change.sent) continue;
        // Keeps the next call from sending this change a second time while its answer is still
        // due.
        change.sent = true;
        // A change that is sent again gets a new, higher id, so the ids follow the order of
        // sending. The erase in the answer below relies on that.
        change.id = ++m_ChipChangeIds;
        toSend.push_back(change);
    }
    for (const ChipChange& change : toSend) {
        const uint64_t id = change.id;
        platform::Weak<VORN_User> self(this);
        const uint64_t signIn = m_SignIn;
        db->SaveUserChips(UserId, change.chips, ChipAmount, change.logId, {},
                          [self, signIn, id](bool ok, bool, int64_t stored) {
                              VORN_User* u = self.get();
                              if (!u || u->m_SignIn != signIn) return;
                              auto& list = u->m_UnsavedChips;
                              auto it = std::find_if(list.begin(), list.end(),
                                                     [id](const ChipChange& c) { return c.id == id; });
                              // The answer to a later change has already settled this one, and its
                              // newer balance must not be replaced by the older one.
                              if (it == list.end()) return;
                              if (!ok) {
                                  it->sent = false;  // goes again with the next change
                                  return;
                              }
                              // Changes are stored in the order sent: one sent before this one and
                              // still unanswered lost its answer with its connection (the cloud stored
                              // it or not; it is in `stored` if it was).
                              std::erase_if(list, [id](const ChipChange& c) { return c.sent && c.id <= id; });
                              // The stored balance lacks what is still in the list. From 1000,
                              // with +100 and +50 sent, the answer to the first brings 1100;
                              // adding the pending 50 gives the 1150 already shown, so nobody is
                              // notified. Had the cloud answered 1070, the amount would become
                              // 1120.
                              int64_t pending = 0;
                              for (const ChipChange& c : list) pending += c.chips;
                              if (u->ChipAmount != stored + pending) {
                                  u->ChipAmount = stored + pending;
                                  u->NotifyUserChanged();
                              }
                          });
    }
}

// The bonus is stored only if the cloud has no balance yet. If one exists, the answer still
// updates ChipAmount but reports false. The callback's own exceptions are logged in done and go no
// further.
void VORN_User::AddFirstTimeBonus(int64_t chips, std::function<void(bool granted)> finishAction) {
    auto done = [finishAction](bool granted) {
        if (!finishAction) return;
        try {
            finishAction(granted);
        } catch (...) {
            Log("AddFirstTimeBonus");
        }
    };
    try {
        VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
        if (!db) throw std::logic_error("no database controller");
        platform::Weak<VORN_User> self(this);
        const uint64_t signIn = m_SignIn;
        db->SaveUserChipsIfAbsent(UserId, chips, [self, signIn, done](bool ok, bool created, int64_t stored) {
            VORN_User* u = self.get();
            // After a sign-out the caller still gets an answer, but the fields of the next user
            // are not touched.
            if (!u || u->m_SignIn != signIn) return done(false);
            if (ok) {
                // The answer covers only what the cloud has stored, so changes still waiting are
                // added on top, as in SaveUnsavedChips.
                int64_t pending = 0;
                for (const ChipChange& c : u->m_UnsavedChips) pending += c.chips;
                u->ChipAmount = stored + pending;
                u->NotifyUserChanged();
            }
            done(ok && created);
        });
    } catch (...) {
        Log("AddFirstTimeBonus");
        // The request could not be started, so no answer will come from it and the caller is told
        // here.
        done(false);
    }
}

// Sets the local balance only: nothing is sent to the cloud and nothing joins m_UnsavedChips. A
// change that has to be stored goes through AddOnItems.
void VORN_User::SetChips(int64_t amount) {
    Queued(this, "SetChips", [amount](VORN_User& user) {
        user.ChipAmount = amount;
        user.NotifyUserChanged();
    });
}

// Like SetChips, this changes the local value and notifies, without saving it.
void VORN_User::SetVipEndTime(const platform::DateTime& dt) {
    Queued(this, "SetVipEndTime", [dt](VORN_User& user) {
        user.VipEndTime = dt;
        user.NotifyUserChanged();
    });
}

// The end time itself still counts as VIP, the same comparison AddOnItems uses to choose its base.
bool VORN_User::IsVip() const {
    return VipEndTime >= platform::DateTime::Now();
}

// ---- missions ----

void VORN_User::LoadMissions(const std::string& json) {
    Queued(this, "LoadMissions", [json](VORN_User& user) {
        try {
            std::optional<MissionDbRecord> stored;
            // Empty text means the cloud has no mission record; the local file is then taken as it
            // is.
            if (!json.empty()) {
                stored.emplace();
                stored->Overwrite(json);
            }
            MissionDbRecord local;
            local.LoadFile(user.MemberId);
            bool changed = false;
            if (stored) {
                MissionDbRecord& d = *stored;
                changed = true;
                // The higher status wins for these two missions, so progress made on either side
                // is kept.
                d.m1 = std::max(d.m1, local.m1);
                d.m2 = std::max(d.m2, local.m2);
                const platform::DateTime dTime = d.DailyPlayCountTime();
                const platform::DateTime lTime = local.DailyPlayCountTime();
                // The daily count belongs to its day, so the later time wins with status and count
                // together. A cloud count of 3 from Monday gives way to a local count of 1 from
                // Tuesday. If the cloud's time is later, its values stay.
                if (dTime.IsEmpty() || dTime < lTime) {
                    d.m3 = local.m3;
                    d.m3c = local.m3c;
                    d.DailyPlayCountTime(lTime);
                } else if (dTime == lTime) {
                    // With equal times the higher status wins and brings its own count; only with
                    // equal status does the higher count decide.
                    if (d.m3 < local.m3) {
                        d.m3 = local.m3;
                        d.m3c = local.m3c;
                    } else if (d.m3 == local.m3 && d.m3c < local.m3c) {
                        d.m3c = local.m3c;
                    }
                }
                user.missionRecord = std::move(d);
            } else {
                user.missionRecord = std::move(local);
            }
            MissionDbRecord& r = *user.missionRecord;
            // A count from an earlier day is void and starts again at zero. Within today, a count
            // below the goal forces the status back to NOT_READY, even if the merge brought a
            // higher one.
            if (!IsDailyScoreTime(r.DailyPlayCountTime())) {
                user.ResetDailyPlay();
                changed = true;
            } else if (r.m3c < MISSION_DAILY_PLAY_COUNT) {
                r.m3 = MISSION_STATUS::NOT_READY;
                changed = true;
            }
            // Must be set before the save, since SaveMissions does nothing while the missions are
            // not loaded. It also releases the daily-reward routine.
            user.IsMissionLoaded = true;
            if (changed) user.SaveMissions(false);
        } catch (...) {
            // Ends the wait of the daily reward for this sign-in: it is not prepared.
            user.m_IsMissionLoadFailed = true;
            // Passed on so that Queued logs it under this method's name.
            throw;
        }
    });
}

// Assigns the status directly because the day starts over; the raise-only max in IncDailyPlay
// could not lower it. Saving is left to the caller.
void VORN_User::ResetDailyPlay() {
    MissionDbRecord& r = RequireMissions();
    r.DailyPlayCountTime(platform::DateTime::Now());
    r.m3c = 0;
    r.m3 = MISSION_STATUS::NOT_READY;
}

void VORN_User::SaveMissions(bool saveFileOnly) {
    Queued(this, "SaveMissions", [saveFileOnly](VORN_User& user) {
        // Before the load, or after a sign-out, there is no record worth keeping, and the call
        // ends without an error.
        if (!user.IsMissionLoaded || !user.missionRecord) return;
        // The file is written before the database is looked up, so the local copy is kept even
        // when the cloud save throws.
        user.missionRecord->SaveFile(user.MemberId);
        if (saveFileOnly) return;
        std::optional<platform::Table> map =
            platform::TableFromJson(nlohmann::ordered_json::parse(user.missionRecord->ToJson()));
        if (!map) throw std::logic_error("mission record: not a record");
        VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
        if (!db) throw std::logic_error("no database controller");
        db->SaveUserMissions(user.UserId, *map, {});
    });
}

// Counts one finished play. With a goal of 5, say, counts 1 to 4 leave the mission not ready and
// the fifth raises it to READY; max keeps a status that is already higher.
void VORN_User::IncDailyPlay() {
    Step("IncDailyPlay", [&] {
        MissionDbRecord& r = RequireMissions();
        // The reset comes before the increment, so the first play of a new day counts as 1.
        if (!IsDailyScoreTime(r.DailyPlayCountTime())) ResetDailyPlay();
        ++r.m3c;
        if (r.m3c >= MISSION_DAILY_PLAY_COUNT)
            r.m3 = std::max(r.m3, MISSION_STATUS::READY);
        else
            r.m3 = std::max(r.m3, MISSION_STATUS::NOT_READY);
        // Writes the file only. The cloud gets the count with a later full save, for example after
        // the merge in LoadMissions.
        SaveMissions(true);
    });
}

// The record exists only between LoadMissions and OnLogout. Outside that span the accessors built
// on this throw, so their callers must wait for IsMissionLoaded or catch.
MissionDbRecord& VORN_User::RequireMissions() {
    if (!missionRecord) throw std::logic_error("no mission record");
    return *missionRecord;
}
const MissionDbRecord& VORN_User::RequireMissions() const {
    if (!missionRecord) throw std::logic_error("no mission record");
    return *missionRecord;
}

MISSION_STATUS VORN_User::MissionStatusEditNickname() const {
    return RequireMissions().m1;
}
// Can only raise the status: setting a lower one leaves the record as it was. Like the other
// setters here, it does not save, so SaveMissions has to follow.
void VORN_User::MissionStatusEditNickname(MISSION_STATUS status) {
    MissionDbRecord& r = RequireMissions();
    r.m1 = std::max(r.m1, status);
}
MISSION_STATUS VORN_User::MissionStatusUploadPhoto() const {
    return RequireMissions().m2;
}
void VORN_User::MissionStatusUploadPhoto(MISSION_STATUS status) {
    MissionDbRecord& r = RequireMissions();
    r.m2 = std::max(r.m2, status);
}
MISSION_STATUS VORN_User::MissionStatusDailyPlay() const {
    return RequireMissions().m3;
}
// Takes the status as given, lower ones included, unlike the two setters above, because this
// mission starts again each day.
void VORN_User::MissionStatusDailyPlay(MISSION_STATUS status) {
    RequireMissions().m3 = status;
}
// Plays still missing today: with a goal of 5 and a count of 2 the result is 3, and a count of 7
// gives 0 instead of -2.
int32_t VORN_User::MissionCountDailyPlay() const {
    const int32_t missing = MISSION_DAILY_PLAY_COUNT - RequireMissions().m3c;
    return missing > 0 ? missing : 0;
}
int32_t VORN_User::NextRewardDay() const {
    return RequireMissions().r;
}
void VORN_User::NextRewardDay(int32_t day) {
    RequireMissions().r = day;
}
platform::DateTime VORN_User::RewardDayTimerStartTime() const {
    return RequireMissions().RewardDayTimerStartTime();
}
void VORN_User::RewardDayTimerStartTime(const platform::DateTime& dt) {
    RequireMissions().RewardDayTimerStartTime(dt);
}
// Unlike the other getters, answers with an empty time when no record is loaded instead of
// throwing.
platform::DateTime VORN_User::GetLoginBonusTime() const {
    return missionRecord ? missionRecord->GetLoginBonusTime() : platform::DateTime();
}
void VORN_User::GetLoginBonusTime(const platform::DateTime& dt) {
    RequireMissions().GetLoginBonusTime(dt);
}

// ---- scores ----

void VORN_User::AddScore(int64_t score, bool addDayScore, bool addWeekScore) {
    // Adds to the local record first and then brings the ranks up to date, from the cached ranking
    // if that suffices or else by asking the service. The score is saved and shown without waiting
    // for that answer.
    Step("AddScore", [&] {
        ScoreRankRecord& r = scoreRankRecord;
        r.Score += score;
        const platform::DateTime today = platform::DateTime::Today();
        if (addDayScore) {
            // The first points of a new day replace the old sum: 40 from yesterday and 15 now give
            // 15, stamped with today. The weekly sum works the same way with the start of the
            // week.
            if (IsDailyScoreTime(r.DailyStartTime)) {
                r.ScoreDaily += score;
            } else {
                r.ScoreDaily = score;
                r.DailyStartTime = today;
            }
        }
        if (addWeekScore) {
            if (IsWeeklyScoreTime(r.WeeklyStartTime)) {
                r.ScoreWeekly += score;
            } else {
                r.ScoreWeekly = score;
                r.WeeklyStartTime = WeekStart(today);
            }
        }
        // The cached ranking still covers these scores, so its ranks are used and no request is
        // sent.
        if (m_Ranking100 && !m_Ranking100->NeedUpdateRanking(r.Score, r.ScoreDaily, r.ScoreWeekly)) {
            UpdateRanks();
            r.Save();
            NotifyUserChanged();
            return;
        }
        VornRankingController* ranking = VornRankingController::Instance();
        platform::Weak<VORN_User> self(this);
        const uint64_t signIn = m_SignIn;
        if (ranking)
            ranking->GetRankWithRetry(UserId, GetDisplayName(), r.Score, r.ScoreDaily, r.ScoreWeekly,
                                      [self, signIn](bool ok, const std::shared_ptr<Ranking100>& rankings) {
                                          VORN_User* u = self.get();
                                          if (!u || u->m_SignIn != signIn || !ok || !rankings) return;
                                          u->Step("AddScore", [&] {
                                              // Needs the previous ranking, so it has to run
                                              // before m_Ranking100 is replaced.
                                              if (u->m_Ranking100) rankings->CopyRanks(*u->m_Ranking100);
                                              u->m_Ranking100 = rankings;
                                              // Reads the scores as they are now rather than those
                                              // that were sent, as more points may have come in
                                              // while the request was under way.
                                              const ScoreRankRecord& rec = u->scoreRankRecord;
                                              rankings->NeedUpdateRanking(rec.Score, rec.ScoreDaily,
                                                                          rec.ScoreWeekly);
                                              u->UpdateRanks();
                                          });
                                      });
        r.Save();
        NotifyUserChanged();
        // Thrown last on purpose of order: by now the score is saved and the listeners are
        // notified, so a missing controller costs only the ranks and leaves a log entry.
        if (!ranking) throw std::logic_error("no ranking controller");
    });
}

void VORN_User::UpdateScore(int64_t score, int32_t rank) {
    // A lower score is ignored together with its rank. An equal one passes, so that the rank can
    // still be refreshed.
    if (score < scoreRankRecord.Score) return;
    scoreRankRecord.Score = score;
    scoreRankRecord.Rank = rank;
    scoreRankRecord.Save();
}

// Copies the three ranks of the cached ranking into the record, then saves and notifies itself.
// Without a ranking the old ranks stay.
void VORN_User::UpdateRanks() {
    if (!m_Ranking100) return;
    scoreRankRecord.Rank = m_Ranking100->Rank;
    scoreRankRecord.RankDaily = m_Ranking100->RankDaily;
    scoreRankRecord.RankWeekly = m_Ranking100->RankWeekly;
    scoreRankRecord.Save();
    NotifyUserChanged();
}

// Compares calendar dates, not a span of 24 hours: a time of 23:59 is no longer daily two minutes
// later.
bool VORN_User::IsDailyScoreTime(const platform::DateTime& scoreTime) {
    return scoreTime.Date() == platform::DateTime::Today();
}

// Goes back by the number of the weekday, so the week begins on the day numbered 0; a day numbered
// 3 gives the date three days earlier, without its time.
platform::DateTime VORN_User::WeekStart(const platform::DateTime& day) {
    return day.Date().AddDays(-static_cast<int>(day.DayOfWeek()));
}

bool VORN_User::IsWeeklyScoreTime(const platform::DateTime& scoreTime) {
    const platform::DateTime start = WeekStart(platform::DateTime::Today());
    // The start belongs to the week and the start of the next one does not, so each moment falls
    // into exactly one week. A time in the future beyond this week fails as well.
    return start <= scoreTime && scoreTime < start.AddDays(7);
}

// ---- settings, photos and names ----

void VORN_User::LoadConfig() {
    Queued(this, "LoadConfig", [](VORN_User& user) {
        const bool loaded = user.config.LoadFile(user.UserId);
        VORN_ConfigController* prefs = VORN_ConfigController::Instance();
        if (!prefs) throw std::logic_error("no preferences store");
        // A user without a settings file gets everything switched on, rather than the values the
        // previous user left in the store.
        prefs->PlayGameMusic = loaded ? user.config.m : true;
        prefs->PlayGameSound = loaded ? user.config.s : true;
        prefs->VibrateLastSeconds = loaded ? user.config.vs : true;
        prefs->VibrateMyTurn = loaded ? user.config.vt : true;
    });
}

void VORN_User::SaveConfig() {
    Step("SaveConfig", [&] {
        // Nobody signed in: there is no user folder to keep them in.
        if (AccountType == AUTH_ACCOUNT_TYPE::NONE || UserId.empty()) return;
        VORN_ConfigController* prefs = VORN_ConfigController::Instance();
        if (!prefs) throw std::logic_error("no preferences store");
        // The store holds the values in use, so they are copied into config right before the file
        // is written. This runs at once and not queued, because OnLogout clears the user straight
        // after.
        config.m = prefs->PlayGameMusic;
        config.s = prefs->PlayGameSound;
        config.vs = prefs->VibrateLastSeconds;
        config.vt = prefs->VibrateMyTurn;
        config.SaveFile(UserId);
    });
}

void VORN_User::PrepareDailyReward() {
    Queued(this, "PrepareDailyReward", [](VORN_User& user) {
        // Leaves one waiting routine at most and gives it the current sign-in number to compare
        // after its wait.
        if (user.IsRunning(user.prepareDailyRewardRoutine))
            user.StopCoroutine(user.prepareDailyRewardRoutine);
        user.prepareDailyRewardRoutine = user.StartCoroutine(user.WaitToPrepareDailyReward(user.m_SignIn));
    });
}

platform::Routine VORN_User::WaitToPrepareDailyReward(uint64_t signIn) {
    // Waits for either outcome; with the loaded flag alone, a failed load would keep the routine
    // waiting until sign-out.
    platform::WaitUntil settled{[this] { return IsMissionLoaded || m_IsMissionLoadFailed; }};
    co_await settled;
    // The missions may have failed to load or belong to another sign-in by now; no reward is
    // prepared in either case.
    if (m_SignIn != signIn || !IsMissionLoaded) co_return;
    Step("PrepareDailyReward", [&] {
        VORN_DailyRewardController* rewards = VORN_DailyRewardController::Instance();
        if (!rewards) throw std::logic_error("no daily-reward controller");
        rewards->PrepareDailyReward(this);
    });
}

// The new index takes effect locally at once and stays even if the save fails, which is only
// logged.
void VORN_User::ChangePhoto(int32_t avatarIndex) {
    PhotoIndex = avatarIndex;
    Step("ChangePhoto", [&] { SaveToCloud(true); });
}

// Uploads under the user's own id, so a new photo replaces the one before it. On success the
// address is kept in PhotoUri and saved to the cloud; PhotoIndex is not changed here, so choosing
// the uploaded photo is a separate step.
void VORN_User::UploadPhoto(std::vector<uint8_t> pngBytes, std::function<void(float)> progressAction,
                            std::function<void(bool)> finishAction) {
    auto finish = [finishAction](bool ok) {
        if (!finishAction) return;
        try {
            finishAction(ok);
        } catch (...) {
            Log("UploadPhoto");
        }
    };
    try {
        VORN_StorageController* storage = VORN_StorageController::Instance();
        if (!storage) throw std::logic_error("no storage controller");
        platform::Weak<VORN_User> self(this);
        const uint64_t signIn = m_SignIn;
        m_UploadPhotoTokenSource = storage->UploadFile(
            std::move(pngBytes), UserId + ".png",
            [progressAction](int64_t sent, int64_t total) {
                // A total of zero or less would make the division meaningless. Otherwise the
                // callback gets a fraction: 256 of 1024 bytes is 0.25.
                if (!progressAction || total <= 0) return;
                try {
                    progressAction(
                        static_cast<float>(static_cast<double>(sent) / static_cast<double>(total)));
                } catch (...) {
                    Log("UploadPhoto");
                }
            },
            [self, signIn, finish](bool ok, const std::string& url) {
                VORN_User* u = self.get();
                // The address is kept only for the user who started the upload; after a sign-out
                // the callback reports false although the bytes may be stored. A failure to save
                // the user record is logged and does not turn the result to false.
                if (ok && u && u->m_SignIn == signIn) {
                    u->PhotoUri = url;
                    u->Step("UploadPhoto", [&] { u->SaveToCloud(true); });
                }
                finish(ok && u && u->m_SignIn == signIn);
            });
    } catch (...) {
        Log("UploadPhoto");
        finish(false);
    }
}

void VORN_User::CancelUploadPhoto() {
    Step("CancelUploadPhoto", [&] {
        // Only asks for the cancel. The outcome still comes through the callback given to
        // UploadPhoto, which can be a success if the bytes were stored in time. The source is null
        // if no upload was started.
        if (m_UploadPhotoTokenSource) m_UploadPhotoTokenSource->Cancel();
    });
}

std::string VORN_User::GetUploadPhotoLocalFilename() const {
    // The id becomes part of a path, so one with a slash or dots yields an empty name instead of a
    // file outside the data folder.
    if (!VORN_SafeId::IsSafeId(UserId)) return {};
    return (player().DataFolder() / (UserId + ".png")).string();
}

bool VORN_User::UseBuiltInPicture() const {
    const VORN_MemberManager* members = VORN_MemberManager::Instance();
    // Without a member manager no index counts as built in, and the callers go on to the photo
    // addresses.
    return members && members->IsBuiltInAvatarIndex(PhotoIndex);
}

std::string VORN_User::GetPlayerPhotoUrl() const {
    if (UseBuiltInPicture()) return {};
    // An index of -1 is treated as an uploaded photo. Any other index that is not built in means
    // the SNS photo.
    if (PhotoIndex == VORN_RealtimeDbController::AVATAR_UPLOADED_INDEX || PhotoIndex == -1) return PhotoUri;
    return SnsPhotoUri;
}

// Follows the same choice as GetPlayerPhotoUrl, but takes a built-in picture from the member
// manager as a sprite and leaves the other two to its loaders.
void VORN_User::LoadPicture(platform::Image* image) {
    Step("LoadPicture", [&] {
        if (!image) throw std::invalid_argument("no image");
        VORN_MemberManager* members = VORN_MemberManager::Instance();
        if (!members) throw std::logic_error("no member manager");
        if (members->IsBuiltInAvatarIndex(PhotoIndex)) {
            image->sprite = members->GetAvatarSprite(PhotoIndex);
            return;
        }
        const bool uploaded =
            PhotoIndex == VORN_RealtimeDbController::AVATAR_UPLOADED_INDEX || PhotoIndex == -1;
        // Without an address there is nothing to load, and the image stays as it is, rotation
        // included.
        if ((uploaded ? PhotoUri : SnsPhotoUri).empty()) return;
        // Each of the two photos has its own stored angle, applied to the image around the z axis
        // before the load is started.
        image->transform().localEulerAngles = {0, 0, static_cast<float>(uploaded ? UploadPhotoZ : SnsPhotoZ)};
        if (uploaded)
            members->LoadUploadPhoto(this, image);
        else
            members->LoadSnsPhoto(this, image);
    });
}

void VORN_User::LoadNonBuiltInPhoto() {
    Step("LoadNonBuiltInPhoto", [&] {
        VORN_MemberManager* members = VORN_MemberManager::Instance();
        if (!members) throw std::logic_error("no member manager");
        // Passes no image: both photos are requested whichever one is selected, with nothing to
        // show them in yet.
        members->LoadUploadPhoto(this, nullptr);
        members->LoadSnsPhoto(this, nullptr);
    });
}

std::string VORN_User::GetDisplayName() const {
    // A name of spaces only counts as not set. A usable name is returned as entered, so " Ann "
    // keeps its spaces. The result is empty if both names are.
    return Trimmed(DisplayName).empty() ? SnsDisplayName : DisplayName;
}

std::string VORN_User::GetPlayerName() const {
    // The placeholder is for display only. Requests to the ranking service use GetDisplayName and
    // so never send the placeholder as a name.
    std::string name = GetDisplayName();
    return name.empty() ? ScriptLocalization::NO_NAME() : name;
}

// Can be called from any step, as the event is raised through the queue. Listeners see the values
// of that later moment, so several changes in a row may look the same to them.
void VORN_User::NotifyUserChanged() {
    Queued(this, "NotifyUserChanged", [](VORN_User& user) { user.m_UserChangeEvent.Invoke(); });
}

// ---- support and the previous app version ----

std::string VORN_User::ServiceTicket() const {
    // Joins member id, user id and an MD5 digest over both with semicolons. If an id of the
    // previous app version is found, it follows as a fourth part outside the digest; false leaves
    // its file in place, so the ticket can be built again.
    std::string ticket = MemberId + ";" + UserId + ";" + VORN_FormatHelper::GetMd5({MemberId, UserId});
    if (auto old = LoadOldVersionUserId(false); old && !old->empty()) ticket += ";" + *old;
    return ticket;
}

// Follows Android's layout for an app's shared preferences, but below the Player's root folder
// instead of the device's.
std::string VORN_User::OldVersionPrefsPath() {
    const platform::Player& p = platform::Player::Require();
    return (p.RootFolder() / "data" / "data" / APP_IDENTIFIER / "shared_prefs" / OLD_VERSION_PREFS_FILE)
        .string();
}

// Gives no value if the file or its UserId entry is missing or reading fails. An entry that exists
// but is empty comes back as an empty string, which ServiceTicket checks separately.
std::optional<std::string> VORN_User::LoadOldVersionUserId(bool deleteData) {
    try {
        const std::string path = OldVersionPrefsPath();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
        const std::map<std::string, std::string> prefs = VORN_FileHelper::LoadXmlAsDictionary(path);
        // Deleted only after it has been read, so a file that fails to parse stays on disk. A
        // failed delete is ignored and the id is still returned.
        if (deleteData) std::filesystem::remove(path, ec);
        auto it = prefs.find("UserId");
        if (it == prefs.end()) return std::nullopt;
        return it->second;
    } catch (...) {
        Log("LoadOldVersionUserId");
    }
    return std::nullopt;
}

void VORN_User::Awake() {
    // Made here, on the main thread, so that queued calls from workers only copy it.
    (void)LifeFlag();
    player().Registry().SetInstance<VORN_User>(this);
}

void VORN_User::OnDestroy() {
    player().Registry().ClearInstance<VORN_User>(this);
}
