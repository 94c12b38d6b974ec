#include "app/OfflineAccountService.h"

#include <utility>

#include "foundation/shell/GameManager.h"

namespace {
void Report(const IAccountService::Completion& done, bool isSuccess) {
    if (done) done(isSuccess);
}
}  // namespace

void OfflineAccountService::Login(AUTH_ACCOUNT_TYPE type, Completion done) {
    m_account = AccountInfo{true, "offline", 0, type};
    Report(done, true);
    // As the user record does after every sign-in: the lobby (shown by now) starts in the default
    // game kind.
    if (GameManager* shell = GameManager::Instance()) shell->ResetGameLobby();
}

void OfflineAccountService::Logout(Completion done) {
    m_account = AccountInfo{};
    Report(done, true);
}

void OfflineAccountService::DeleteWebAccount(const std::string&, int64_t, Completion done) {
    Report(done, m_account.signedIn);
}

void OfflineAccountService::DeleteSignInAccount(Completion done) {
    const bool wasSignedIn = m_account.signedIn;
    m_account = AccountInfo{};
    Report(done, wasSignedIn);
}

void OfflineAccountService::DeleteUserRecords(const std::string&, Completion done) {
    Report(done, true);
}
