#pragma once
// The terminal player's sign-in while the app has no account subsystem: every sign-in kind is
// accepted at once as an offline session with no user record (no chips, nothing stored) that
// begins in the default game kind, sign-out ends it, and a deletion only ends it. It lets a person walk the
// lobby and its screens; the account subsystem's sign-in controller replaces it in the scene.

#include "foundation/shell/IAccountService.h"

class OfflineAccountService : public IAccountService {
public:
    void Login(AUTH_ACCOUNT_TYPE type, Completion done) override;
    void Logout(Completion done) override;
    void OnEnterLobby() override {}
    AccountInfo CurrentAccount() const override { return m_account; }
    void DeleteWebAccount(const std::string& userId, int64_t chips, Completion done) override;
    void DeleteSignInAccount(Completion done) override;
    void DeleteUserRecords(const std::string& userId, Completion done) override;

private:
    AccountInfo m_account;
};
