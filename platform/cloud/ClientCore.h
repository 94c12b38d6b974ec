#pragma once
// Internal: one client connection: its worker queue, its own SQLite connection, the signed-in user and
// the state listeners, and the fault checks every request passes first.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cloud/BackendCore.h"
#include "platform/cloud/CloudTypes.h"
#include "platform/cloud/FaultInjector.h"
#include "platform/cloud/IssuerScope.h"
#include "platform/cloud/SqliteDb.h"
#include "platform/cloud/WorkQueue.h"
#include "platform/cloud/WriteGroup.h"

namespace platform::cloud::detail {

class ClientCore {
public:
    ClientCore(std::shared_ptr<BackendCore> backend, std::string installation);
    ~ClientCore();

    // Drops the callbacks of requests still queued (their writes still run) and ends the worker.
    void Shutdown();

    BackendCore& Backend() { return *m_backend; }
    SqliteDb& Db() { return *m_db; }  // worker only
    const std::string& Installation() const { return m_installation; }

    // Runs job on the worker, after the requests issued before it. The client counts as busy for
    // Backend::WaitUntilIdle until it has run.
    void Post(std::function<void()> job);
    // Queues a database write. Writes posted one after another, with no Post between them, run as one
    // group (RunWriteGroup) at the place of the first of them; a group holds at most kMaxWriteGroup.
    void PostWrite(WriteRequest request);
    static constexpr size_t kMaxWriteGroup = 256;
    void Flush();

    // Connection drop, then the client's and the backend's fault rules, in that order. A Delay or Hold
    // waits here (after calling beforeWait, when given) and lets the request go on; the outcome is the
    // failure the request must report.
    std::optional<Outcome> CheckFaults(RequestKind kind, const std::vector<std::string>& paths,
                                       const std::function<void()>& beforeWait = {});
    bool IsOnline() const { return m_connected && m_backend->online; }

    // Calls fn with the issuer current, unless the client is shutting down.
    void Deliver(const Issuer& issuer, const std::function<void()>& fn);

    // ---- the signed-in user ----
    std::string CurrentUid() const;
    std::optional<User> CurrentUser() const;
    uint64_t AuthEpoch() const;
    // Worker: takes a sign-in's user, of the account with that serial, unless SignOut ran after it was
    // issued (then false).
    bool AcceptSignIn(uint64_t epoch, const User& user, int64_t serial);
    // Worker: refreshes the fields of the current user when it is still that uid.
    void RefreshUser(const User& user);
    // Worker: clears the current user when it is still uid (deleted elsewhere, refused sign-in, ...).
    void DropUser(const std::string& uid);
    // Any thread: clears the current user now; the session row and listeners follow on the worker.
    void SignOut();
    // Worker: the uid a request acts as. A uid whose account is gone, or is a later account than the
    // one signed in, acts as nobody, and the session is dropped. Run inside the request's transaction.
    std::string EffectiveUid(const std::string& issuedUid, bool& accountGone);

    int AddListener(std::function<void(const std::optional<User>&)> fn);
    void RemoveListener(int id);

    FaultInjector& Faults() { return m_faults; }
    void SetConnected(bool connected) { m_connected = connected; }
    bool IsConnected() const { return m_connected; }

private:
    void Notify(const std::optional<User>& user);
    void PersistSession(const std::string& uid, int64_t serial);

    std::shared_ptr<BackendCore> m_backend;
    std::string m_installation;
    std::unique_ptr<SqliteDb> m_db;
    FaultInjector m_faults;
    std::atomic<bool> m_connected{true};
    std::atomic<bool> m_closing{false};

    mutable std::mutex m_userMutex;
    std::optional<User> m_user;
    uint64_t m_epoch = 0;
    // Worker: the account serial each uid this client signed in as had at its sign-in.
    std::unordered_map<std::string, int64_t> m_serials;

    struct Listener {
        int id;
        Issuer issuer;
        std::function<void(const std::optional<User>&)> fn;
    };
    std::mutex m_listenerMutex;
    std::vector<Listener> m_listeners;
    int m_nextListener = 1;

    Activity::Work m_work;  // registered with the backend's activity while this client lives

    // The write group still open to more writes: posted, not started by the worker yet.
    struct WriteBatch {
        std::vector<WriteRequest> requests;
        bool started = false;
    };
    std::mutex m_batchMutex;
    std::shared_ptr<WriteBatch> m_openBatch;

    WorkQueue m_queue;  // last: its worker uses the members above
};

}  // namespace platform::cloud::detail
