#pragma once
// Internal: the state a Backend shares with its clients (kept alive by them).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/cloud/AccessRules.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/FaultInjector.h"
#include "platform/cloud/SqliteDb.h"
#include "platform/cloud/TokenSigner.h"

namespace platform::cloud::detail {

inline constexpr int64_t kTokenLifetimeMs = 3600 * 1000;
inline constexpr int64_t kIdTokenLifetimeMs = 3600 * 1000;
inline constexpr int64_t kResetCodeLifetimeMs = 3600 * 1000;
inline constexpr int64_t kVerifyCodeLifetimeMs = 3 * 24 * 3600 * 1000LL;
inline constexpr size_t kMinPasswordLength = 6;
inline constexpr size_t kMaxPasswordBytes = 4096;

// Which clients of a backend have work under way, for Backend::WaitUntilIdle. A client is busy while
// a request of it is queued or running, except while its worker waits at a Hold gate that is still
// closed: that waits for the test, not for the backend. Opening the gate makes it busy at once.
struct Activity {
    struct Work {  // one client's; under the activity's lock
        int jobs = 0;
        std::shared_ptr<std::atomic<bool>> gate;  // while its worker waits at one
        bool Busy() const { return jobs > 0 && !(gate && !gate->load()); }
    };

    // A client's record, from its start to its end.
    void Add(Work* work);
    void Remove(Work* work);
    // Moves a client's count of queued and running requests by `jobs`.
    void Change(Work& work, int jobs);
    // The Hold gate a client's worker waits at now; null when it goes on.
    void Park(Work& work, std::shared_ptr<std::atomic<bool>> gate);
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Work*> m_clients;
};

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
    detail::Activity activity;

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
