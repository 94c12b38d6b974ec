#pragma once
// Calls optional completion callbacks: nothing happens for a missing callback, and whatever a
// callback throws is caught and dropped, so a faulty listener never breaks the operation that
// reports to it. One overload per callback shape the app uses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/DateTime.h"

class VORN_User;
class Ranking100;

class VORN_ActionHelper {
public:
    VORN_ActionHelper() = delete;

    // The callback shapes, named for callers that store them.
    using Action = std::function<void()>;
    using BoolAction = std::function<void(bool isSuccess)>;
    using BoolStringAction = std::function<void(bool isSuccess, const std::string& s)>;
    using IntAction = std::function<void(int value)>;
    using FloatAction = std::function<void(float progress)>;
    using UserBoolAction = std::function<void(VORN_User* user, bool isSuccess)>;
    using UserFinishAction = std::function<void(VORN_User* user, const Action& finishAction)>;
    using ConvertAction = std::function<void(bool isSuccess, const std::string& s1, int64_t longValue1,
                                             const std::string& s2, int64_t longValue2, int intValue1)>;
    using ScoreRankAction = std::function<void(bool isSuccess, int64_t longValue1, int intValue1)>;
    using RankingAction = std::function<void(bool isSuccess, const std::shared_ptr<Ranking100>& rankings)>;
    using OptionalLongAction = std::function<void(bool isSuccess, bool boolValue1, int64_t longValue1)>;
    using OptionalDateTimeAction =
        std::function<void(bool isSuccess, bool boolValue1, const platform::DateTime& dtValue1)>;
    using BoolIntAction = std::function<void(bool isSuccess, int value)>;

    static void CallNextAction(const Action& nextAction);
    static void CallNextAction(const BoolAction& nextAction, bool isSuccess);
    static void CallNextAction(const BoolStringAction& nextAction, bool isSuccess, const std::string& s);
    static void CallNextAction(const IntAction& nextAction, int value);
    static void CallNextAction(const FloatAction& nextAction, float progress);
    static void CallNextAction(const UserBoolAction& nextAction, VORN_User* user, bool isSuccess);
    static void CallNextAction(const UserFinishAction& nextAction, VORN_User* user,
                               const Action& finishAction);
    static void CallNextAction(const ConvertAction& nextAction, bool isSuccess, const std::string& s1,
                               int64_t longValue1, const std::string& s2, int64_t longValue2, int intValue1);
    static void CallNextAction(const ScoreRankAction& nextAction, bool isSuccess, int64_t longValue1,
                               int intValue1);
    static void CallNextAction(const RankingAction& nextAction, bool isSuccess,
                               const std::shared_ptr<Ranking100>& rankings);
    static void CallNextAction(const OptionalLongAction& nextAction, bool isSuccess, bool boolValue1,
                               int64_t longValue1);
    static void CallNextAction(const OptionalDateTimeAction& nextAction, bool isSuccess, bool boolValue1,
                               const platform::DateTime& dtValue1);
    static void CallNextAction(const BoolIntAction& nextAction, bool isSuccess, int value);

    // Reports isSuccess on the main thread: queued through Loom (so at once on the main thread,
    // in the next frame update from another thread), called inside its own catch. Nothing for a
    // missing callback.
    static void CallNextActionOnMainThread(const BoolAction& nextAction, bool isSuccess);
};
