#pragma once
// Internal: the state a Backend shares with its clients (kept alive by them).

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/cloud/AccessRules.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/FaultInjector.h"
#include "platform/cloud/SqliteDb.h"
#include "platform/cloud/TokenSigner.h"

namespace platform::cloud::detail {

inline constexpr int64_t kTokenLifetimeMs = 3600 * 1000;
inline constexpr int64_t kResetCodeLifetimeMs = 3600 * 1000;
inline constexpr int64_t kVerifyCodeLifetimeMs = 3 * 24 * 3600 * 1000LL;
inline constexpr size_t kMinPasswordLength = 6;
inline constexpr size_t kMaxPasswordBytes = 4096;

struct BackendCore {
    explicit BackendCore(BackendOptions opts);

    int64_t NowMs() const;
    std::unique_ptr<SqliteDb> OpenConnection() const;
    FederatedResponder Responder() const;
    void RecordFederatedRequest(const FederatedProviderRequest& request);

    BackendOptions options;
    std::filesystem::path dataDir;
    std::filesystem::path dbFile;
    std::filesystem::path storageDir;
    std::unique_ptr<TokenSigner> signer;
    // Read once at start; rules that did not load refuse every database and storage request.
    AccessRules rules;
    FaultInjector faults;
    std::atomic<bool> online{true};

    // The backend's own connection, for the synchronous operations of Backend.
    std::mutex adminMutex;
    std::unique_ptr<SqliteDb> admin;

    mutable std::mutex federatedMutex;
    FederatedResponder responder;
    std::optional<FederatedProviderRequest> lastFederated;
};

// None when the password may be set; otherwise the refusal (WeakPassword, InvalidArgument).
std::optional<Outcome> CheckNewPassword(const std::string& password);

}  // namespace platform::cloud::detail
