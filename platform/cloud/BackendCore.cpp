/*
 * Sets up the state a backend shares with its clients and tracks which clients are busy. The
 * constructor checks the options, settles the folders, then makes the signer, the access rules and
 * the admin connection, and throws std::runtime_error when the options, a folder or the key cannot
 * be used. Clients register a Work record with Activity, whose mutex guards the records and whose
 * condition variable makes WaitUntilIdle look at them again.
 */
#include "platform/cloud/BackendCore.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/cloud/AccountStore.h"

namespace platform::cloud::detail {

namespace {

std::vector<uint8_t> LoadKey(const BackendOptions& o) {
    auto key = HexDecode(LoadTokenKey(o));
    // A key that does not decode is refused like a short one: 32 hex digits give the 16 bytes
    // needed.
    if (!key || key->size() < 16)
        throw std::runtime_error("cloud backend: token key must be at least 32 hex digits");
    return *key;
}

std::string InstallationDigest(const std::string& installation) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(installation.data(), installation.size(), md, &len, EVP_sha256(), nullptr);
    // Keeps the first 10 of the 32 digest bytes. The same installation yields the same text each
    // time, so its local identity survives a restart.
    return HexEncode(md, 10);
}

}  // namespace

void Activity::Add(Work* work) {
    std::lock_guard lock(m_mutex);
    m_clients.push_back(work);
}

void Activity::Remove(Work* work) {
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_clients, work);
    }
    // The client that left may have been the last busy one, so waiters must look again.
    m_changed.notify_all();
}

void Activity::Change(Work& work, int jobs) {
    {
        std::lock_guard lock(m_mutex);
        work.jobs += jobs;
    }
    m_changed.notify_all();
}

void Activity::Park(Work& work, std::shared_ptr<std::atomic<bool>> gate) {
    {
        std::lock_guard lock(m_mutex);
        // Sharing ownership keeps the gate alive while Busy reads it. Opening a gate needs no
        // notify, since it can only turn a client busy, which ends no wait.
        work.gate = std::move(gate);
    }
    m_changed.notify_all();
}

bool Activity::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // No clients counts as idle, and so does a client with 2 jobs behind a closed gate. False
    // means the timeout passed with a client still busy.
    return m_changed.wait_for(lock, timeout, [this] {
        return std::none_of(m_clients.begin(), m_clients.end(), [](const Work* w) { return w->Busy(); });
    });
}

BackendCore::BackendCore(BackendOptions opts) : options(std::move(opts)) {
    if (options.dataDir.empty()) throw std::runtime_error("cloud backend: no data folder given");
    if (options.passwordIterations < 1)
        throw std::runtime_error("cloud backend: bad password iteration count");
    if (options.uploadChunkBytes == 0) options.uploadChunkBytes = 16 * 1024;
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    // Made absolute so that a later change of the working directory moves neither the database nor
    // the storage.
    dataDir = std::filesystem::absolute(options.dataDir, ec).lexically_normal();
    if (ec) throw std::runtime_error("cloud backend: bad data folder " + options.dataDir.string());
    dbFile = dataDir / "cloud.sqlite3";
    storageDir = dataDir / "storage";
    std::filesystem::create_directories(storageDir, ec);
    if (ec) throw std::runtime_error("cloud backend: cannot create " + storageDir.string());
    signer = std::make_unique<TokenSigner>(LoadKey(options));
    rules = AccessRules::Load(options.accessRules);
    admin = OpenConnection();
    // The tables exist before the constructor returns, so before a client can open its own
    // connection.
    CreateSchema(*admin);
    responder = [](const FederatedProviderRequest&, const std::string& installation) {
        FederatedIdentity id;
        id.subject = "local-" + InstallationDigest(installation);
        return std::optional<FederatedIdentity>(id);
    };
}

int64_t BackendCore::NowMs() const {
    if (options.clockMs) return options.clockMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::unique_ptr<SqliteDb> BackendCore::OpenConnection() const {
    return std::make_unique<SqliteDb>(dbFile);
}

FederatedResponder BackendCore::Responder() const {
    // Returns a copy, so the caller can run it without holding the mutex.
    std::lock_guard lock(federatedMutex);
    return responder;
}

void BackendCore::RecordFederatedRequest(const FederatedProviderRequest& request) {
    std::lock_guard lock(federatedMutex);
    lastFederated = request;
}

std::optional<Outcome> CheckNewPassword(const std::string& password) {
    // Both limits count bytes, not characters: three two-byte UTF-8 characters make 6 and pass.
    if (password.size() < kMinPasswordLength) return Outcome::Error(ErrorCode::WeakPassword);
    if (password.size() > kMaxPasswordBytes)
        return Outcome::Error(ErrorCode::InvalidArgument, "password too long");
    return std::nullopt;
}

}  // namespace platform::cloud::detail
