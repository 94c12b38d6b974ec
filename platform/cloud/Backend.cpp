/*
 * Signs and checks tokens, applies mailed codes to accounts and hands test and status calls on to
 * the core, which holds all the state. Work on accounts and mails goes through one shared admin
 * database handle, and the code here takes adminMutex before each use of it. Minting and checking
 * share the core's signer, so a token verifies only where the same key was loaded. LoadTokenKey
 * finds that key from the options alone and needs no Backend object. The federated responder and
 * the last federated request have a mutex of their own.
 */
#include "platform/cloud/Backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/cloud/AccountStore.h"
#include "platform/cloud/BackendCore.h"
#include "platform/cloud/CloudPath.h"
#include "platform/cloud/Storage.h"
#include "platform/cloud/TokenSigner.h"

namespace platform::cloud {

using detail::BackendCore;
using Json = nlohmann::ordered_json;

// VORN_SOURCE_DIR is put in when compiling, so the default does not depend on the working
// directory.
std::filesystem::path DefaultServicesConfigPath() {
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets" / "config" / "services.json";
}

std::filesystem::path DefaultAccessRulesPath() {
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets" / "config" / "cloud.rules.json";
}

namespace {

// The length is checked on the decoded bytes: 32 hex digits give 16 bytes and pass, 30 give 15 and
// are refused.
bool IsKeyText(const std::string& hex) {
    auto key = detail::HexDecode(hex);
    return key && key->size() >= 16;
}

// Returns the hex text, not the decoded bytes, with trailing line ends removed so that they do not
// reach the hex check.
std::string ReadKeyFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end-of-file, and is reported
    // here as unreadable rather than as holding a bad key.
    if (!in.good() && !in.eof()) throw std::runtime_error("cloud backend: cannot read " + file.string());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!IsKeyText(text))
        throw std::runtime_error("cloud backend: " + file.string() +
                                 " holds no token key (hex, 32 digits or more)");
    // Owner-only, also when someone widened it.
    std::error_code ec;
    using std::filesystem::perms;
    perms mode = std::filesystem::status(file, ec).permissions();
    // Any group or other bit triggers the reset, so 0644 becomes 0600. An error in reading or
    // changing the mode is ignored and the key is still used.
    if (!ec && (mode & (perms::group_all | perms::others_all)) != perms::none)
        std::filesystem::permissions(file, perms::owner_read | perms::owner_write, ec);
    return text;
}

// The data folder's key, made when missing. The new key is written to a file of its own and linked
// into place, so a reader never sees half a key and of two processes starting together the second
// takes the first one's key.
std::string LoadOrMakeKeyFile(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / kTokenKeyFileName;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return ReadKeyFile(file);
    // An error here is not looked at, because creating the temporary file below then fails and
    // throws.
    std::filesystem::create_directories(dataDir, ec);
    auto bytes = detail::RandomBytes(32);
    // 32 bytes become 64 hex digits plus a line end, which ReadKeyFile strips again.
    std::string hex = detail::HexEncode(bytes.data(), bytes.size()) + "\n";
    std::filesystem::path temp = dataDir / (std::string(kTokenKeyFileName) + ".new-" + detail::RandomId(12));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cloud backend: cannot create " + temp.string());
    // A short write counts as a failure. The sync comes before the link, so the final name is not
    // given to content that may not have reached the disk.
    bool written =
        ::write(fd, hex.data(), hex.size()) == static_cast<ssize_t>(hex.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails with EEXIST when the name is taken, where a rename would replace a key another
    // process may already be using.
    bool linked = written && ::link(temp.c_str(), file.c_str()) == 0;
    // Saved at once, since the unlink that follows may overwrite errno.
    int linkError = errno;
    ::unlink(temp.c_str());
    if (!written) throw std::runtime_error("cloud backend: cannot write " + temp.string());
    if (!linked && linkError != EEXIST)
        throw std::runtime_error("cloud backend: cannot create " + file.string());
    // Read back from the file instead of returning hex: after EEXIST the key in force is the other
    // process's, not the one made here.
    return ReadKeyFile(file);
}

}  // namespace

std::string LoadTokenKey(const BackendOptions& o) {
    if (!o.tokenKeyHex.empty()) return o.tokenKeyHex;
    std::ifstream in(o.servicesConfig);
    if (!in)
        throw std::runtime_error("cloud backend: cannot read settings file " + o.servicesConfig.string());
    // With the last argument false, a syntax error gives a discarded value instead of an
    // exception, so the error below can name the file.
    auto j = Json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw std::runtime_error("cloud backend: settings file " + o.servicesConfig.string() +
                                 " is not a JSON object");
    // A token_key that is present but malformed throws rather than falling through to the key
    // file; otherwise a typing mistake would silently switch to another key.
    if (j.contains("cloud") && j["cloud"].is_object() && j["cloud"].contains("token_key")) {
        const Json& key = j["cloud"]["token_key"];
        if (!key.is_string() || !IsKeyText(key.get<std::string>()))
            throw std::runtime_error("cloud backend: cloud.token_key must be at least 32 hex digits");
        return key.get<std::string>();
    }
    if (o.dataDir.empty()) throw std::runtime_error("cloud backend: no data folder given");
    return LoadOrMakeKeyFile(o.dataDir);
}

Backend::Backend(BackendOptions options) : m_core(std::make_shared<BackendCore>(std::move(options))) {}

// Gives up only this object's share of the core; a pointer copied from Core() keeps the core
// alive.
Backend::~Backend() = default;

std::optional<std::string> Backend::MintCustomToken(const std::string& uid,
                                                    const platform::Table& claims) const {
    if (!detail::IsSafeId(uid)) return std::nullopt;
    int64_t now = m_core->NowMs();
    int64_t serial;
    {
        // Held only for the database read; building and signing the payload need no lock.
        std::lock_guard lock(m_core->adminMutex);
        serial = detail::CurrentSerial(*m_core->admin);
    }
    // "ser": the auth serial at minting; a deletion of the account after it revokes the token.
    Json payload = {{"typ", "custom"},
                    {"uid", uid},
                    {"claims", platform::ToJson(claims)},
                    {"iat", now},
                    {"exp", now + detail::kTokenLifetimeMs},
                    {"ser", serial}};
    try {
        return m_core->signer->Sign(payload);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a claim text that is not UTF-8 (a typed nickname, say)
    }
}

// The signature is checked first, then the fields and expiry, and the database is asked last, so a
// bad token never takes the lock.
std::optional<std::string> Backend::VerifyIdToken(std::string_view token) const {
    auto payload = m_core->signer->Verify(token);
    if (!payload) return std::nullopt;
    const Json& p = *payload;
    auto typ = p.find("typ");
    auto uidIt = p.find("uid");
    auto exp = p.find("exp");
    auto ser = p.find("ser");
    // The kind must match because custom and provider tokens are signed by the same signer and
    // would pass the signature check too.
    if (typ == p.end() || *typ != "id" || uidIt == p.end() || !uidIt->is_string() || exp == p.end() ||
        !exp->is_number_integer() || ser == p.end() || !ser->is_number_integer())
        return std::nullopt;
    std::string uid = uidIt->get<std::string>();
    // The expiry moment itself is already too late: with exp 5000, a token passes at 4999 and is
    // refused at 5000.
    if (!detail::IsSafeId(uid) || exp->get<int64_t>() <= m_core->NowMs()) return std::nullopt;
    std::lock_guard lock(m_core->adminMutex);
    if (!detail::FindAccount(*m_core->admin, uid)) return std::nullopt;
    // Finding the account is not enough, as the uid may have been deleted and made again. With a
    // deletion serial of 8, a token with serial 7 is refused and one with 8 passes.
    if (auto deleted = detail::AccountDeletedSerial(*m_core->admin, uid);
        deleted && ser->get<int64_t>() < *deleted)
        return std::nullopt;
    return uid;
}

std::optional<std::string> Backend::MintProviderToken(const std::string& provider, const std::string& subject,
                                                      const platform::Table& profile) const {
    // Sizes count bytes, not characters. Both texts are checked for UTF-8 up front, which leaves
    // the profile as the text that can make signing throw.
    if (provider.empty() || provider.size() > 64 || !detail::IsValidUtf8(provider)) return std::nullopt;
    if (subject.empty() || subject.size() > 256 || !detail::IsValidUtf8(subject)) return std::nullopt;
    int64_t now = m_core->NowMs();
    Json payload = {{"typ", "provider"}, {"provider", provider},
                    {"sub", subject},    {"profile", platform::ToJson(profile)},
                    {"iat", now},        {"exp", now + detail::kTokenLifetimeMs}};
    try {
        return m_core->signer->Sign(payload);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a profile text that is not UTF-8
    }
}

std::vector<MailRecord> Backend::Outbox() const {
    std::lock_guard lock(m_core->adminMutex);
    return detail::ListMails(*m_core->admin);
}

Outcome Backend::ApplyActionCode(const std::string& code) {
    std::lock_guard lock(m_core->adminMutex);
    try {
        auto& db = *m_core->admin;
        // Declared after the lock, so the transaction ends before the mutex is released. Taking
        // the mail and marking the address belong to one transaction, and the returns for a bad
        // code or a missing account leave without committing.
        detail::SqliteTx tx(db, true);
        auto mail = detail::TakeMail(db, "verify_email", code, NowMs(), detail::kVerifyCodeLifetimeMs);
        if (!mail) return Outcome::Error(ErrorCode::InvalidActionCode);
        auto account = detail::FindAccount(db, mail->uid);
        if (!account) return Outcome::Error(ErrorCode::UserNotFound);
        detail::SetAccountEmailVerified(db, mail->uid);
        tx.Commit();
        return Outcome::Success();
    } catch (const std::exception& e) {
        return Outcome::Error(ErrorCode::Internal, e.what());
    }
}

Outcome Backend::ConfirmPasswordReset(const std::string& code, const std::string& newPassword) {
    // Checked before the code is looked up, so a refused password does not touch the mail and the
    // person can try again with the same code.
    if (auto refused = detail::CheckNewPassword(newPassword)) return *refused;
    try {
        // Hashing is slow by design and is done before taking the lock, so other users of the
        // admin handle do not wait for it.
        auto hash = detail::HashPassword(newPassword, m_core->options.passwordIterations);
        std::lock_guard lock(m_core->adminMutex);
        auto& db = *m_core->admin;
        detail::SqliteTx tx(db, true);
        auto mail = detail::TakeMail(db, "password_reset", code, NowMs(), detail::kResetCodeLifetimeMs);
        if (!mail) return Outcome::Error(ErrorCode::InvalidActionCode);
        auto account = detail::FindAccount(db, mail->uid);
        // An account without a login address has no password sign-in to reset, and is answered
        // like a missing one.
        if (!account || account->loginEmail.empty()) return Outcome::Error(ErrorCode::UserNotFound);
        detail::SetAccountPassword(db, account->uid, account->loginEmail, hash);
        tx.Commit();
        return Outcome::Success();
    } catch (const std::exception& e) {
        return Outcome::Error(ErrorCode::Internal, e.what());
    }
}

void Backend::SetFederatedResponder(FederatedResponder responder) {
    std::lock_guard lock(m_core->federatedMutex);
    m_core->responder = std::move(responder);
}

FederatedResponder Backend::GetFederatedResponder() const {
    return m_core->Responder();
}

// Returns a copy made under the lock, so a later request cannot change what the caller holds.
std::optional<FederatedProviderRequest> Backend::LastFederatedRequest() const {
    std::lock_guard lock(m_core->federatedMutex);
    return m_core->lastFederated;
}

void Backend::InjectFault(FaultRule rule) {
    m_core->faults.Add(std::move(rule));
}
void Backend::ClearFaults() {
    m_core->faults.Clear();
}
void Backend::ReleaseHeld() {
    m_core->faults.ReleaseHeld();
}
int Backend::HeldCount() const {
    return m_core->faults.HeldCount();
}
void Backend::SetOnline(bool online) {
    m_core->online = online;
}

bool Backend::WaitUntilIdle(std::chrono::milliseconds timeout) {
    return m_core->activity.WaitUntilIdle(timeout);
}

std::optional<std::filesystem::path> Backend::FileForDownloadUrl(std::string_view url) const {
    // The qualified name is needed: inside the class the plain name finds this one-argument member
    // and hides the free function that takes the storage folder.
    return platform::cloud::FileForDownloadUrl(url, m_core->storageDir);
}

// The reference points into the core and is valid only as long as the core lives.
const std::filesystem::path& Backend::DataDir() const {
    return m_core->dataDir;
}
std::filesystem::path Backend::DatabaseFile() const {
    return m_core->dbFile;
}
std::filesystem::path Backend::StorageDir() const {
    return m_core->storageDir;
}
const std::string& Backend::AccessRulesError() const {
    return m_core->rules.LoadError();
}
int64_t Backend::NowMs() const {
    return m_core->NowMs();
}

}  // namespace platform::cloud
