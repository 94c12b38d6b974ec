#include "platform/cloud/Backend.h"

#include <nlohmann/json.hpp>

#include "platform/cloud/AccountStore.h"
#include "platform/cloud/BackendCore.h"
#include "platform/cloud/CloudPath.h"
#include "platform/cloud/Storage.h"

namespace platform::cloud {

using detail::BackendCore;
using Json = nlohmann::ordered_json;

std::filesystem::path DefaultServicesConfigPath() {
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets" / "config" / "services.json";
}

std::filesystem::path DefaultAccessRulesPath() {
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets" / "config" / "cloud.rules.json";
}

Backend::Backend(BackendOptions options) : m_core(std::make_shared<BackendCore>(std::move(options))) {}

Backend::~Backend() = default;

std::optional<std::string> Backend::MintCustomToken(const std::string& uid,
                                                    const platform::Table& claims) const {
    if (!detail::IsSafeId(uid)) return std::nullopt;
    int64_t now = m_core->NowMs();
    Json payload = {{"typ", "custom"},
                    {"uid", uid},
                    {"claims", platform::ToJson(claims)},
                    {"iat", now},
                    {"exp", now + detail::kTokenLifetimeMs}};
    try {
        return m_core->signer->Sign(payload);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a claim text that is not UTF-8 (a typed nickname, say)
    }
}

std::optional<std::string> Backend::MintProviderToken(const std::string& provider, const std::string& subject,
                                                      const platform::Table& profile) const {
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
    if (auto refused = detail::CheckNewPassword(newPassword)) return *refused;
    try {
        auto hash = detail::HashPassword(newPassword, m_core->options.passwordIterations);
        std::lock_guard lock(m_core->adminMutex);
        auto& db = *m_core->admin;
        detail::SqliteTx tx(db, true);
        auto mail = detail::TakeMail(db, "password_reset", code, NowMs(), detail::kResetCodeLifetimeMs);
        if (!mail) return Outcome::Error(ErrorCode::InvalidActionCode);
        auto account = detail::FindAccount(db, mail->uid);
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
    return platform::cloud::FileForDownloadUrl(url, m_core->storageDir);
}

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
