/*
 * Supplies the texts for error codes and builds the small values that requests pass around: failed
 * outcomes, credentials and the server-time placeholder. Outcome::Error takes its message from
 * MessageFor, so the wording callers match on is kept in one place. The credential factories fill
 * the private fields differently per provider, and readers tell them apart by provider id. The
 * functions share no state and can be called in any order.
 */
#include "platform/cloud/CloudTypes.h"

namespace platform::cloud {

// Gives the enumerator's own spelling. The switch has no default, so a compiler that checks enum
// switches can point out a code added without a case here; a number outside the enum falls through
// to "Unknown". The result is a string literal, so nobody has to free it.
const char* ErrorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::None:
            return "None";
        case ErrorCode::Cancelled:
            return "Cancelled";
        case ErrorCode::Network:
            return "Network";
        case ErrorCode::PermissionDenied:
            return "PermissionDenied";
        case ErrorCode::InvalidPath:
            return "InvalidPath";
        case ErrorCode::InvalidArgument:
            return "InvalidArgument";
        case ErrorCode::InvalidCustomToken:
            return "InvalidCustomToken";
        case ErrorCode::InvalidCredential:
            return "InvalidCredential";
        case ErrorCode::UserNotFound:
            return "UserNotFound";
        case ErrorCode::WrongPassword:
            return "WrongPassword";
        case ErrorCode::InvalidEmail:
            return "InvalidEmail";
        case ErrorCode::WeakPassword:
            return "WeakPassword";
        case ErrorCode::EmailAlreadyInUse:
            return "EmailAlreadyInUse";
        case ErrorCode::CredentialAlreadyInUse:
            return "CredentialAlreadyInUse";
        case ErrorCode::ProviderAlreadyLinked:
            return "ProviderAlreadyLinked";
        case ErrorCode::NoSignedInUser:
            return "NoSignedInUser";
        case ErrorCode::ObjectNotFound:
            return "ObjectNotFound";
        case ErrorCode::InvalidActionCode:
            return "InvalidActionCode";
        case ErrorCode::Internal:
            return "Internal";
        case ErrorCode::AlreadyExists:
            return "AlreadyExists";
        case ErrorCode::MaxRetries:
            return "MaxRetries";
        case ErrorCode::UpdateFunctionFailed:
            return "UpdateFunctionFailed";
    }
    return "Unknown";
}

// These texts are more than display strings, since callers search them for fixed phrases. Keep
// such phrases intact when rewording, and add a case here and in ErrorCodeName for each new code.
const char* MessageFor(ErrorCode code) {
    switch (code) {
        case ErrorCode::None:
            return "";
        case ErrorCode::Cancelled:
            return "The request was cancelled";
        case ErrorCode::Network:
            // "Network error" starts at index 22 here, so a caller that requires a find position
            // above 0 still matches. Moving the words to the front would break that test.
            return "Cloud request failed: Network error (no connection to the backend)";
        case ErrorCode::PermissionDenied:
            return "Permission denied";
        case ErrorCode::InvalidPath:
            return "Invalid path";
        case ErrorCode::InvalidArgument:
            return "Invalid argument";
        case ErrorCode::InvalidCustomToken:
            return "The custom token is invalid, revoked or has expired";
        case ErrorCode::InvalidCredential:
            return "The credential is invalid or has expired";
        case ErrorCode::UserNotFound:
            return "There is no user for this identifier; it may have been deleted";
        case ErrorCode::WrongPassword:
            return "The password is invalid or the user has no password";
        case ErrorCode::InvalidEmail:
            return "The email address is badly formatted";
        case ErrorCode::WeakPassword:
            return "The password must have at least 6 characters";
        case ErrorCode::EmailAlreadyInUse:
            // This text and the one for CredentialAlreadyInUse both contain "already in use", so a
            // search for that phrase catches both; only the code tells them apart.
            return "The email address is already in use by another account";
        case ErrorCode::CredentialAlreadyInUse:
            return "This credential is already in use by another account";
        case ErrorCode::ProviderAlreadyLinked:
            return "The user is already linked to this provider";
        case ErrorCode::NoSignedInUser:
            return "No user is signed in";
        case ErrorCode::ObjectNotFound:
            return "No object exists at this location";
        case ErrorCode::InvalidActionCode:
            return "The action code is invalid, used or expired";
        case ErrorCode::Internal:
            return "Internal backend error";
        case ErrorCode::AlreadyExists:
            return "The node already exists";
        case ErrorCode::MaxRetries:
            return "The transaction gave up: its node kept changing";
        case ErrorCode::UpdateFunctionFailed:
            return "The transaction's update function failed";
    }
    return "Unknown error";
}

// The detail goes after the fixed text, so phrase searches work with or without one: InvalidPath
// with "a//b" gives "Invalid path: a//b", and with an empty detail just "Invalid path", with no
// trailing colon.
Outcome Outcome::Error(ErrorCode code, const std::string& detail) {
    Outcome o;
    o.code = code;
    o.message = MessageFor(code);
    if (!detail.empty()) o.message += ": " + detail;
    return o;
}

// The only factory that fills m_email; the others leave it empty, as their identity comes from the
// token in m_secret.
Credential Credential::EmailPassword(std::string email, std::string password) {
    Credential c;
    c.m_provider = kPasswordProviderId;
    c.m_email = std::move(email);
    c.m_secret = std::move(password);
    return c;
}

Credential Credential::Google(std::string idToken, std::string /*accessToken*/) {
    Credential c;
    c.m_provider = kGoogleProviderId;
    c.m_secret = std::move(idToken);
    return c;
}

Credential Credential::Facebook(std::string accessToken) {
    Credential c;
    c.m_provider = kFacebookProviderId;
    c.m_secret = std::move(accessToken);
    return c;
}

// The key ".sv" contains a dot, which IsValidDbKey refuses, so the placeholder cannot be confused
// with an ordinary child key. It has the same shape as kServerTimestampJson, which serves the raw
// JSON calls.
platform::Value ServerTimestamp() {
    return platform::Value(platform::Table{{".sv", "timestamp"}});
}

}  // namespace platform::cloud
