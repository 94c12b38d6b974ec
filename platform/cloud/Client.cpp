#include "platform/cloud/Client.h"

#include "platform/cloud/ClientCore.h"

namespace platform::cloud {

Client::Client(Backend& backend, ClientOptions options)
    : m_core(std::make_unique<detail::ClientCore>(backend.Core(), std::move(options.installationId))),
      m_auth(std::make_unique<platform::cloud::Auth>(*m_core)),
      m_database(std::make_unique<platform::cloud::Database>(*m_core)),
      m_storage(std::make_unique<platform::cloud::Storage>(*m_core)) {}

Client::~Client() {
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
