#pragma once
// The sign-in side of one client connection. Every operation but SignOut and CurrentUser is a request:
// it runs on the client's worker thread after the requests issued before it, and its callback is called
// there, with the Player that issued it current. Callbacks may be empty.
//
// Sign-ins (custom token, e-mail and password, provider credential, federated provider) make their
// user the current user when they succeed. A sign-in that fails (refused or failed) leaves no current
// user. A sign-in that was issued before a later SignOut ends as Cancelled and changes nothing. The
// current user is kept for the client's installation id across restarts (see Client.h); requests of a
// user whose account was deleted elsewhere act as nobody, and the user is signed out; so do they when
// an account of the same uid was made again since: a session belongs to the account it signed in to.
//
// The state-changed event fires on the worker thread whenever the current user's uid changes
// (sign-in of another user, sign-out, deletion); it is not fired when a listener is added.

#include <functional>
#include <optional>
#include <string>

#include "platform/cloud/CloudTypes.h"

namespace platform::cloud {

namespace detail {
class ClientCore;
}

class Auth {
public:
    using SignInDone = std::function<void(const Outcome&, const SignInResult&)>;
    using Done = std::function<void(const Outcome&)>;
    using StateListener = std::function<void(const std::optional<User>&)>;
    using IdTokenDone = std::function<void(const Outcome&, const std::string& idToken)>;

    explicit Auth(detail::ClientCore& core) : m_core(core) {}

    // A token from Backend::MintCustomToken. The account of its uid is created at its first use; the
    // result's profile holds the token's claims. Refused: InvalidCustomToken.
    void SignInWithCustomToken(std::string token, SignInDone done);
    // Refused: InvalidEmail, UserNotFound, WrongPassword.
    void SignInWithEmailAndPassword(std::string email, std::string password, SignInDone done);
    // Creates the account and signs it in. Refused: InvalidEmail, WeakPassword, EmailAlreadyInUse.
    void CreateUserWithEmailAndPassword(std::string email, std::string password, SignInDone done);
    // E-mail and password as above, or a provider token (Backend::MintProviderToken): signs in as the
    // account linked to that person at that provider, creating it (from the profile) at the first
    // sign-in; the result's info carries the provider's profile. Refused: InvalidCredential.
    void SignInWithCredential(Credential credential, SignInDone done);
    // The provider's web flow (Backend::SetFederatedResponder) answers who signed in; then as a provider
    // credential. The person cancelling there ends the request as Cancelled.
    void SignInWithProvider(FederatedProviderRequest request, SignInDone done);
    // Adds a sign-in method to the current user. Refused: NoSignedInUser, ProviderAlreadyLinked,
    // CredentialAlreadyInUse, EmailAlreadyInUse, and the credential's own refusals.
    void LinkWithCredential(Credential credential, SignInDone done);

    // Records a reset mail for the address in the outbox. Refused: InvalidEmail, UserNotFound.
    void SendPasswordResetEmail(std::string email, Done done);
    // Records a verification mail for the current user's address. Refused: NoSignedInUser,
    // InvalidArgument (no address).
    void SendEmailVerification(Done done);
    // Deletes the current user's account (not its database nodes or files) and signs it out; tokens
    // issued for its uid before now are refused from then on. Refused: NoSignedInUser, UserNotFound.
    void DeleteCurrentUser(Done done);
    // Reads the current user's account again (e.g. after its address was verified). A deleted account
    // gives UserNotFound and signs the user out.
    void Reload(Done done);

    // A short-lived ID token of the current user (valid for an hour), for a service that trusts this
    // backend to tell who the user is (Backend::VerifyIdToken). Refused: NoSignedInUser, UserNotFound.
    void GetIdToken(IdTokenDone done);

    // Signs out at once (this thread); a sign-in still under way is cancelled.
    void SignOut();
    // The current user, a copy; none while signed out.
    std::optional<User> CurrentUser() const;

    int AddStateListener(StateListener listener);
    void RemoveStateListener(int id);

private:
    detail::ClientCore& m_core;
};

}  // namespace platform::cloud
