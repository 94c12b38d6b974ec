/*
 * Hands results to callbacks through one local template, Call, so the empty check and the catch
 * stand in one place and each public overload only picks the argument list. The direct overloads
 * run the callback before they return, on the caller's thread. The main-thread variant wraps the
 * same Call in a job for Loom, so a throw is caught inside the job as well.
 */
#include "foundation/core/VORN_ActionHelper.h"

#include "foundation/core/Loom.h"

namespace {
// Runs the callback when set; drops whatever it throws, leaving no record.
template <class F, class... Args>
void Call(const F& nextAction, Args&&... args) {
    // An empty std::function throws std::bad_function_call when invoked; testing first keeps a
    // missing callback from costing a throw and a catch.
    if (!nextAction) return;
    try {
        nextAction(std::forward<Args>(args)...);
    } catch (...) {
    }
}
}  // namespace

void VORN_ActionHelper::CallNextAction(const Action& nextAction) {
    Call(nextAction);
}

void VORN_ActionHelper::CallNextAction(const BoolAction& nextAction, bool isSuccess) {
    Call(nextAction, isSuccess);
}

void VORN_ActionHelper::CallNextAction(const BoolStringAction& nextAction, bool isSuccess,
                                       const std::string& s) {
    Call(nextAction, isSuccess, s);
}

void VORN_ActionHelper::CallNextAction(const IntAction& nextAction, int value) {
    Call(nextAction, value);
}

void VORN_ActionHelper::CallNextAction(const FloatAction& nextAction, float progress) {
    Call(nextAction, progress);
}

// The user pointer is passed on unchecked, so a callback must expect null wherever its caller may
// pass null.
void VORN_ActionHelper::CallNextAction(const UserBoolAction& nextAction, VORN_User* user, bool isSuccess) {
    Call(nextAction, user, isSuccess);
}

// finishAction is only handed over, never run here: calling it, and testing it for empty first, is
// up to nextAction.
void VORN_ActionHelper::CallNextAction(const UserFinishAction& nextAction, VORN_User* user,
                                       const Action& finishAction) {
    Call(nextAction, user, finishAction);
}

void VORN_ActionHelper::CallNextAction(const ConvertAction& nextAction, bool isSuccess, const std::string& s1,
                                       int64_t longValue1, const std::string& s2, int64_t longValue2,
                                       int intValue1) {
    Call(nextAction, isSuccess, s1, longValue1, s2, longValue2, intValue1);
}

void VORN_ActionHelper::CallNextAction(const ScoreRankAction& nextAction, bool isSuccess, int64_t longValue1,
                                       int intValue1) {
    Call(nextAction, isSuccess, longValue1, intValue1);
}

void VORN_ActionHelper::CallNextAction(const RankingAction& nextAction, bool isSuccess,
                                       const std::shared_ptr<Ranking100>& rankings) {
    Call(nextAction, isSuccess, rankings);
}

void VORN_ActionHelper::CallNextAction(const OptionalLongAction& nextAction, bool isSuccess, bool boolValue1,
                                       int64_t longValue1) {
    Call(nextAction, isSuccess, boolValue1, longValue1);
}

void VORN_ActionHelper::CallNextAction(const OptionalDateTimeAction& nextAction, bool isSuccess,
                                       bool boolValue1, const platform::DateTime& dtValue1) {
    Call(nextAction, isSuccess, boolValue1, dtValue1);
}

void VORN_ActionHelper::CallNextAction(const BoolIntAction& nextAction, bool isSuccess, int value) {
    Call(nextAction, isSuccess, value);
}

void VORN_ActionHelper::CallNextActionOnMainThread(const BoolAction& nextAction, bool isSuccess) {
    if (!nextAction) return;
    // The job may run after this method has returned, so it captures copies of the callback and
    // the flag; capturing by reference could leave it with dangling references.
    Loom::QueueOnMainThread([nextAction, isSuccess] { Call(nextAction, isSuccess); });
}
