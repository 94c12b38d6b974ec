// Room events per second with the protocol layer on top: each event encoded by the table's event
// handler, sent through a room of four clients on the in-process realtime service, and decoded (with
// its sender checks) by the handler of every client, which hands it to the table game.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/CardDeck.h"
#include "engine/NiuNiuBattleGame.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/Player.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_RealtimeConnection.h"

namespace {

using namespace platform;
using namespace platform::realtime;

// Counts what reaches it; seat n belongs to user "u<n>".
class CountingGame : public Cloneable<CountingGame, NiuNiuBattleGame> {
public:
    // Summed over the four games after a run: one event that reaches every client adds 4 to the
    // total.
    int64_t handled = 0;
    int32_t SeatCount() const override { return 4; }
    // Seats are numbered from 1, and the id built here has to equal the one the service's verifier
    // takes from the login token. The handler's sender checks compare against this owner, so a
    // different spelling would stop events from being counted.
    std::optional<std::string> SeatOwnerUserId(int32_t seatNo) const override {
        return "u" + std::to_string(seatNo);
    }
    void OnPlaceBet(int32_t, int64_t, int64_t, int32_t, const std::string&) override { ++handled; }
    void OnPlayCards(int32_t, const CardList&, const CardList&, const CardList*) override { ++handled; }
    void OnPlaceSideBet(const std::string*, SideBetTarget, float, int64_t, int64_t) override { ++handled; }
    void OnAskAction(int32_t, int32_t, int32_t) override { ++handled; }
    void OnRespondAction(int32_t, int32_t, int32_t, int32_t, const Table*) override { ++handled; }
    void OnCloseCards(int32_t) override { ++handled; }
    void OnUpdateDeckCards(const std::vector<int32_t>&, int32_t) override { ++handled; }
};

// One simulated device. The handler and game pointers are not owned: both components live on the
// table object in the player's scene and dangle once the player is reset.
struct Phone {
    std::unique_ptr<Client> client;
    std::unique_ptr<Player> player;
    PunEventHandler* handler = nullptr;
    CountingGame* game = nullptr;
};

// Builds four logged-in devices that share one room and one thread. Since each has its own player,
// code that touches a device's objects first opens a PlayerScope for that player.
struct FourAtATable {
    // The process id keeps two simultaneous runs apart, and each player gets a numbered folder
    // below this one.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vorn_rooms_bench_" + std::to_string(::getpid()));
    // Tokens "id:<user>" name their user; no rate limit, so the figure is the protocol's own.
    std::shared_ptr<Service> service = std::make_shared<Service>([] {
        ServiceOptions options;
        options.maxMessagesPerSecond = 0;
        options.verifier = [](const std::string& token) -> std::optional<std::string> {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: "id:u3" yields "u3", while a token without the prefix yields no user.
            if (token.rfind("id:", 0) != 0) return std::nullopt;
            return token.substr(3);
        };
        return options;
    }());
    std::vector<std::unique_ptr<Phone>> phones;

    FourAtATable() {
        service->Advance(0);
        for (int i = 1; i <= 4; ++i) {
            auto p = std::make_unique<Phone>();
            p->client = std::make_unique<Client>(service);
            PlayerOptions options;
            options.root = root / std::to_string(i);
            // Fixed seeds, different for each player, make runs repeatable.
            options.randomSeed = static_cast<uint64_t>(i);
            p->player = std::make_unique<Player>(options);
            PlayerScope scope(*p->player);
            VORN_RealtimeConnection::Attach(p->client.get());
            // The Phone stays at its heap address when the unique_ptr moves into the vector, so
            // this pointer remains good for the scene callback.
            Phone* raw = p.get();
            // The callback fills in handler and game, and p->game is used directly after LoadScene
            // returns, so it must have run by then.
            p->player->LoadScene("bench", [raw](Player& player) {
                GameObject* table = player.CreateObject("Table");
                raw->handler = table->AddComponent<PunEventHandler>();
                auto* converter = table->AddComponent<PunEventConverter>();
                raw->game = table->AddComponent<CountingGame>();
                converter->GameServer = raw->game;
            });
            p->game->Init();
            const std::string user = "u" + std::to_string(i);
            p->client->Connect("1", user, {}, "id:" + user);
            // Dispatch delivers the outcome of the preceding request, so the connection is settled
            // before the room is asked for, and the join before the next phone starts.
            p->client->Dispatch();
            p->client->JoinOrCreateRoom("bench", {});
            p->client->Dispatch();
            phones.push_back(std::move(p));
        }
        // Earlier phones have news of the later joins waiting; delivering it here keeps it out of
        // the measured loop.
        DispatchAll();
    }
    // Each player goes before its client, because Attach was given a bare pointer to that client.
    // The inner block closes the scope before pop_back frees the rest of the phone.
    ~FourAtATable() {
        while (!phones.empty()) {
            {
                PlayerScope scope(*phones.back()->player);
                phones.back()->player.reset();
            }
            phones.pop_back();
        }
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::filesystem::remove_all(root, ec);
    }
    void DispatchAll() {
        for (auto& p : phones) {
            PlayerScope scope(*p->player);
            p->client->Dispatch();
        }
    }
};

using Send = std::function<void(PunEventHandler&, int32_t seat)>;

// Built once and returned by reference, which lets callers pass its address as the optional third
// card list.
const CardList& FiveCards() {
    static const CardList cards = Card::FromValues({102, 213, 314, 405, 999});
    return cards;
}

// The position in this list is the benchmark's argument, so adding an entry also means widening
// the DenseRange below.
const std::vector<std::pair<const char*, Send>>& Events() {
    static const std::vector<std::pair<const char*, Send>> events = {
        {"51 bet", [](PunEventHandler& h, int32_t seat) { h.SendGameCommand_PlaceBet(seat, 5000, 100, 0); }},
        {"52 play",
         [](PunEventHandler& h, int32_t seat) {
             h.SendGameCommand_PlayCards(seat, FiveCards(), FiveCards(), &FiveCards());
         }},
        {"53 side bet",
         [](PunEventHandler& h, int32_t seat) {
             // A side bet names its owner by user id instead of seat, spelled as SeatOwnerUserId
             // spells it.
             h.SendGameCommand_PlaceSideBet("u" + std::to_string(seat), SideBetTarget::TIE, 8.0f, 100, 1);
         }},
        {"55 move",
         [](PunEventHandler& h, int32_t seat) {
             const Table extra{{"s", true}};
             h.SendGameCommand_RespondAction(seat, 1, 0, 3, &extra, false);
         }},
        {"56 close", [](PunEventHandler& h, int32_t seat) { h.SendGameCommand_CloseCards(seat); }},
    };
    return events;
}

// Each of the four clients in turn sends one event about its own seat, then every client
// dispatches (and decodes) the batch.
void BM_ProtocolEventThroughFourClients(benchmark::State& state) {
    FourAtATable table;
    const Send& send = Events()[static_cast<size_t>(state.range(0))].second;
    state.SetLabel(Events()[static_cast<size_t>(state.range(0))].first);
    constexpr int kBatch = 64;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // Phone index and seat differ by one: i = 5 picks phones[1], which is user u2 at seat
            // 2.
            Phone& p = *table.phones[static_cast<size_t>(i % 4)];
            PlayerScope scope(*p.player);
            send(*p.handler, i % 4 + 1);
        }
        table.DispatchAll();
    }
    int64_t handled = 0;
    for (auto& p : table.phones) handled += p->game->handled;
    // A lost or doubled event shows up here: 10 iterations must give 10 * 64 * 4 = 2560 calls, the
    // sender's own copy included.
    if (handled != state.iterations() * kBatch * 4)
        state.SkipWithError("an event was not handled by every client");
    state.SetItemsProcessed(state.iterations() * kBatch);  // events sent; each decoded by 4 clients
}
BENCHMARK(BM_ProtocolEventThroughFourClients)->DenseRange(0, 4);

// The master client's shoe update (57) of a six-deck shoe, the largest event of a round.
void BM_ShoeUpdateThroughFourClients(benchmark::State& state) {
    FourAtATable table;
    CardDeck deck;
    deck.Shuffle(6, false);
    // Shuffled and read out once, before timing, so each iteration sends the same 312 values (6 *
    // 52).
    const std::vector<int32_t> values = deck.CardValues();
    // The first phone to enter the room, and so the one that created it.
    Phone& master = *table.phones[0];
    for (auto _ : state) {
        {
            PlayerScope scope(*master.player);
            master.handler->SendGameCommand_UpdateDeckCards(values, 10);
        }
        table.DispatchAll();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShoeUpdateThroughFourClients);

}  // namespace

BENCHMARK_MAIN();
