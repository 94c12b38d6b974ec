// Requests per second through each web transport: the game-configuration GET (no database) and a
// rank query (a form post with its digest check, a write and the six ranking lists), in process and
// over loopback HTTP. Each iteration sends one request and waits for its completion.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/HttpServer.h"
#include "platform/web/HttpTransport.h"
#include "platform/web/InProcessTransport.h"
#include "platform/web/WebClient.h"
#include "platform/web/WebCodec.h"
#include "platform/web/WebService.h"

namespace {

namespace web = platform::web;

// Both modes run the same service handler behind the same client, so the difference between their
// figures is the cost of the transport.
struct Rig {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vorn-web-bench-" + std::to_string(::getpid()));
    std::unique_ptr<web::WebService> service;
    std::unique_ptr<web::HttpServer> server;
    std::unique_ptr<web::WebClient> client;
    std::string base;

    explicit Rig(bool http) {
        web::WebServiceOptions o;
        o.dataDir = dir;
        service = std::make_unique<web::WebService>(std::move(o));
        if (http) {
            server = std::make_unique<web::HttpServer>(service->AsHandler());
            // Port 0 lets the system choose a free port, so the base address can be read only
            // after the start.
            server->Start(0);
            base = server->BaseAddress();
            client = std::make_unique<web::WebClient>(std::make_unique<web::HttpTransport>());
        } else {
            // Only a prefix to form complete URLs; requests go straight to the handler, not over
            // the network.
            base = "https://service.vorn.example/";
            client = std::make_unique<web::WebClient>(
                std::make_unique<web::InProcessTransport>(service->AsHandler()));
        }
    }
    // Teardown runs from the user to the used: the client first, then the server that calls the
    // service's handler, then the service, and last the folder its data was in.
    ~Rig() {
        client.reset();
        server.reset();
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Turns the asynchronous call into a blocking one. The callback may refer to the local promise
    // because the function waits for it; it has to run exactly once, as a second set_value throws
    // and a missing one blocks forever.
    bool Send(web::Request request) {
        request.url = base + request.url;
        std::promise<bool> done;
        client->Send(std::move(request), [&](const web::Response& r) { done.set_value(r.ok); });
        return done.get_future().get();
    }
};

// Builds the form as n (6 here), m, then a0 to a5 in Base64. The digest m covers the encoded
// values joined by semicolons, not the raw ones, so changing a value or its order changes m too.
std::vector<web::FormField> RankForm(const std::string& uid, int64_t score) {
    const std::vector<std::string> values = {uid,
                                             web::detail::Md5Hex("8;" + uid),
                                             "bench",
                                             std::to_string(score),
                                             std::to_string(score),
                                             std::to_string(score)};
    std::vector<web::FormField> form = {{"n", std::to_string(values.size())}};
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string b = web::detail::Base64Encode(values[i]);
        if (i > 0) joined.push_back(';');
        joined += b;
        form.push_back({"a" + std::to_string(i), b});
    }
    // Placed second, after n, but only computed now because it needs the complete joined text.
    form.insert(form.begin() + 1, {"m", web::detail::Md5Hex(joined)});
    return form;
}

void BM_GameConfig(benchmark::State& state) {
    Rig rig(state.range(0) == 1);
    for (auto _ : state) {
        if (!rig.Send({web::Method::Get, "gameconfigs/vorn.txt", {}, {}}))
            state.SkipWithError("request failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RankQuery(benchmark::State& state) {
    Rig rig(state.range(0) == 1);
    // A table of 1000 players to rank against.
    for (int i = 0; i < 1000; ++i)
        rig.Send(
            {web::Method::Post, "ranking/getrank.php", RankForm("p" + std::to_string(i), i * 7 % 5000), {}});
    // Raised before each request, so every query brings a new score for the same player, starting
    // at 1. It climbs through the seeded scores, which lie between 0 and 4998: i = 714 gives 4998,
    // and i = 715 wraps to 5.
    int64_t n = 0;
    for (auto _ : state) {
        if (!rig.Send({web::Method::Post, "ranking/getrank.php", RankForm("me", ++n), {}}))
            state.SkipWithError("request failed");
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Argument 0: in process; 1: loopback HTTP.
BENCHMARK(BM_GameConfig)->Arg(0)->Arg(1)->UseRealTime();
// Wall time is used because over HTTP part of the work happens off the calling thread, whose CPU
// time would miss it.
BENCHMARK(BM_RankQuery)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_MAIN();
