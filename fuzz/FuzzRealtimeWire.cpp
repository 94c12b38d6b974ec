// Bytes on the realtime wire, both ways: as a message to a client (what decodes must encode back
// to a stable form) and as a request to the service from a client in a room (refused or applied,
// never a crash; the room's clients still agree).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/BinaryCodec.h"
#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/realtime/StreamMessage.h"

using namespace platform::realtime;

namespace {

// The clients agree when they hold the same bytes: a NaN they both hold is unequal to itself.
std::string Encoded(const platform::Table& t) {
    std::string out;
    platform::BinaryWriter w(out);
    if (!w.WriteTable(t)) out = "(not encodable)";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    detail::Message m;
    if (detail::DecodeMessage(bytes, m)) {
        auto once = detail::EncodeMessage(m);
        if (!once) std::abort();
        detail::Message again;
        if (!detail::DecodeMessage(*once, again)) std::abort();
        auto twice = detail::EncodeMessage(again);
        if (!twice || *twice != *once) std::abort();
    }

    auto service = std::make_shared<Service>();
    service->Advance(0);
    Client a(service), b(service);
    for (Client* c : {&a, &b}) {
        c->Connect("1", "p");
        c->Dispatch();
        c->JoinOrCreateRoom("r", {});
        c->Dispatch();
    }
    service->Send(a.Id(), bytes);
    a.Dispatch();
    b.Dispatch();
    if (a.InRoom() && b.InRoom() &&
        Encoded(a.CurrentRoom()->CustomProperties()) != Encoded(b.CurrentRoom()->CustomProperties()))
        std::abort();
    return 0;
}
