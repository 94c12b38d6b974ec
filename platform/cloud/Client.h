#pragma once
// One app instance's connection to the cloud backend: its auth state, database and storage clients,
// one worker thread on which all its requests run in the order issued and on which their callbacks
// are called (with the issuing Player current; callers hand results to their main thread through
// Loom). Each Player makes its own Client on the shared Backend.
//
// The installation id names the device: the signed-in user is kept for it in the backend file and is
// signed in again when a Client with the same id is made (an app restart). Empty: nothing is kept.
//
// Destroying a Client runs the requests still queued (their writes are not lost) without calling their
// callbacks, then ends its worker.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/cloud/Auth.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/CloudTypes.h"
#include "platform/cloud/Database.h"
#include "platform/cloud/Storage.h"

namespace platform::cloud {

struct ClientOptions {
    std::string installationId;
};

// What the device check before start-up answers: whether the backend's services can run here.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);

// How much the backend's own library logs.
enum class LogLevel { Verbose, Debug, Info, Warning, Error, Assert };

// The backend's default app object of this connection: what the start-up keeps while it lives.
struct App {
    std::string name = "[DEFAULT]";
    std::string installationId;
};

class Client {
public:
    explicit Client(Backend& backend, ClientOptions options = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    platform::cloud::Auth& auth() { return *m_auth; }
    platform::cloud::Database& database() { return *m_database; }
    platform::cloud::Storage& storage() { return *m_storage; }

    // ---- start-up ----
    // Checks (and where it can, fixes) what the device needs; the answer comes on the worker, after
    // the requests issued before it, with the issuing Player current. Available unless a test set
    // another answer with SetDependencyStatus.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done);
    void SetDependencyStatus(DependencyStatus status) { m_dependencyStatus = status; }
    void SetLogLevel(LogLevel level) { m_logLevel = level; }
    LogLevel GetLogLevel() const { return m_logLevel; }
    const App& DefaultApp() const { return m_app; }

    // ---- faults of this connection (see FaultRule) ----
    void InjectFault(FaultRule rule);
    void ClearFaults();
    // Lets every held request of this client go on.
    void ReleaseHeld();
    int HeldCount() const;
    // false: every request fails with "Network error" until set back (an upload under way stops at its
    // next chunk). SignOut and CurrentUser still work.
    void SetConnected(bool connected);
    bool IsConnected() const;

    // Blocks until every request issued before the call has finished and its callback has run.
    // Not from inside a callback.
    void Flush();

private:
    std::unique_ptr<detail::ClientCore> m_core;
    std::unique_ptr<platform::cloud::Auth> m_auth;
    std::unique_ptr<platform::cloud::Database> m_database;
    std::unique_ptr<platform::cloud::Storage> m_storage;
    App m_app;
    std::atomic<DependencyStatus> m_dependencyStatus{DependencyStatus::Available};
    std::atomic<LogLevel> m_logLevel{LogLevel::Info};
};

}  // namespace platform::cloud
