#pragma once
// The per-user mission and daily-reward record, kept in mission.json of the member id's folder and in
// the cloud's mission node. Its fields are also the keys of its JSON text. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "account/MISSION_STATUS.h"
#include "platform/core/DateTime.h"

class MissionDbRecord {
public:
    MISSION_STATUS m1 = MISSION_STATUS::NONE;  // edit the nickname
    MISSION_STATUS m2 = MISSION_STATUS::NONE;  // upload a photo
    MISSION_STATUS m3 = MISSION_STATUS::NONE;  // play 100 rounds in a day
    int32_t m3c = 0;                           // rounds counted on the count day
    std::string m3ct;                          // the count time, "yyyyMMddHHmmss"
    int32_t r = 0;                             // next day of the daily login reward
    std::string rt;                            // start of the daily-reward timer; "" when none
    std::string bt;                            // the last login bonus; "" when none

    // Keys of the JSON object overwrite the fields; keys without a field, values of another type and
    // statuses or counts out of range keep the field. Throws std::invalid_argument for text that is not
    // a JSON object.
    void Overwrite(const std::string& json);
    std::string ToJson() const;

    // Reads mission.json of the folder uid over the fields; false (after the failure hook for an
    // unreadable text) when the file is missing, empty or not a record.
    bool LoadFile(const std::string& uid);
    // Writes mission.json of the folder uid; a failure goes to the hook only.
    void SaveFile(const std::string& uid) const;

    // Parsed once and cached; the empty date-time for empty or bad text.
    platform::DateTime DailyPlayCountTime() const;
    void DailyPlayCountTime(const platform::DateTime& value);
    platform::DateTime RewardDayTimerStartTime() const;
    // The empty date-time is written as "".
    void RewardDayTimerStartTime(const platform::DateTime& value);
    platform::DateTime GetLoginBonusTime() const;
    void GetLoginBonusTime(const platform::DateTime& value);

private:
    struct Cached {
        std::string text;
        platform::DateTime value;
    };
    static platform::DateTime Parse(const std::string& text, std::optional<Cached>& cache);
    mutable std::optional<Cached> m_countTime, m_timerStart, m_bonusTime;
};
