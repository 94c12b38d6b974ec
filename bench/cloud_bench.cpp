// Writes, reads and transactions per second on the embedded cloud backend: user-record-sized nodes
// (about 1 KB of JSON), game-log records (about 150 bytes) and balance changes; one client (two for the
// race), its worker thread and its SQLite connection, as an app instance uses them.

#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <random>
#include <string>

#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"

namespace {

using namespace platform::cloud;

std::string UserRecordJson(int i) {
    std::string pad(820, 'x');
    return R"({"t":"g","mid":"12345678901234567890","n":"Player )" + std::to_string(i) +
           R"(","pi":10001,"pu":"","ps":"https://img.example/p/)" + pad +
           R"(","puz":0,"psz":0,"sid":"g-100","sn":"Ann","e":"ann@example.com"})";
}

// One game-log record, as the table uploads it.
std::string GameLogJson(int i) {
    return R"({"t":"20240101120000","d":"20240101115500","r":)" + std::to_string(i) +
           R"(,"p":"u1","b":100,"w":-100,"c":0,"m":"0123456789abcdef0123456789abcdef","mp":0,"op":0,"st":0})";
}

platform::cloud::Database::TransactionHandler AddChips(int64_t n) {
    return [n](const Snapshot& s) {
        int64_t chips = s.Child("chips").Value().AsInt64().value_or(0);
        return TransactionResult::Success(platform::Value(platform::Table{{"chips", chips + n}, {"ca", n}}));
    };
}

// CPU time of the whole process (the worker threads included), in microseconds: what a pipelined run
// costs, less sensitive than wall time to other work on the machine.
double ProcessCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct CpuPerItem {
    explicit CpuPerItem(benchmark::State& s) : state(s), start(ProcessCpuUs()) {}
    ~CpuPerItem() {
        if (state.items_processed() > 0)
            state.counters["cpu_us_per_item"] =
                (ProcessCpuUs() - start) / static_cast<double>(state.items_processed());
    }
    benchmark::State& state;
    double start;
};

struct Fixture {
    Fixture() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vorn-cloud-bench-" + std::to_string(rd()));
        BackendOptions o;
        o.dataDir = dir;
        o.tokenKeyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
        backend = std::make_unique<Backend>(o);
        client = std::make_unique<Client>(*backend);
        std::promise<bool> p;
        client->auth().SignInWithCustomToken(
            *backend->MintCustomToken("u1"),
            [&](const Outcome& r, const SignInResult&) { p.set_value(r.Ok()); });
        ok = p.get_future().get();
    }
    ~Fixture() {
        client.reset();
        backend.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<Client> client;
    bool ok = false;
};

// One write at a time, each waited for (the user record save).
void BM_WriteAwaited(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("sign-in failed");
    int i = 0;
    CpuPerItem cpu(state);
    for (auto _ : state) {
        std::promise<bool> p;
        f.client->database().SetRawJson("/users/u1", UserRecordJson(i++),
                                        [&](const Outcome& o) { p.set_value(o.Ok()); });
        if (!p.get_future().get()) return state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(UserRecordJson(0).size()));
}
BENCHMARK(BM_WriteAwaited)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Writes issued without waiting (game-log uploads), to distinct nodes; the queue is drained per batch.
void BM_WritePipelined(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("sign-in failed");
    const int batch = 100;
    int i = 0;
    CpuPerItem cpu(state);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k, ++i) {
            f.client->database().SetRawJson("/gamelog/u1/20240101_" + std::to_string(i), UserRecordJson(i));
        }
        f.client->Flush();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_WritePipelined)->Unit(benchmark::kMillisecond)->UseRealTime();

// Game-log records issued without waiting, to distinct nodes; the queue is drained per batch.
void BM_WritePipelinedSmall(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("sign-in failed");
    const int batch = 100;
    int i = 0;
    CpuPerItem cpu(state);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k, ++i) {
            f.client->database().SetRawJson("/gamelog/u1/20240101_" + std::to_string(i), GameLogJson(i));
        }
        f.client->Flush();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_WritePipelinedSmall)->Unit(benchmark::kMillisecond)->UseRealTime();

// Balance changes as transactions, each waited for.
void BM_TransactionAwaited(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("sign-in failed");
    CpuPerItem cpu(state);
    for (auto _ : state) {
        std::promise<bool> p;
        f.client->database().RunTransaction(
            "/chip/u1/current", AddChips(1),
            [&](const Outcome& o, bool committed, const Snapshot&) { p.set_value(o.Ok() && committed); });
        if (!p.get_future().get()) return state.SkipWithError("transaction failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransactionAwaited)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Balance changes as transactions issued without waiting, by one device, or by two devices of the
// account at once (range 2), which then conflict and retry.
void BM_TransactionPipelined(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("sign-in failed");
    std::unique_ptr<Client> second;
    if (state.range(0) == 2) {
        second = std::make_unique<Client>(*f.backend);
        std::promise<bool> p;
        second->auth().SignInWithCustomToken(
            *f.backend->MintCustomToken("u1"),
            [&](const Outcome& r, const SignInResult&) { p.set_value(r.Ok()); });
        if (!p.get_future().get()) return state.SkipWithError("sign-in failed");
    }
    const int batch = 100;
    std::atomic<int> failed{0};
    auto note = [&](const Outcome& o, bool committed, const Snapshot&) {
        if (!o.Ok() || !committed) ++failed;
    };
    CpuPerItem cpu(state);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k) {
            Client& c = second && k % 2 ? *second : *f.client;
            c.database().RunTransaction("/chip/u1/current", AddChips(1), note);
        }
        f.client->Flush();
        if (second) second->Flush();
    }
    if (failed) return state.SkipWithError("a transaction failed");
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_TransactionPipelined)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One-shot reads of a stored user record, each waited for.
void BM_ReadAwaited(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("sign-in failed");
    std::promise<bool> w;
    f.client->database().SetRawJson("/users/u1", UserRecordJson(1),
                                    [&](const Outcome& o) { w.set_value(o.Ok()); });
    if (!w.get_future().get()) return state.SkipWithError("write failed");
    CpuPerItem cpu(state);
    for (auto _ : state) {
        std::promise<size_t> p;
        f.client->database().GetValue(
            "/users/u1", [&](const Outcome&, const Snapshot& s) { p.set_value(s.ChildrenCount()); });
        if (p.get_future().get() != 11) return state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadAwaited)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
