/*
 * Forwards the shell's account requests to the controllers that carry them out, and answers at
 * once with a fixed result when the controller is missing. The deletion steps for records and web
 * account first pass the given id through OwnId, so they act on nothing but the signed-in user.
 * Removing the records also waits for the mission load in a main-thread task, while the other
 * steps go straight to their controller. The sign-in account has to go last, because the ownership
 * check needs a signed-in user.
 */
#include "account/VORN_AccountService.h"

#include <exception>
#include <utility>

#include "account/VORN_AuthController.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_User.h"
#include "account/VornRankingController.h"
#include "foundation/core/Loom.h"
#include "foundation/core/MainTask.h"
#include "foundation/core/VORN_ActionHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

namespace {

using H = VORN_ActionHelper;

// The id of the signed-in user, when it is `userId`; "" otherwise.
std::string OwnId(const std::string& userId) {
    // The id is compared with the cloud sign-in's current user, not with the user record, so an
    // ended session yields "" even if a record still carries the id.
    const VORN_AuthController* auth = VORN_AuthController::Instance();
    if (!auth || userId.empty() || auth->CurrentUserId() != userId) return {};
    return userId;
}

}  // namespace

VORN_AccountService* VORN_AccountService::Instance() {
    return platform::CurrentInstance<VORN_AccountService>();
}

void VORN_AccountService::Awake() {
    player().Registry().SetInstance<VORN_AccountService>(this);
}

void VORN_AccountService::OnDestroy() {
    player().Registry().ClearInstance<VORN_AccountService>(this);
}

void VORN_AccountService::Login(AUTH_ACCOUNT_TYPE type, Completion done) {
    VORN_AuthController* auth = VORN_AuthController::Instance();
    if (!auth) return H::CallNextAction(done, false);
    auth->Login(type, std::move(done));
}

void VORN_AccountService::Logout(Completion done) {
    VORN_AuthController* auth = VORN_AuthController::Instance();
    // With no controller there is no session to end, so signing out counts as done, while Login
    // reports failure in the same case.
    if (!auth) return H::CallNextAction(done, true);
    auth->Logout(std::move(done));
}

void VORN_AccountService::OnEnterLobby() {
    if (VORN_User* user = VORN_User::CurrentUser()) user->OnEnterLobby();
}

IAccountService::AccountInfo VORN_AccountService::CurrentAccount() const {
    AccountInfo info;
    const VORN_AuthController* auth = VORN_AuthController::Instance();
    const VORN_User* user = VORN_User::CurrentUser();
    // The default AccountInfo stands for signed out. It is also returned while a sign-in is still
    // loading, because IsSignedIn turns true after the load.
    if (!auth || !user || !auth->IsSignedIn()) return info;
    info.signedIn = true;
    info.userId = user->UserId;
    info.chips = user->ChipAmount;
    info.accountType = user->AccountType;
    return info;
}

namespace {

// The sign-in's mission load ends in a save of the mission node; removing the records before it
// came would leave that node behind. Waits for it (a bounded time), then removes every node.
MainTask<> DeleteUserRecordsTask(std::string uid, IAccountService::Completion done) {
    bool removed = false;
    try {
        // Polls every 0.1 s, so 10 s allows about 100 checks. A missing user, a finished load or a
        // failed load ends the wait early; running out of time does not cancel the removal.
        for (float waited = 0; waited < VORN_AccountService::MISSION_WAIT_SECONDS; waited += 0.1f) {
            const VORN_User* user = VORN_User::CurrentUser();
            if (!user || user->IsMissionLoaded || user->IsMissionLoadFailed()) break;
            MainRequest<> wait{[](auto next) { Loom::QueueOnMainThread(std::move(next), 0.1f); }};
            co_await wait;
        }
        VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
        // Ownership is checked again because the user may have signed out or changed during the
        // wait; the removal is then skipped and false reported.
        if (db && !OwnId(uid).empty()) {
            // The reference to uid stays valid because the task's frame holds it until the answer
            // arrives.
            MainRequest<bool> remove{[db, &uid](auto next) { db->RemoveUserData(uid, std::move(next)); }};
            removed = co_await remove;
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DeleteUserRecords");
        removed = false;
    }
    H::CallNextAction(done, removed);
}

}  // namespace

void VORN_AccountService::DeleteUserRecords(const std::string& userId, Completion done) {
    try {
        const std::string uid = OwnId(userId);
        if (uid.empty()) return H::CallNextAction(done, false);
        // The task gets a copy of `done`, so the handler below can still report if starting it
        // throws.
        DeleteUserRecordsTask(uid, done).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DeleteUserRecords");
        H::CallNextAction(done, false);
    }
}

void VORN_AccountService::DeleteWebAccount(const std::string& userId, int64_t chips, Completion done) {
    try {
        VornRankingController* ranking = VornRankingController::Instance();
        const std::string uid = OwnId(userId);
        if (!ranking || uid.empty()) return H::CallNextAction(done, false);
        ranking->DeleteAccount(uid, chips, std::move(done));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DeleteWebAccount");
        H::CallNextAction(done, false);
    }
}

void VORN_AccountService::DeleteSignInAccount(Completion done) {
    VORN_AuthController* auth = VORN_AuthController::Instance();
    if (!auth) return H::CallNextAction(done, false);
    auth->DeleteUser(std::move(done));
}
