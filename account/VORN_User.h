#pragma once
// The record of the signed-in user: ids, account type, names, avatar, chip balance, VIP end time and
// e-mail, with the records that hang off the account (missions, scores, the cached ranking, the
// per-user settings). One scene-resident instance serves each signed-in user in turn; it belongs to
// the main thread. The queued operations hand their work to Loom and may be called from any thread;
// called on the main thread they have finished when they return.
//
// Its /users form is UserDbRecord; VORN_RealtimeDbController loads and stores it.
//
// Every operation that can fail catches its own failure (VORN_FormatHelper::LogException with its
// name) and stops there; nothing is reported to the user.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/MISSION_STATUS.h"
#include "account/ScoreRankRecord.h"
#include "account/VORN_StorageController.h"
#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "lobby/MissionDbRecord.h"
#include "lobby/UserConfig.h"
#include "platform/core/DateTime.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"
#include "platform/runtime/Widgets.h"

class Ranking100;

class VORN_User : public platform::Component {
public:
    using UserChangeEvent = platform::Event<>;

    static constexpr int VIP_BUFFER_MINUTES = 5;
    static constexpr int32_t MISSION_DAILY_PLAY_COUNT = 100;
    // The identifier of the app, which names the previous version's private data folder.
    static constexpr const char* APP_IDENTIFIER = "com.vorn.cards";
    static constexpr const char* OLD_VERSION_PREFS_FILE = "DefaultUser.xml";

    // The serving instance of the current Player, else the first found in its scene; null without one.
    static VORN_User* CurrentUser();

    bool IsLoaded = false;
    AUTH_ACCOUNT_TYPE AccountType = AUTH_ACCOUNT_TYPE::NONE;
    std::string UserId;
    std::string SnsUid;
    std::string MemberId;
    std::string DisplayName;
    std::string SnsDisplayName;
    int32_t PhotoIndex = 0;
    std::string PhotoUri;
    std::string SnsPhotoUri;
    int32_t UploadPhotoZ = 0;
    int32_t SnsPhotoZ = 0;
    int64_t ChipAmount = 0;
    platform::DateTime VipEndTime;
    std::string Email;

    bool IsMissionLoaded = false;
    std::optional<MissionDbRecord> missionRecord;
    ScoreRankRecord scoreRankRecord;
    UserConfig config;

    bool IsGuest() const { return AccountType == AUTH_ACCOUNT_TYPE::GUEST; }
    // "t", "e", "a", "f", "g"; "" for NONE and values outside the enumeration.
    static std::string AccountTypeToString(AUTH_ACCOUNT_TYPE type);

    // ---- sign-in, lobby and sign-out ----
    // Queued: a new score record of UserId replaces the old one and is loaded from the preferences; a
    // daily or weekly score of a past period reads as 0 (and is saved so).
    void BeforeLoadDb();
    // Queued: finishes a sign-in: LoadConfig, NotifyUserChanged, PrepareDailyReward, the shell's
    // ResetGameLobby, SaveToCloud(false). Each step runs on its own: one that fails does not keep the
    // ones after it from running.
    void OnLogin();
    // Queued: (re)starts the lobby-entry routine: once the score record is loaded the score is
    // compensated from the ranking service, and once the user record is loaded the game logs are
    // credited.
    void OnEnterLobby();
    void BeforeLogout();
    // Saves the settings and missions, then clears everything of the user but UserId and MemberId.
    void OnLogout();

    // ---- persistence ----
    // The JSON text of the UserDbRecord of the fields.
    std::string ToJson() const;
    // Overwrites a record of the fields from the JSON text (missing or wrongly typed keys keep the
    // field values) and copies it back (a guest without member id takes the one of its guest id).
    // Throws std::invalid_argument for text that is not a JSON object.
    void FromJson(const std::string& json);
    // Raises the change event when notifyChange; writes the record to /users/{UserId}.
    void SaveToCloud(bool notifyChange);

    // ---- balance and VIP ----
    // Adds chips (negative lowers the balance) and VIP hours, stores both and raises the change event
    // when either changed. The stored balance takes the change atomically (see SaveUserChips), and the
    // record then shows the balance the cloud stored.
    void AddOnItems(int64_t addonChips, int32_t vipHours, const std::optional<std::string>& logId);
    // The first-sign-in bonus: the balance is created with `chips` only when the account has none
    // stored; otherwise the stored balance is shown and nothing is granted. finishAction(granted).
    void AddFirstTimeBonus(int64_t chips, std::function<void(bool granted)> finishAction);
    // Queued: set the field, then raise the change event.
    void SetChips(int64_t amount);
    void SetVipEndTime(const platform::DateTime& dt);
    bool IsVip() const;

    // ---- missions and daily reward ----
    // Queued: merges the stored mission node (json, "" for none) with mission.json of MemberId,
    // normalises the daily-play count to today and saves a changed result.
    void LoadMissions(const std::string& json);
    // Queued: when the missions are loaded, writes mission.json and, unless saveFileOnly, the node.
    void SaveMissions(bool saveFileOnly);
    // Counts one round of today for the daily-play mission.
    void IncDailyPlay();
    // The accessors need a mission record (they throw std::logic_error without one), but
    // GetLoginBonusTime, which gives the empty date-time then. None of them saves.
    MISSION_STATUS MissionStatusEditNickname() const;
    void MissionStatusEditNickname(MISSION_STATUS status);  // raises, never lowers
    MISSION_STATUS MissionStatusUploadPhoto() const;
    void MissionStatusUploadPhoto(MISSION_STATUS status);  // raises, never lowers
    MISSION_STATUS MissionStatusDailyPlay() const;
    void MissionStatusDailyPlay(MISSION_STATUS status);
    int32_t MissionCountDailyPlay() const;  // rounds still missing today
    int32_t NextRewardDay() const;
    void NextRewardDay(int32_t day);
    platform::DateTime RewardDayTimerStartTime() const;
    void RewardDayTimerStartTime(const platform::DateTime& dt);
    platform::DateTime GetLoginBonusTime() const;
    void GetLoginBonusTime(const platform::DateTime& dt);
    // The mission load of this sign-in failed: the daily reward is not prepared for it.
    bool IsMissionLoadFailed() const { return m_IsMissionLoadFailed; }
    // The daily-reward preparation of this sign-in still waits for the missions.
    bool IsPreparingDailyReward() const { return IsRunning(prepareDailyRewardRoutine); }

    // ---- scores ----
    int64_t Score() const { return scoreRankRecord.Score; }
    int32_t Rank() const { return scoreRankRecord.Rank; }
    int64_t ScoreDaily() const { return scoreRankRecord.ScoreDaily; }
    int32_t RankDaily() const { return scoreRankRecord.RankDaily; }
    int64_t ScoreWeekly() const { return scoreRankRecord.ScoreWeekly; }
    int32_t RankWeekly() const { return scoreRankRecord.RankWeekly; }
    bool IsScoreRankFileLoaded() const { return m_IsScoreRankFileLoaded; }
    const std::shared_ptr<Ranking100>& CachedRanking() const { return m_Ranking100; }
    // Adds a score; a day or week that has passed restarts its score. Then refreshes the ranks.
    void AddScore(int64_t score, bool addDayScore, bool addWeekScore);
    void UpdateScore(int64_t score, int32_t rank);
    void UpdateRanks();
    static bool IsDailyScoreTime(const platform::DateTime& scoreTime);
    // Sunday 00:00 of this week <= scoreTime < the next Sunday 00:00.
    static bool IsWeeklyScoreTime(const platform::DateTime& scoreTime);
    // Sunday 00:00 that starts the week of `day`.
    static platform::DateTime WeekStart(const platform::DateTime& day);

    // ---- settings, photos and names ----
    // Queued: the settings file of UserId into the preferences store (all on without one).
    void LoadConfig();
    // The preferences store's four settings into config.json of UserId (main thread; nothing while
    // nobody is signed in).
    void SaveConfig();
    // Queued: prepares the daily reward once the missions of this sign-in are loaded.
    void PrepareDailyReward();
    void ChangePhoto(int32_t avatarIndex);
    // Uploads the photo as "{UserId}.png"; progress as a fraction 0..1; finishAction(success).
    void UploadPhoto(std::vector<uint8_t> pngBytes, std::function<void(float)> progressAction,
                     std::function<void(bool)> finishAction);
    void CancelUploadPhoto();
    // {data folder}/{UserId}.png: the local copy of the last uploaded photo. Empty when UserId is not a
    // safe id.
    std::string GetUploadPhotoLocalFilename() const;
    bool UseBuiltInPicture() const;
    std::string GetPlayerPhotoUrl() const;
    void LoadPicture(platform::Image* image);
    void LoadNonBuiltInPhoto();
    std::string GetDisplayName() const;
    std::string GetPlayerName() const;

    UserChangeEvent& OnUserChange() { return m_UserChangeEvent; }
    // Queued: invokes the change event; a failing listener is dropped.
    void NotifyUserChanged();

    // The id text the support mail carries: "{MemberId};{UserId};{md5}", md5 being the digest of the
    // two joined with ";", and the previous app version's user id as a fourth value when there is one.
    std::string ServiceTicket() const;
    // The user id the previous version of the app kept in its preferences file
    // ({root}/data/data/{APP_IDENTIFIER}/shared_prefs/DefaultUser.xml of the current Player); none when
    // there is no such file or key, or it cannot be read. deleteData: a file that was read is deleted.
    static std::optional<std::string> LoadOldVersionUserId(bool deleteData);
    static std::string OldVersionPrefsPath();

    void Awake() override;
    void OnDestroy() override;

private:
    platform::Routine LoadGameChipPostLog();
    platform::Routine WaitToPrepareDailyReward(uint64_t signIn);
    void CompensateScore();
    void ResetDailyPlay();
    void SaveUnsavedChips();
    MissionDbRecord& RequireMissions();
    const MissionDbRecord& RequireMissions() const;
    // One step of a sequence: a failure goes to the hook under `name` and ends that step only.
    template <class Fn>
    void Step(const char* name, Fn&& fn);

    UserChangeEvent m_UserChangeEvent;
    platform::RoutineHandle loadGameChipPostLogRoutine;
    platform::RoutineHandle prepareDailyRewardRoutine;
    VORN_StorageController::CancellationSource m_UploadPhotoTokenSource;
    bool m_IsScoreRankFileLoaded = false;
    bool m_IsMissionLoadFailed = false;
    // Counts sign-outs, so that work of one sign-in does not land in the next.
    uint64_t m_SignIn = 0;
    std::shared_ptr<Ranking100> m_Ranking100;
    // Balance changes not yet stored by the cloud, oldest first.
    struct ChipChange {
        int64_t chips = 0;
        std::optional<std::string> logId;
        bool sent = false;
        uint64_t id = 0;
    };
    std::vector<ChipChange> m_UnsavedChips;
    uint64_t m_ChipChangeIds = 0;
};
