#pragma once
// The embedded cloud backend: auth accounts, the JSON realtime database and file storage, all kept in
// one SQLite file (WAL mode) under a data folder. App instances talk to it through a Client each (one
// connection, one worker thread; see Client.h). Several Backend objects, in one process or in several,
// may open the same data folder: they share everything stored there.
//
// Data folder layout:
//   {dataDir}/cloud.sqlite3   accounts, provider links, sessions, the outbox, database nodes, storage index
//   {dataDir}/storage/...     the stored files, under their storage paths ("storage/images/u1.png")
//
//   {dataDir}/token.key       the token key (kTokenKeyFileName), owner-only, made at the first start
//
// Token key: the HMAC-SHA256 key (hex, at least 32 digits) that signs custom sign-in tokens and provider
// tokens. LoadTokenKey finds it, in this order: BackendOptions::tokenKeyHex (tests give a fixed key);
// "token_key" of the "cloud" member of the settings file (BackendOptions::servicesConfig, by default
// assets/config/services.json of the source tree), when a deployment puts one in its own copy; else the
// data folder's key file, made with 32 random bytes at the first start and reused after. Whatever else
// mints or checks tokens for a data folder (the web-service stand-in) must load its key with
// LoadTokenKey on the same options, so that both use one key. The key is never logged.
//
// Access rules file (BackendOptions::accessRules, by default assets/config/cloud.rules.json of the
// source tree): who may read and write which database node and storage object; the format is in
// Database.h. It is read once, when the Backend is made. A file that cannot be read or is malformed
// does not stop the Backend: AccessRulesError() names the file and the item, and every database and
// storage request is refused with PermissionDenied ("access rules not loaded: ...") until a Backend
// is made with a good file. Auth requests are not governed by the rules and go on working.
//
// Tokens: MintCustomToken(uid, claims) gives a token that signs in as uid (creating the account at its
// first use) for one hour. A token is refused when forged, malformed, expired, or minted before the
// deletion of that uid's account (told by a counter in the file that never goes back, not by the clock).
// MintProviderToken(provider, subject, profile) gives the ID token (Google) or access token (Facebook) of a
// person at that provider, valid for one hour; signing in with it finds or creates the account linked to
// (provider, subject), and the sign-in result carries `profile`.
//
// Passwords are stored only as PBKDF2-HMAC-SHA256 hashes with a random 16-byte salt per account, with
// passwordIterations rounds (100000 by default; tests set a low count). A hash made with fewer rounds than
// the current setting is redone at the next successful sign-in.
//
// Mails: password-reset and verification mails are recorded in the outbox (Outbox()); following a mail's
// link is ConfirmPasswordReset / ApplyActionCode with its code.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud/CloudTypes.h"
#include "platform/core/Value.h"

namespace platform::cloud {

namespace detail {
struct BackendCore;
}

// assets/config/services.json of the source tree.
std::filesystem::path DefaultServicesConfigPath();

// The data folder's key file, below BackendOptions::dataDir.
inline constexpr const char* kTokenKeyFileName = "token.key";
// assets/config/cloud.rules.json of the source tree.
std::filesystem::path DefaultAccessRulesPath();

struct BackendOptions {
    std::filesystem::path dataDir;  // created when missing
    std::filesystem::path servicesConfig = DefaultServicesConfigPath();
    std::filesystem::path accessRules = DefaultAccessRulesPath();
    // When not empty, the token key (hex); no key file is made then.
    std::string tokenKeyHex;
    int64_t passwordIterations = 100000;
    // Milliseconds since the Unix epoch; the system clock when not set. Drives token expiry, mail codes
    // and the server timestamp.
    std::function<int64_t()> clockMs;
    // Bytes written between two progress reports of an upload.
    size_t uploadChunkBytes = 16 * 1024;
};

// The token key (hex) for these options, as told above; makes the data folder and its key file (mode
// 0600) when they are missing; two processes doing so at once get the same key. Throws
// std::runtime_error when the settings file or the key file cannot be read, or the key is malformed.
std::string LoadTokenKey(const BackendOptions& options);

class Backend {
public:
    // Opens or creates the data folder and its file; throws std::runtime_error when the folder, the file
    // or the settings key cannot be used.
    explicit Backend(BackendOptions options);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // ---- tokens ----
    // None when uid is not 1 to 128 of [A-Za-z0-9_-], or a claim text is not UTF-8.
    std::optional<std::string> MintCustomToken(const std::string& uid,
                                               const platform::Table& claims = {}) const;
    // provider: kGoogleProviderId or kFacebookProviderId (or another provider id); subject: the person's
    // id there (1 to 256 bytes). profile: what the provider tells about the person; "name", "email" and
    // "picture" (a text, or a table holding a "url" text at any depth) fill a new account. None when a
    // value is out of range.
    std::optional<std::string> MintProviderToken(const std::string& provider, const std::string& subject,
                                                 const platform::Table& profile = {}) const;

    // The uid an ID token (Auth::GetIdToken) was issued to; none when it is forged, malformed, of
    // another kind, expired, or its account is gone or was deleted after it was issued. Any thread.
    std::optional<std::string> VerifyIdToken(std::string_view token) const;

    // ---- mails ----
    std::vector<MailRecord> Outbox() const;
    // Follows a verification mail's link: marks the address verified (the user sees it after Reload).
    Outcome ApplyActionCode(const std::string& code);
    // Follows a reset mail's link and sets the new password (at least 6 characters).
    Outcome ConfirmPasswordReset(const std::string& code, const std::string& newPassword);

    // ---- federated provider (Apple) ----
    // Stands in for the provider's web flow. The default answers, for each installation, one fixed
    // identity ("local-" and a digest of the installation id) with no name and no address.
    void SetFederatedResponder(FederatedResponder responder);
    // The responder in use (the default one until SetFederatedResponder).
    FederatedResponder GetFederatedResponder() const;
    // The last request that reached the web flow (scopes and custom parameters as the app sent them).
    std::optional<FederatedProviderRequest> LastFederatedRequest() const;

    // ---- faults, for every client of this object ----
    void InjectFault(FaultRule rule);
    void ClearFaults();
    void ReleaseHeld();
    int HeldCount() const;
    // false: every request of every client fails with "Network error" until set back.
    void SetOnline(bool online);

    // ---- quiet points ----
    // Blocks until no client of this backend has a request queued or running, their callbacks
    // included (a callback that issues a request keeps its client busy). A client whose worker waits
    // at a Hold gate counts as idle, with the requests queued behind it. False when `timeout` passed
    // first. Any thread but a client's worker (not from inside a callback).
    bool WaitUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // ---- storage files ----
    // The stored file that a download address of this backend names; none for any other address
    // (another scheme, a path outside the storage folder, "..", a file that does not exist).
    std::optional<std::filesystem::path> FileForDownloadUrl(std::string_view url) const;

    // Why the access rules file did not load (it names the file and the item); empty when it did.
    const std::string& AccessRulesError() const;

    const std::filesystem::path& DataDir() const;
    std::filesystem::path DatabaseFile() const;
    std::filesystem::path StorageDir() const;
    int64_t NowMs() const;

    // For Client.
    const std::shared_ptr<detail::BackendCore>& Core() const { return m_core; }

private:
    std::shared_ptr<detail::BackendCore> m_core;
};

}  // namespace platform::cloud
