#pragma once
// What the shell needs of the account subsystem: the sign-in controller's sign-in and sign-out, the
// user record's lobby entry, and the three steps of an account deletion (the database records,
// the web service, the sign-in account). The account subsystem implements it; the scene hands the
// implementation to the shell (GameManager::AccountService).
//
// Completions may come on any thread, with the Player that asked current on that thread (as the
// cloud and SDK stand-ins report), and exactly once per request.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/core/AUTH_ACCOUNT_TYPE.h"

class IAccountService {
public:
    using Completion = std::function<void(bool isSuccess)>;

    struct AccountInfo {
        bool signedIn = false;
        std::string userId;
        int64_t chips = 0;
        AUTH_ACCOUNT_TYPE accountType = AUTH_ACCOUNT_TYPE::NONE;
    };

    virtual ~IAccountService() = default;

    // Signs in with that kind; reports once the user record is loaded (or the sign-in failed, after
    // the flow has shown its own message).
    virtual void Login(AUTH_ACCOUNT_TYPE type, Completion done) = 0;
    // Signs out; reports when done, whatever the outcome.
    virtual void Logout(Completion done) = 0;
    // The lobby was entered (the crediting of logged table results starts). Main thread.
    virtual void OnEnterLobby() = 0;
    // The signed-in user as it is now. Main thread.
    virtual AccountInfo CurrentAccount() const = 0;

    // Deletion, step by step, in this order: the user's database records, the web service's account
    // (with the user's chip balance), the sign-in account. Each may be run again after a failure.
    virtual void DeleteUserRecords(const std::string& userId, Completion done) = 0;
    virtual void DeleteWebAccount(const std::string& userId, int64_t chips, Completion done) = 0;
    virtual void DeleteSignInAccount(Completion done) = 0;
};
