#pragma once
// The account subsystem as the shell sees it (IAccountService): sign-in and sign-out through the
// sign-in controller, the lobby entry of the user record, and the three steps of an account
// deletion: every database node of the user, the web service's account (ranking/delete.php), the
// cloud sign-in account. Each step can be run again after a failure: a node or a web account that is
// already gone counts as removed. A scene object; the scene hands it to GameManager::AccountService.
// Main thread; completions come on the main thread.

#include <cstdint>
#include <string>

#include "foundation/shell/IAccountService.h"
#include "platform/runtime/Component.h"

class VORN_AccountService : public platform::Component, public IAccountService {
public:
    // How long the records' removal waits for the sign-in's mission load to end.
    static constexpr float MISSION_WAIT_SECONDS = 10.0f;

    // The recorded instance, else the first found in the current Player's scene; null without one.
    static VORN_AccountService* Instance();

    void Login(AUTH_ACCOUNT_TYPE type, Completion done) override;
    void Logout(Completion done) override;
    void OnEnterLobby() override;
    AccountInfo CurrentAccount() const override;
    // Only the signed-in user's own records and accounts: another id is refused. The records go
    // once the sign-in's own writes are on their way (see MISSION_WAIT_SECONDS).
    void DeleteUserRecords(const std::string& userId, Completion done) override;
    void DeleteWebAccount(const std::string& userId, int64_t chips, Completion done) override;
    void DeleteSignInAccount(Completion done) override;

    void Awake() override;
    void OnDestroy() override;
};
