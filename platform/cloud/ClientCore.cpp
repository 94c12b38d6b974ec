/*
 * Runs one client's requests on a single worker and keeps its signed-in user. Post and PostWrite
 * count a request in m_work before queueing it and uncount it once it has run, which is what the
 * backend's idle wait reads. The user changes under m_userMutex together with an epoch, by which
 * AcceptSignIn turns away a sign-in that a sign-out has overtaken. The session row and the
 * listeners follow on the worker, after that mutex is released.
 */
#include "platform/cloud/ClientCore.h"

#include "platform/cloud/AccountStore.h"
#include "platform/core/Diagnostics.h"

namespace platform::cloud::detail {

ClientCore::ClientCore(std::shared_ptr<BackendCore> backend, std::string installation)
    : m_backend(std::move(backend)),
      m_installation(std::move(installation)),
      m_db(m_backend->OpenConnection()) {
    // The signed-in user of this installation survives a restart, as long as its account exists: the
    // same account, not a later one of the same uid.
    if (!m_installation.empty()) {
        if (auto session = LoadSession(*m_db, m_installation)) {
            auto account = FindAccount(*m_db, session->uid);
            // A session with serial 7 whose uid now belongs to an account with serial 9 restores
            // nobody.
            auto user =
                account && account->serial == session->serial ? LoadUser(*m_db, session->uid) : std::nullopt;
            if (user) {
                m_user = std::move(user);
                m_serials[session->uid] = session->serial;
            } else {
                // Overwrites the stale row with an empty uid and serial 0, the same form a
                // sign-out stores.
                SaveSession(*m_db, m_installation, "", 0, m_backend->NowMs());
            }
        }
    }
    // Registered last: if an earlier step throws, the destructor does not run, and the activity
    // would keep a pointer to a dead record.
    m_backend->activity.Add(&m_work);
}

ClientCore::~ClientCore() {
    Shutdown();
    // Comes after Shutdown, since the jobs it lets finish still change m_work.
    m_backend->activity.Remove(&m_work);
}

void ClientCore::Shutdown() {
    // Set first, so that a wait woken by the next two calls sees it. The queue stops last because
    // its worker may be sitting in one of those waits.
    m_closing = true;
    m_faults.Interrupt();
    m_backend->faults.Wake();
    m_queue.Stop();
}

void ClientCore::Post(std::function<void()> job) {
    {
        // What comes after this job must not join a group queued before it.
        std::lock_guard lock(m_batchMutex);
        m_openBatch.reset();
    }
    Activity& activity = m_backend->activity;
    // Counted before queueing; otherwise WaitUntilIdle could find the client idle while the job is
    // already waiting.
    activity.Change(m_work, +1);
    struct Done {
        Activity& activity;
        Activity::Work& work;
        ~Done() { activity.Change(work, -1); }
    };
    const bool posted = m_queue.Post([this, job = std::move(job)] {
        // Built before the job runs, so the count drops only after the job, and also when it
        // throws.
        Done done{m_backend->activity, m_work};
        job();
    });
    if (!posted) activity.Change(m_work, -1);
}

void ClientCore::PostWrite(WriteRequest request) {
    Activity& activity = m_backend->activity;
    activity.Change(m_work, +1);
    std::shared_ptr<WriteBatch> batch;
    {
        std::lock_guard lock(m_batchMutex);
        // A write that joins adds no queue entry, as the posted job will take it along. With the
        // worker held up, 300 writes in a row become groups of 256 and 44.
        if (m_openBatch && !m_openBatch->started && m_openBatch->requests.size() < kMaxWriteGroup) {
            m_openBatch->requests.push_back(std::move(request));
            return;
        }
        batch = std::make_shared<WriteBatch>();
        batch->requests.push_back(std::move(request));
        m_openBatch = batch;
    }
    const bool posted = m_queue.Post([this, batch] {
        std::vector<WriteRequest> group;
        {
            std::lock_guard lock(m_batchMutex);
            // Marking the group and taking its requests under one lock means a concurrent write
            // either is in this group or opens a new one.
            batch->started = true;
            group = std::move(batch->requests);
            // A full group may already have been replaced by a newer one, which must stay open.
            if (m_openBatch == batch) m_openBatch.reset();
        }
        struct Done {
            Activity& activity;
            Activity::Work& work;
            int count;
            ~Done() { activity.Change(work, -count); }
        } done{m_backend->activity, m_work, static_cast<int>(group.size())};
        RunWriteGroup(*this, group);
    });
    if (!posted) {
        // Stopped: nothing will run it, nor what might still join it.
        std::lock_guard lock(m_batchMutex);
        batch->started = true;
        if (m_openBatch == batch) m_openBatch.reset();
        // Other writes may have joined before the refusal, each having raised the count by one, so
        // the whole group is taken off.
        activity.Change(m_work, -static_cast<int>(batch->requests.size()));
        batch->requests.clear();
    }
}

void ClientCore::Flush() {
    // On the worker this would wait for the very job that is calling it.
    if (m_queue.OnWorker()) return;
    m_queue.Flush();
}

std::optional<Outcome> ClientCore::CheckFaults(RequestKind kind, const std::vector<std::string>& paths,
                                               const std::function<void()>& beforeWait) {
    // The connection is tested before each injector and again after a hit that waited, since it
    // can drop meanwhile. A client Delay followed by a backend Fail waits first and then reports
    // Network.
    for (FaultInjector* inj : {&m_faults, &m_backend->faults}) {
        if (!IsOnline()) return Outcome::Error(ErrorCode::Network);
        if (auto hit = inj->Take(kind, paths)) {
            switch (hit->rule.action) {
                case FaultAction::Refuse:
                    return Outcome::Error(ErrorCode::PermissionDenied, "refused by a fault rule");
                case FaultAction::Fail:
                    return Outcome::Error(ErrorCode::Network);
                case FaultAction::Delay:
                    if (beforeWait) beforeWait();
                    inj->Sleep(hit->rule.delay, &m_closing);
                    break;
                case FaultAction::Hold:
                    if (beforeWait) beforeWait();
                    inj->WaitAtGate(hit->gate, &m_closing,
                                    [&] { m_backend->activity.Park(m_work, hit->gate); });
                    // Cleared however the wait ended, so that a gate still closed at shutdown does
                    // not make the remaining work look idle.
                    m_backend->activity.Park(m_work, nullptr);
                    break;
            }
            if (!IsOnline()) return Outcome::Error(ErrorCode::Network);
        }
    }
    return std::nullopt;
}

void ClientCore::Deliver(const Issuer& issuer, const std::function<void()>& fn) {
    if (m_closing || !fn) return;
    RunAsIssuer(issuer, fn);
}

std::string ClientCore::CurrentUid() const {
    std::lock_guard lock(m_userMutex);
    return m_user ? m_user->uid : std::string();
}

std::optional<User> ClientCore::CurrentUser() const {
    std::lock_guard lock(m_userMutex);
    return m_user;
}

uint64_t ClientCore::AuthEpoch() const {
    std::lock_guard lock(m_userMutex);
    return m_epoch;
}

bool ClientCore::AcceptSignIn(uint64_t epoch, const User& user, int64_t serial) {
    bool changed;
    {
        std::lock_guard lock(m_userMutex);
        // A sign-in issued at epoch 3 is refused once SignOut has made it 4. Check and assignment
        // share the lock, so no sign-out can slip between them.
        if (epoch != m_epoch) return false;
        // Signing in again as the same uid updates the user without calling the listeners.
        changed = !m_user || m_user->uid != user.uid;
        m_user = user;
    }
    m_serials[user.uid] = serial;
    PersistSession(user.uid, serial);
    if (changed) Notify(user);
    return true;
}

void ClientCore::RefreshUser(const User& user) {
    std::lock_guard lock(m_userMutex);
    if (m_user && m_user->uid == user.uid) m_user = user;
}

void ClientCore::DropUser(const std::string& uid) {
    {
        std::lock_guard lock(m_userMutex);
        // An empty uid matches whoever is signed in.
        if (!m_user || (!uid.empty() && m_user->uid != uid)) return;
        m_user.reset();
        ++m_epoch;
    }
    PersistSession("", 0);
    Notify(std::nullopt);
}

void ClientCore::SignOut() {
    bool had;
    {
        std::lock_guard lock(m_userMutex);
        had = m_user.has_value();
        m_user.reset();
        // Raised even when nobody is signed in, so that a sign-in still queued is cancelled too.
        ++m_epoch;
    }
    // Being queued, this cannot erase the session row of a sign-in posted later.
    Post([this, had] {
        PersistSession("", 0);
        if (had) Notify(std::nullopt);
    });
}

std::string ClientCore::EffectiveUid(const std::string& issuedUid, bool& accountGone) {
    accountGone = false;
    // A request issued while signed out acts as nobody, which is not reported as a lost account.
    if (issuedUid.empty()) return {};
    auto account = FindAccount(*m_db, issuedUid);
    auto known = m_serials.find(issuedUid);
    if (account && known != m_serials.end() && known->second == account->serial) return issuedUid;
    // Only flags the loss and leaves the session alone: this runs inside the request's
    // transaction, and PersistSession opens one of its own.
    accountGone = true;
    return {};
}

int ClientCore::AddListener(std::function<void(const std::optional<User>&)> fn) {
    std::lock_guard lock(m_listenerMutex);
    int id = m_nextListener++;
    // The issuer is that of the registration, so later calls run as whoever added the listener,
    // not as whoever caused the change.
    m_listeners.push_back({id, CaptureIssuer(), std::move(fn)});
    return id;
}

void ClientCore::RemoveListener(int id) {
    std::lock_guard lock(m_listenerMutex);
    std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void ClientCore::Notify(const std::optional<User>& user) {
    std::vector<Listener> copy;
    {
        std::lock_guard lock(m_listenerMutex);
        // Calling from a copy lets a listener add or remove listeners without locking
        // m_listenerMutex twice. One removed during the round may still be called.
        copy = m_listeners;
    }
    for (const auto& l : copy) {
        Deliver(l.issuer, [&] { l.fn(user); });
    }
}

void ClientCore::PersistSession(const std::string& uid, int64_t serial) {
    if (m_installation.empty()) return;
    try {
        SqliteTx tx(*m_db, true);
        SaveSession(*m_db, m_installation, uid, serial, m_backend->NowMs());
        tx.Commit();
    } catch (const std::exception&) {
        // The in-memory state stays right; the next sign-in or sign-out writes the row again.
        Diagnostics::ReportSwallowed("cloud session record");
    }
}

}  // namespace platform::cloud::detail
