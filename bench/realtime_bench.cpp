// Events per second through a room of four clients on the in-process realtime service.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"

namespace {

using namespace platform;
using namespace platform::realtime;

struct Counter : IRealtimeListener {
    int64_t events = 0;
    void OnEvent(uint8_t, const Value&, int32_t) override { ++events; }
};

struct FourInARoom {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<Counter> counters = std::vector<Counter>(4);

    FourInARoom() {
        service->Advance(0);
        for (int i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<Client>(service));
            Client& c = *clients.back();
            c.AddListener(&counters[i]);
            std::string nick = "p";
            nick += std::to_string(i);
            c.Connect("1", nick);
            c.Dispatch();
            c.JoinOrCreateRoom("bench", {});
            c.Dispatch();
        }
        for (auto& c : clients) c->Dispatch();
    }
};

// A bet-sized payload: what a table sends most.
Table BetPayload(int32_t seat) {
    return Table{{"s", seat}, {"b", int64_t(5000)}, {"u", int64_t(100)}, {"t", int32_t(0)}};
}

// One client raises a batch of events, then every client dispatches.
void BM_EventsThroughFourClients(benchmark::State& state) {
    FourInARoom room;
    const int batch = static_cast<int>(state.range(0));
    int sender = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            room.clients[sender]->RaiseEvent(51, BetPayload(sender + 1));
            sender = (sender + 1) % 4;
        }
        for (auto& c : room.clients) c->Dispatch();
    }
    state.SetItemsProcessed(state.iterations() * batch);  // events raised; each reaches 4 clients
    state.counters["deliveries"] =
        benchmark::Counter(static_cast<double>(room.counters[0].events) * 4, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventsThroughFourClients)->Arg(1)->Arg(16)->Arg(256);

// Room property changes, the other half of a table's traffic.
void BM_RoomPropertiesThroughFourClients(benchmark::State& state) {
    FourInARoom room;
    int32_t n = 0;
    for (auto _ : state) {
        room.clients[0]->SetRoomProperties(
            Table{{"gda", Table{{"gr", int32_t(0)}, {"gi", Value::FromInt32s({n++, 1, 2, 3, 4, 5})}}}});
        for (auto& c : room.clients) c->Dispatch();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoomPropertiesThroughFourClients);

}  // namespace

BENCHMARK_MAIN();
