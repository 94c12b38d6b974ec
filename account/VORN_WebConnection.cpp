/*
 * Keeps one web client with its settings for each Player and sends requests through it. Load reads
 * and checks the settings, Attach stores them and builds the client, and Send passes a request to
 * that client and moves the completion to the main thread. The accessors look up the same
 * per-Player record, so Send can succeed only after an Attach with a transport. Detach drops the
 * client but leaves settings and generation as they were.
 */
#include "account/VORN_WebConnection.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "foundation/core/Loom.h"
#include "platform/runtime/Player.h"

namespace {

struct Connection {
    std::unique_ptr<platform::web::WebClient> client;
    VORN_WebSettings settings;
    // Goes up with every Attach, even one without a transport, so a value kept earlier tells
    // whether the connection was replaced since.
    uint64_t generation = 0;
};

Connection* CurrentConnection() {
    platform::Player* p = platform::Player::Current();
    return p ? &p->Statics<Connection>() : nullptr;
}

// The code becomes part of a file name in the game-configuration address, so "/" and "." must stay
// out. The spelled-out ASCII ranges do not depend on the C locale.
bool SafeCode(const std::string& s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

}  // namespace

std::filesystem::path VORN_WebSettings::DefaultFile() {
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets" / "config" / "services.json";
}

VORN_WebSettings VORN_WebSettings::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("web settings: cannot read " + file.string());
    // With exceptions off, a syntax error yields a discarded value, which is not an object, so bad
    // JSON ends in the error below too.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) throw std::runtime_error("web settings: " + file.string() + " is not a JSON object");
    VORN_WebSettings s;
    if (!j.contains("web")) return s;
    const nlohmann::json& web = j["web"];
    if (!web.is_object()) throw std::runtime_error("web settings: \"web\" must be an object");
    auto bad = [&](const char* what) { return std::runtime_error(std::string("web settings: ") + what); };
    if (web.contains("base_address")) {
        if (!web["base_address"].is_string()) throw bad("base_address must be a text");
        s.baseAddress = web["base_address"].get<std::string>();
        const bool scheme = s.baseAddress.starts_with("https://") || s.baseAddress.starts_with("http://");
        if (!scheme || !s.baseAddress.ends_with("/"))
            throw bad("base_address must be an http(s) address ending in /");
    }
    if (web.contains("game_code")) {
        if (!web["game_code"].is_string() || !SafeCode(web["game_code"].get<std::string>()))
            throw bad("game_code must be 1 to 64 of [A-Za-z0-9_-]");
        s.gameCode = web["game_code"].get<std::string>();
    }
    if (web.contains("timeout_seconds")) {
        if (!web["timeout_seconds"].is_number_integer()) throw bad("timeout_seconds must be an integer");
        // Checked in 64 bits before the cast; cast first, 4294967311 would become 15 and pass.
        const int64_t t = web["timeout_seconds"].get<int64_t>();
        if (t < 1 || t > 600) throw bad("timeout_seconds must be 1 to 600");
        s.timeoutSeconds = static_cast<int>(t);
    }
    return s;
}

void VORN_WebConnection::Attach(std::unique_ptr<platform::web::ITransport> transport,
                                VORN_WebSettings settings) {
    Connection& c = platform::CurrentStatics<Connection>();
    if (c.client) c.client->Stop();
    c.client.reset();
    ++c.generation;
    c.settings = std::move(settings);
    if (transport) {
        platform::web::WebOptions options;
        // The parameter was moved from above, so the time-out is read from the stored settings.
        options.timeout = std::chrono::seconds(c.settings.timeoutSeconds);
        c.client = std::make_unique<platform::web::WebClient>(std::move(transport), options);
    }
}

void VORN_WebConnection::Detach() {
    if (Connection* c = CurrentConnection()) {
        if (c->client) c->client->Stop();
        c->client.reset();
    }
}

bool VORN_WebConnection::Send(platform::web::Request request, platform::web::Completion onMainThread) {
    platform::web::WebClient* client = CurrentClient();
    if (!client) return false;
    platform::Player* player = platform::Player::Current();
    // The client stops before its Player ends, so the Player outlives every completion.
    return client->Send(std::move(request),
                        [player, done = std::move(onMainThread)](const platform::web::Response& response) {
                            // A transport thread runs this, so the Player is made current there
                            // before Loom is called. The queued call holds its own copy of the
                            // response, since it runs after this completion has returned.
                            platform::PlayerScope scope(*player);
                            Loom::QueueOnMainThread([done, response] {
                                if (done) done(response);
                            });
                        });
}

platform::web::WebClient* VORN_WebConnection::CurrentClient() {
    Connection* c = CurrentConnection();
    return c ? c->client.get() : nullptr;
}

VORN_WebSettings VORN_WebConnection::CurrentSettings() {
    Connection* c = CurrentConnection();
    return c ? c->settings : VORN_WebSettings{};
}

std::string VORN_WebConnection::AddressOf(const std::string& path) {
    return CurrentSettings().baseAddress + path;
}

uint64_t VORN_WebConnection::CurrentGeneration() {
    Connection* c = CurrentConnection();
    return c ? c->generation : 0;
}
