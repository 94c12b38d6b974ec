#pragma once
// Value types shared by the cloud backend's auth, database and storage clients: request outcomes and
// error codes, users and sign-in results, credentials, and the fault rules tests inject.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace platform::cloud {

// Provider ids, as carried by credentials, provider data and sign-in results.
inline constexpr const char* kPasswordProviderId = "password";
inline constexpr const char* kGoogleProviderId = "google.com";
inline constexpr const char* kFacebookProviderId = "facebook.com";
inline constexpr const char* kAppleProviderId = "apple.com";
inline constexpr const char* kCustomProviderId = "custom";
// The provider id of every user object itself (its own sign-ins are listed in providerData).
inline constexpr const char* kCloudProviderId = "cloud";

enum class ErrorCode {
    None = 0,
    Cancelled,               // the caller cancelled (uploads)
    Network,                 // "Network error": connection dropped or a failure was injected
    PermissionDenied,        // "Permission denied": the access rules refuse the request
    InvalidPath,             // a path segment is empty, "." or "..", or holds . # $ [ ] or a control char
    InvalidArgument,         // malformed JSON, overlapping update paths, bad key in a written value
    InvalidCustomToken,      // forged, malformed, expired or revoked custom token
    InvalidCredential,       // forged, malformed or expired provider token, or the wrong provider
    UserNotFound,            // no such account (also: the account was deleted)
    WrongPassword,           // the password does not match
    InvalidEmail,            // the address is not of the form local@domain.tld
    WeakPassword,            // fewer than 6 characters
    EmailAlreadyInUse,       // "already in use": sign-up or link with an address that has an account
    CredentialAlreadyInUse,  // "already in use": the provider account belongs to another user
    ProviderAlreadyLinked,   // the current user already has a sign-in of that provider
    NoSignedInUser,          // an operation on the current user without one
    ObjectNotFound,          // no stored file at that storage path
    InvalidActionCode,       // unknown, used or expired mail code
    Internal,                // the backend's own storage failed
    AlreadyExists,           // "already exists": a write that may only create found a node stored there
    MaxRetries,              // a transaction's node kept changing under it until it gave up
    UpdateFunctionFailed,    // a transaction's update function threw
};

const char* ErrorCodeName(ErrorCode code);

// How a request ended: like a finished task, it completed (Ok), was cancelled, or faulted with a code
// and a message. Messages start with the code's fixed text (see MessageFor), so callers that match on
// text ("Network error", "Permission denied", "already in use") find it; the network text has the
// words after its first character, as the guest sign-in checks.
struct Outcome {
    ErrorCode code = ErrorCode::None;
    std::string message;

    bool Ok() const { return code == ErrorCode::None; }
    bool IsCancelled() const { return code == ErrorCode::Cancelled; }
    bool IsFaulted() const { return code != ErrorCode::None && code != ErrorCode::Cancelled; }

    static Outcome Success() { return {}; }
    // The code's fixed text, followed by ": detail" when a detail is given.
    static Outcome Error(ErrorCode code, const std::string& detail = {});
};

// The fixed text of each code, e.g. "Cloud request failed: Network error (no connection to the backend)".
const char* MessageFor(ErrorCode code);

// One sign-in method of a user.
struct UserInfo {
    std::string providerId;  // kPasswordProviderId, kGoogleProviderId, ...
    std::string uid;         // the id at that provider (the address for "password")
    std::string email;
    std::string displayName;
    std::string photoUrl;
};

struct User {
    std::string uid;
    std::string email;
    std::string displayName;
    std::string photoUrl;
    std::string providerId = kCloudProviderId;
    bool emailVerified = false;
    std::vector<UserInfo> providerData;
};

struct AdditionalUserInfo {
    std::string providerId;
    // The provider's profile (from the provider token), or the claims of a custom token; empty for
    // e-mail and password.
    platform::Table profile;
    bool isNewUser = false;
};

struct SignInResult {
    User user;  // empty uid when the sign-in failed
    AdditionalUserInfo info;
};

// A sign-in credential. Holds the secret in memory only; never printed.
class Credential {
public:
    static Credential EmailPassword(std::string email, std::string password);
    // An ID token from the Google sign-in stand-in (the access token is accepted and not used).
    static Credential Google(std::string idToken, std::string accessToken = {});
    // An access token from the Facebook login stand-in.
    static Credential Facebook(std::string accessToken);

    const std::string& ProviderId() const { return m_provider; }
    const std::string& Email() const { return m_email; }
    const std::string& Secret() const { return m_secret; }

private:
    std::string m_provider;
    std::string m_email;
    std::string m_secret;
};

// A federated (web flow) provider sign-in, as the Apple leg asks for it.
struct FederatedProviderRequest {
    std::string providerId = kAppleProviderId;
    std::vector<std::string> scopes;
    std::vector<std::pair<std::string, std::string>> customParameters;
};

// What the provider's web flow answers: the person who signed in there.
struct FederatedIdentity {
    std::string subject;  // the id at the provider; safe characters, 1 to 128 of them
    std::string displayName;
    std::string email;
    std::string photoUrl;
};

// Stands in for the provider's web flow: the identity of whoever signs in there for that installation,
// or none when the person cancels.
using FederatedResponder = std::function<std::optional<FederatedIdentity>(const FederatedProviderRequest&,
                                                                          const std::string& installation)>;

// One recorded mail of the outbox.
struct MailRecord {
    int64_t id = 0;
    std::string kind;  // "password_reset" or "verify_email"
    std::string recipient;
    std::string uid;
    std::string code;  // the action code the mail's link carries
    int64_t createdMs = 0;
};

// Fault injection. Auth requests match on the paths "/auth/signin/custom", "/auth/signin/password",
// "/auth/signin/google.com", "/auth/signin/facebook.com", "/auth/signin/apple.com", "/auth/create",
// "/auth/link", "/auth/mail/reset", "/auth/mail/verify", "/auth/delete", "/auth/reload"; database and
// storage requests on their normalised paths ("/users/u1/n", "/images/u1.png"). A prefix matches whole
// segments ("/users" matches "/users/x", not "/usersX"); an empty prefix matches everything. A
// transaction is a Read of its node, then a Write for each attempt to commit; a create-if-absent write
// is a Write.
enum class RequestKind { Any, Auth, Read, Write, Update, Remove, Upload, DownloadUrl };
enum class FaultAction {
    Refuse,  // fails with PermissionDenied
    Fail,    // fails with Network
    Delay,   // runs after `delay` (the client's later requests wait behind it)
    Hold,    // waits until ReleaseHeld (the client's later requests wait behind it)
};
struct FaultRule {
    RequestKind kind = RequestKind::Any;
    std::string pathPrefix;
    FaultAction action = FaultAction::Fail;
    int times = 1;  // how many matching requests it affects; < 0: until cleared
    std::chrono::milliseconds delay{0};
};

// The server-timestamp placeholder: written anywhere in a value, it is replaced by the backend's time of
// the write in milliseconds since the Unix epoch (a 64-bit integer).
platform::Value ServerTimestamp();
inline constexpr const char* kServerTimestampJson = R"({".sv":"timestamp"})";

}  // namespace platform::cloud
