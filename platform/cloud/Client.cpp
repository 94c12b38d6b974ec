/*
 * Assembles one client connection from a ClientCore and the auth, database and storage objects
 * working on it. Start-up checks are posted to the core's worker, while fault and connection calls
 * go straight through to the core.
 */
#include "platform/cloud/Client.h"

#include "platform/cloud/ClientCore.h"

namespace platform::cloud {

// The member order matters: m_core is built before the three objects that receive a reference to
// it, and destroyed after them.
Client::Client(Backend& backend, ClientOptions options)
    : m_core(std::make_unique<detail::ClientCore>(backend.Core(), std::move(options.installationId))),
      m_auth(std::make_unique<platform::cloud::Auth>(*m_core)),
      m_database(std::make_unique<platform::cloud::Database>(*m_core)),
      m_storage(std::make_unique<platform::cloud::Storage>(*m_core)) {
    // Read back from the core because options.installationId has been moved from by now.
    m_app.installationId = m_core->Installation();
}

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "UnavailableOther";
}

void Client::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    // Captured on the calling thread, because inside the job the current thread is the worker.
    detail::Issuer issuer = detail::CaptureIssuer();
    // The answer is read when the check runs, so a test may set it after issuing the check.
    m_core->Post([this, issuer, done = std::move(done)] {
        DependencyStatus status = m_dependencyStatus.load();
        if (done) m_core->Deliver(issuer, [&] { done(status); });
    });
}

Client::~Client() {
    // Must run before the members go. Queued jobs use this object, and m_dependencyStatus and the
    // three services are destroyed before m_core would stop its queue by itself.
    m_core->Shutdown();
}

void Client::InjectFault(FaultRule rule) {
    m_core->Faults().Add(std::move(rule));
}
void Client::ClearFaults() {
    m_core->Faults().Clear();
}
void Client::ReleaseHeld() {
    m_core->Faults().ReleaseHeld();
}
int Client::HeldCount() const {
    return m_core->Faults().HeldCount();
}
void Client::SetConnected(bool connected) {
    m_core->SetConnected(connected);
}
bool Client::IsConnected() const {
    return m_core->IsConnected();
}
void Client::Flush() {
    m_core->Flush();
}

}  // namespace platform::cloud
