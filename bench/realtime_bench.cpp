// The realtime wire: the codec's speed and sizes for what tables send, events per second through a
// room of four clients (every message encoded and decoded on its way), and the heap a flood holds.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/BinaryCodec.h"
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
    std::shared_ptr<Service> service;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<Counter> counters = std::vector<Counter>(4);

    explicit FourInARoom(ServiceOptions options = Unlimited()) : service(std::make_shared<Service>(options)) {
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

    // The stand-in's own speed: no rate limit (which would refuse all but 500 a second) and room
    // for a batch in every stream.
    static ServiceOptions Unlimited() {
        ServiceOptions o;
        o.maxMessagesPerSecond = 0;
        return o;
    }
};

// A bet-sized payload: what a table sends most.
Table BetPayload(int32_t seat) {
    return Table{{"s", seat}, {"b", int64_t(5000)}, {"u", int64_t(100)}, {"t", int32_t(0)}};
}

// The round's state as the master publishes it.
Table RoundState() {
    std::vector<int32_t> cards(52);
    for (int32_t i = 0; i < 52; ++i) cards[static_cast<size_t>(i)] = (i * 7) % 52;
    Array flags, floats;
    for (int i = 0; i < 12; ++i) flags.emplace_back(i % 3 == 0);
    for (int i = 0; i < 7; ++i) floats.emplace_back(1.5f * static_cast<float>(i));
    return Table{{"gi", Value::FromInt32s({2, 1, 0, 3, 5000, 100, 0, 0, 12, 4, 1, 0, 7, 30})},
                 {"gb", Value(std::move(flags))},
                 {"gf", Value(std::move(floats))},
                 {"gs", Value::FromStrings({"dealer"})},
                 {"gc", Value::FromInt32s(cards)}};
}

void Encode(benchmark::State& state, const Value& v) {
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = EncodeBinary(v);
        bytes = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}

void Decode(benchmark::State& state, const Value& v) {
    const std::string bytes = *EncodeBinary(v);
    for (auto _ : state) {
        auto back = DecodeBinaryValue(bytes);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_EncodeBet(benchmark::State& state) {
    Encode(state, BetPayload(2));
}
BENCHMARK(BM_EncodeBet);
void BM_DecodeBet(benchmark::State& state) {
    Decode(state, BetPayload(2));
}
BENCHMARK(BM_DecodeBet);
void BM_EncodeRoundState(benchmark::State& state) {
    Encode(state, RoundState());
}
BENCHMARK(BM_EncodeRoundState);
void BM_DecodeRoundState(benchmark::State& state) {
    Decode(state, RoundState());
}
BENCHMARK(BM_DecodeRoundState);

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

double HeapMb() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// One client sends a million events in one go, then everyone dispatches. Arg 1: the default limits
// (the flood is refused at them); arg 0: no limits, every event queued for all four streams.
void BM_FloodMemory(benchmark::State& state) {
    const bool limits = state.range(0) == 1;
    double peak = 0, after = 0, before = 0;
    int64_t accepted = 0;
    for (auto _ : state) {
        ServiceOptions o;
        if (!limits) {
            o.maxMessagesPerSecond = 0;
            o.maxQueuedMessages = 0;
            o.maxQueuedBytes = 0;
        }
        FourInARoom room(o);
        before = HeapMb();
        accepted = 0;
        for (int i = 0; i < 1000000; ++i) accepted += room.clients[0]->RaiseEvent(51, BetPayload(1));
        peak = HeapMb();
        for (auto& c : room.clients) c->Dispatch();
        after = HeapMb();
    }
    state.counters["accepted"] = static_cast<double>(accepted);
    state.counters["heap_MB_before"] = before;
    state.counters["heap_MB_queued"] = peak;
    state.counters["heap_MB_delivered"] = after;
}
BENCHMARK(BM_FloodMemory)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
