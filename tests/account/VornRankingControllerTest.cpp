#include "account/VornRankingController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/Ranking100.h"
#include "account/VORN_WebConnection.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/l10n/Localization.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SecureStorage.h"
#include "platform/runtime/SystemInfo.h"
#include "platform/web/HttpServer.h"
#include "platform/web/HttpTransport.h"
#include "platform/web/InProcessTransport.h"
#include "platform/web/WebService.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::web::FormField;
using platform::web::ServiceCall;
using platform::web::ServiceReply;
using platform::web::WebFault;
using platform::web::WebFaultKind;
using platform::web::WebService;

enum class Transport { InProcess, Http };

// Takes six bits from each character and gives out a byte whenever eight or more are waiting. For
// "dTE=" the values are 29, 19 and 4: after the second, 12 bits give 0x75 ("u") and leave 4; the
// third makes 10, which give 0x31 ("1"), and the padding ends the loop. The text must hold only
// characters of the alphabet and the padding sign.
std::string Decode64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (char c : text) {
        if (c == '=') break;
        // At most 12 bits wait at a time, so the 16-bit mask drops only bits already given out.
        value = ((value << 6) | static_cast<unsigned>(alphabet.find(c))) & 0xFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

// Null means the field is absent, which the tests keep apart from an empty value. The pointer
// points into `form`, so it must not outlive it.
const std::string* FieldOf(const std::vector<FormField>& form, const std::string& name) {
    for (const FormField& f : form)
        if (f.name == name) return &f.value;
    return nullptr;
}

// The stand-in of the maker's service behind one of the real transports, a phone whose scene holds
// the work queue and the controller, and a record of every call that reached the service. A script may
// answer a call in the service's place (for replies the stand-in never gives).
class WebClientSuite : public ::testing::TestWithParam<Transport> {
protected:
    // Sent as gc, and also the name of the configuration file, gameconfigs/vorn.txt.
    static constexpr const char* kGameCode = "vorn";

    void SetUp() override {
        // Assets of the service: the old accounts of the source tree, two game configurations.
        const std::filesystem::path assets = m_assets.Path();
        std::filesystem::create_directories(assets / "config" / "gameconfigs");
        std::filesystem::copy_file(platform::web::DefaultAssetsDir() / "config" / "old_accounts.json",
                                   assets / "config" / "old_accounts.json");
        std::ofstream(assets / "config" / "gameconfigs" / "vorn.txt") << R"({"ads": 1})";
        std::ofstream(assets / "config" / "gameconfigs" / "empty.txt");

        platform::web::WebServiceOptions o;
        o.dataDir = m_data.Path();
        o.assetsDir = assets;
        o.clockMs = [] { return int64_t{1709632800000}; };  // 2024-03-05 10:00 UTC
        // The token can be worked out from the uid, so a test can tell whose token came back.
        o.mintToken = [](const std::string& uid) { return std::optional<std::string>("token-of-" + uid); };
        service = std::make_unique<WebService>(o);
        platform::web::Handler inner = service->AsHandler();
        platform::web::Handler handler = [this, inner](const ServiceCall& call,
                                                       const platform::web::CallContext& ctx) {
            std::function<std::optional<ServiceReply>(const ServiceCall&)> script;
            {
                // The lock covers only the record and the copy of the script. The script and the
                // service run outside it, so a reply that takes long does not block Calls on the
                // test's thread.
                std::lock_guard lock(m_mutex);
                m_calls.push_back(call);
                script = m_script;
            }
            if (script)
                if (std::optional<ServiceReply> reply = script(call)) return *reply;
            return inner(call, ctx);
        };
        Attach(handler, 5, kGameCode);

        tp.Load([this](platform::Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            controller = p.CreateObject("RankingController")->AddComponent<VornRankingController>();
        });
        tp.Frames(1);
    }

    void TearDown() override {
        // The order keeps requests from reaching something that is gone: first the client is
        // detached, then the server stops, then the service. The handler uses this fixture's lock
        // and lists, so this has to happen before the members are destroyed.
        VORN_WebConnection::Detach();
        if (m_server) m_server->Stop();
        service->Stop();
    }

    // Replaces the whole connection: the old client and server go first, then a transport is built
    // for the test's parameter and handed to the connection, which owns it from then on.
    void Attach(platform::web::Handler handler, int timeoutSeconds, std::string code) {
        VORN_WebConnection::Detach();
        if (m_server) m_server->Stop();
        std::unique_ptr<platform::web::ITransport> transport;
        std::string base = "https://service.vorn.example/";
        if (GetParam() == Transport::Http) {
            m_server = std::make_unique<platform::web::HttpServer>(handler);
            // Port 0 lets the system choose a free one, so the address is known only after the
            // start.
            m_server->Start(0);
            base = m_server->BaseAddress();
            transport = std::make_unique<platform::web::HttpTransport>();
        } else {
            transport = std::make_unique<platform::web::InProcessTransport>(handler);
        }
        // Kept so that SetTimeout and SetGameCode can attach again with one value changed.
        m_handler = handler;
        m_timeout = timeoutSeconds;
        m_code = code;
        VORN_WebConnection::Attach(std::move(transport), VORN_WebSettings{base, code, timeoutSeconds});
    }
    // The same service with another client time-out or game code.
    void SetTimeout(int seconds) { Attach(m_handler, seconds, m_code); }
    void SetGameCode(const std::string& code) { Attach(m_handler, m_timeout, code); }

    // Steps frames until `done` holds. While requests are under way the frames follow the real time, so
    // the routines' own clock does not run ahead of the transport's.
    bool Pump(const std::function<bool()>& done, float maxSeconds = 30) {
        // The limit is real time, not frame time, so a stuck request ends the wait with false;
        // callers assert the result. `done` is asked before a frame runs, so a condition that
        // already holds costs no frame.
        const auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<float>(maxSeconds))
                return false;
            const platform::web::WebClient* client = VORN_WebConnection::CurrentClient();
            if (client && client->InFlight() > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                tp.Frames(1, 0.002f);
            } else {
                // With nothing under way, as in the pause between two attempts, frames run without
                // sleeping, so those waits cost little real time.
                tp.Frames(1);
            }
        }
        return true;
    }

    std::vector<ServiceCall> Calls() {
        // Hands out a copy, since the side that answers may add calls while the test reads the
        // list.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int CallsTo(const std::string& path) {
        int n = 0;
        for (const ServiceCall& c : Calls()) n += c.path == path;
        return n;
    }
    void Script(std::function<std::optional<ServiceReply>(const ServiceCall&)> script) {
        std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }
    // The player's clock, which the retry pauses follow, not the machine's.
    float Now() { return tp->RealtimeSinceStartup(); }

    testing_support::TempFolder m_data;
    testing_support::TempFolder m_assets;
    std::unique_ptr<WebService> service;
    std::unique_ptr<platform::web::HttpServer> m_server;
    platform::web::Handler m_handler;
    int m_timeout = 0;
    std::string m_code;
    testing_support::TestPlayer tp;
    // Owned by the player's scene, so it is valid as long as tp keeps that scene.
    VornRankingController* controller = nullptr;

private:
    // Guards m_calls and m_script, which the test's thread and the thread answering a call both
    // use.
    std::mutex m_mutex;
    std::vector<ServiceCall> m_calls;
    std::function<std::optional<ServiceReply>(const ServiceCall&)> m_script;
};

// One answer of a WithRetry operation.
struct Outcome {
    // Counts the callbacks, so a test can see a second answer and not just the last one.
    int calls = 0;
    bool isSuccess = false;
    std::string text;
    std::shared_ptr<Ranking100> ranking;
};

TEST_P(WebClientSuite, ARankQueryPostsTheLeadingFieldsAndItsValuesInBase64UnderOneDigest) {
    // The phone's language, the app version and the chosen localization are set by hand, since
    // they turn up in the leading fields of the request compared below.
    tp->System().SetLanguage(platform::SystemLanguage::ChineseTraditional);
    tp->System().SetAppVersion("2.3.4");
    platform::Localization& l10n = ScriptLocalization::Package();
    ASSERT_TRUE(l10n.SetTable("zh-TW", {{"OK", "好"}}));
    ASSERT_TRUE(l10n.SetCurrentLanguage("zh-TW"));

    Outcome got;
    controller->GetRankWithRetry("u1", "小明 ☆", 1200, -5, 0,
                                 [&](bool ok, const std::shared_ptr<Ranking100>& r) {
                                     ++got.calls;
                                     got.isSuccess = ok;
                                     got.ranking = r;
                                 });
    ASSERT_TRUE(Pump([&] { return got.calls > 0; }));
    EXPECT_TRUE(got.isSuccess);
    ASSERT_TRUE(got.ranking);
    EXPECT_EQ(got.ranking->Score, 1200);
    EXPECT_EQ(got.ranking->Rank, 1);

    const std::vector<ServiceCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "ranking/getrank.php");
    // Compared as a whole, so the order of the fields counts as well as their values. The field n
    // is the number of values that follow m, here a0 to a5; -5 and 0 are sent as texts like any
    // other number.
    const std::vector<FormField> expected{
        {"dg", "tw"},
        {"g", "zh"},
        {"r", "TW"},
        {"gc", "vorn"},
        {"gi", "8"},
        {"p", "Android"},
        {"v", "2.3.4"},
        {"n", "6"},
        // The digest covers the Base64 texts, not the values.
        {"m", "07caf9314e7a99753f23d487ad419671"},
        {"a0", "dTE="},
        {"a1", "ZDk3ZTgwODdkMzk3ZmY2NTA1NmM1NzA1MmM2NTBiZTE="},
        {"a2", "5bCP5piOIOKYhg=="},  // the nickname's UTF-8 bytes
        {"a3", "MTIwMA=="},
        {"a4", "LTU="},
        {"a5", "MA=="},
    };
    EXPECT_EQ(calls[0].form, expected);
    // Nine fields come before a0, so index 11 is a2, the nickname.
    EXPECT_EQ(Decode64(calls[0].form[11].value), "小明 ☆");
    EXPECT_EQ(VornRankingController::UserCheckValue("u1"), "d97e8087d397ff65056c57052c650be1");

    bool deleted = false;
    int deleteCalls = 0;
    controller->DeleteAccount("u1", 777, [&](bool ok) {
        ++deleteCalls;
        deleted = ok;
    });
    ASSERT_TRUE(Pump([&] { return deleteCalls > 0; }));
    EXPECT_TRUE(deleted);
    const ServiceCall del = Calls().back();
    EXPECT_EQ(del.path, "ranking/delete.php");
    // Nine leading fields and three values, a0 to a2; Nzc3 below is the Base64 of 777.
    ASSERT_EQ(del.form.size(), 12u);
    EXPECT_EQ(*FieldOf(del.form, "n"), "3");
    EXPECT_EQ(*FieldOf(del.form, "m"), "17e18c610aa9003cea09c4070367fddc");
    EXPECT_EQ(*FieldOf(del.form, "a2"), "Nzc3");
    EXPECT_EQ(FieldOf(del.form, "a3"), nullptr);
}

TEST_P(WebClientSuite, AGuestKeepsTheCredentialOfItsFirstTokenAndShowsItOnEveryLaterRequest) {
    std::vector<Outcome> got;
    const auto token = [&](bool isNewUser) {
        // The callback keeps the index and not a reference, because a later emplace_back may move
        // the entries.
        got.emplace_back();
        const size_t i = got.size() - 1;
        controller->GetAuthTokenWithRetry(isNewUser, "guest-7", "Guest 7",
                                          [&, i](bool ok, const std::string& t) {
                                              ++got[i].calls;
                                              got[i].isSuccess = ok;
                                              got[i].text = t;
                                          });
        return Pump([&, i] { return got[i].calls > 0; });
    };
    ASSERT_TRUE(token(true));
    EXPECT_TRUE(got[0].isSuccess);
    EXPECT_EQ(got[0].text, "token-of-guest-7");
    // By now the controller has stored a credential under a key made for this uid. The test relies
    // on its being there and not empty, not on its form.
    const std::optional<std::string> credential =
        tp->Secure().Get(VornRankingController::CredentialKey("guest-7"));
    ASSERT_TRUE(credential);
    ASSERT_FALSE(credential->empty());
    EXPECT_EQ(FieldOf(Calls()[0].form, "k"), nullptr);

    ASSERT_TRUE(token(false));
    EXPECT_TRUE(got[1].isSuccess);
    EXPECT_EQ(got[1].text, "token-of-guest-7");
    const ServiceCall second = Calls().back();
    // Outside the numbered values: last, not counted in "n".
    ASSERT_EQ(second.form.size(), 13u);
    EXPECT_EQ(second.form.back().name, "k");
    EXPECT_EQ(Decode64(second.form.back().value), *credential);
    // Nine leading fields, three values and k make 13, while n still says 3.
    EXPECT_EQ(*FieldOf(second.form, "n"), "3");
    // The credential must not turn up in any line the player logged during the two requests.
    for (const platform::LogEntry& e : tp->Log().Entries())
        EXPECT_EQ(e.text.find(*credential), std::string::npos) << e.text;

    // Without the credential the service refuses the uid: three answers, then one failure.
    ASSERT_TRUE(tp->Secure().Delete(VornRankingController::CredentialKey("guest-7")));
    const float start = Now();
    ASSERT_TRUE(token(true));
    EXPECT_FALSE(got[2].isSuccess);
    EXPECT_EQ(got[2].text, "");
    // One call from each of the first two requests and three from this one.
    EXPECT_EQ(CallsTo("token/auth.php"), 5);
    // The attempts wait 0.5 s, then 1 s, before they start.
    EXPECT_GE(Now() - start, 1.5f);
    // Three more seconds would show a fourth attempt or a second callback.
    tp.Run(3);
    EXPECT_EQ(got[2].calls, 1);
    EXPECT_EQ(CallsTo("token/auth.php"), 5);
}

// Token requests succeed only with an accepted answer, so a refusal or an unreadable reply is
// tried again, up to three calls in all. For rank queries and conversions a refusal already ends
// the matter as a success after one call, while an unreachable service is tried again. A
// configuration that cannot be reached is also asked for three times.
TEST_P(WebClientSuite, EachOperationTriesAsOftenAsItsReplyRuleSays) {
    struct Case {
        const char* name;
        WebFault fault;
        const char* op;  // token, rank, convert, config
        bool isSuccess;
        int calls;
    };
    // Names a path that no operation here asks for, so the service works as usual.
    const WebFault noFault{"none/never", WebFaultKind::Refuse};
    // The last number of a fault is how many calls it hits; without it the fault stays. One
    // refused token call therefore means 2 calls, and two lost conversion calls mean 3.
    for (const Case& c : {
             Case{"token refused", {"token/auth.php", WebFaultKind::ErrorCode, 3}, "token", false, 3},
             Case{"token not json", {"token/auth.php", WebFaultKind::NotJson}, "token", false, 3},
             Case{"token unreachable", {"token/auth.php", WebFaultKind::Refuse}, "token", false, 3},
             Case{"token refused once",
                  {"token/auth.php", WebFaultKind::ErrorCode, 3, {}, 1},
                  "token",
                  true,
                  2},
             Case{"rank refused", {"ranking/getrank.php", WebFaultKind::ErrorCode, 2}, "rank", true, 1},
             Case{"rank not json", {"ranking/getrank.php", WebFaultKind::NotJson}, "rank", true, 1},
             Case{"rank unreachable", {"ranking/getrank.php", WebFaultKind::Refuse}, "rank", false, 3},
             Case{"convert refused", {"token/convert.php", WebFaultKind::ErrorCode, 4}, "convert", true, 1},
             Case{"convert unreachable",
                  {"token/convert.php", WebFaultKind::Refuse, 0, {}, 2},
                  "convert",
                  true,
                  3},
             Case{"config unreachable", {"gameconfigs/vorn.txt", WebFaultKind::Refuse}, "config", false, 3},
             Case{"config", noFault, "config", true, 1},
             Case{"convert", noFault, "convert", true, 1},
         }) {
        SCOPED_TRACE(c.name);
        service->ClearFaults();
        service->InjectFault(c.fault);
        const std::string path = std::string(c.op) == "token"     ? "token/auth.php"
                                 : std::string(c.op) == "rank"    ? "ranking/getrank.php"
                                 : std::string(c.op) == "convert" ? "token/convert.php"
                                                                  : "gameconfigs/vorn.txt";
        // The record grows over all cases; the difference is what this case sent.
        const int before = CallsTo(path);
        Outcome got;
        const std::string op = c.op;
        // The uid holds the case's name, so every token case starts without a stored credential,
        // and the returned token can be told apart from the others.
        if (op == "token")
            controller->GetAuthTokenWithRetry(true, std::string("t-") + c.name, "T",
                                              [&](bool ok, const std::string& t) {
                                                  ++got.calls;
                                                  got.isSuccess = ok;
                                                  got.text = t;
                                              });
        else if (op == "rank")
            controller->GetRankWithRetry("u2", "R", 10, 10, 10,
                                         [&](bool ok, const std::shared_ptr<Ranking100>& r) {
                                             ++got.calls;
                                             got.isSuccess = ok;
                                             got.ranking = r;
                                         });
        else if (op == "convert")
            controller->ConvertUserWithRetry("new1", "a@b.example", "old1002", false,
                                             [&](bool ok, const std::string& nickname, int64_t pointamt,
                                                 const std::string&, int64_t score, int rank) {
                                                 ++got.calls;
                                                 got.isSuccess = ok;
                                                 got.text = nickname + "/" + std::to_string(pointamt) + "/" +
                                                            std::to_string(score) + "/" +
                                                            std::to_string(rank);
                                             });
        else
            controller->GetGameConfigWithRetry([&](bool ok, const std::string& t) {
                ++got.calls;
                got.isSuccess = ok;
                got.text = t;
            });
        ASSERT_TRUE(Pump([&] { return got.calls > 0; }));
        EXPECT_EQ(got.isSuccess, c.isSuccess);
        EXPECT_EQ(CallsTo(path) - before, c.calls);
        // A rank query the service did not accept succeeds without a ranking; so does a refused
        // conversion, with none of the old account's values.
        if (op == "rank") {
            // Each rank case above has a fault, so there is no ranking to expect here even where
            // the call succeeds.
            EXPECT_FALSE(got.ranking);
        } else if (op == "convert") {
            EXPECT_EQ(got.text, c.fault.kind == WebFaultKind::ErrorCode ? "/0/0/0" : "小龍/8800/1500/340");
        } else if (op == "config") {
            EXPECT_EQ(got.text, c.isSuccess ? R"({"ads": 1})" : "");
        } else {
            EXPECT_EQ(got.text, c.isSuccess ? std::string("token-of-t-") + c.name : "");
        }
        tp.Run(3);
        EXPECT_EQ(got.calls, 1);
        EXPECT_EQ(CallsTo(path) - before, c.calls);
    }
}

TEST_P(WebClientSuite, AnEmptyConfigurationFailsAndAConversionWithoutOldIdSendsNothing) {
    // The same service under another game code, whose configuration file is empty.
    SetGameCode("empty");
    Outcome config;
    controller->GetGameConfigWithRetry([&](bool ok, const std::string& t) {
        ++config.calls;
        config.isSuccess = ok;
        config.text = t;
    });
    ASSERT_TRUE(Pump([&] { return config.calls > 0; }));
    EXPECT_FALSE(config.isSuccess);
    // An empty body is no configuration, so it is tried three times like one that cannot be
    // reached.
    EXPECT_EQ(CallsTo("gameconfigs/empty.txt"), 3);

    // The null case is turned into an empty std::string before the call, so the controller gets an
    // empty old id both times.
    for (const char* oldId : {"", static_cast<const char*>(nullptr)}) {
        Outcome got;
        controller->ConvertUserWithRetry(
            "new1", "a@b.example", oldId ? oldId : std::string(), false,
            [&](bool ok, const std::string& s1, int64_t l1, const std::string& s2, int64_t l2, int i1) {
                ++got.calls;
                got.isSuccess = ok;
                got.text = s1 + s2 + std::to_string(l1 + l2 + i1);
            });
        // On the main thread the answer comes at once.
        EXPECT_EQ(got.calls, 1);
        EXPECT_FALSE(got.isSuccess);
        // Two empty texts and a sum of 0, so none of an old account's values come with the
        // failure.
        EXPECT_EQ(got.text, "0");
    }
    tp.Run(1);
    EXPECT_EQ(CallsTo("token/convert.php"), 0);
}

TEST_P(WebClientSuite, ErrorCodeZeroIsAcceptedAsNumberAndAsText) {
    struct Case {
        const char* body;
        bool isSuccess;
        int calls;
    };
    // Zero is accepted as 0, as 0.0 and as the text "0"; the text "00", a missing code and an
    // array are refusals even though a token or a zero is in sight. Each refusal costs all three
    // attempts. The HTTP status is 200 throughout, so the body alone decides.
    for (const Case& c :
         {Case{R"({"errorCode":0,"token":"tk"})", true, 1},
          Case{R"({"errorCode":"0","token":"tk"})", true, 1},
          Case{R"({"errorCode":0.0,"token":"tk"})", true, 1},
          Case{R"({"errorCode":"00","token":"tk"})", false, 3},
          Case{R"({"errorCode":1,"token":"tk"})", false, 3}, Case{R"({"token":"tk"})", false, 3},
          Case{R"([{"errorCode":0}])", false, 3}, Case{"<html>busy</html>", false, 3}, Case{"", false, 3}}) {
        SCOPED_TRACE(c.body);
        const std::string body = c.body;
        // The body is captured by value, as the script runs on the answering side and stays set
        // until the next case replaces it.
        Script([body](const ServiceCall&) { return std::optional<ServiceReply>(ServiceReply{200, body}); });
        const int before = CallsTo("token/auth.php");
        Outcome got;
        controller->GetAuthTokenWithRetry(false, "u9", "N", [&](bool ok, const std::string& t) {
            ++got.calls;
            got.isSuccess = ok;
            got.text = t;
        });
        ASSERT_TRUE(Pump([&] { return got.calls > 0; }));
        EXPECT_EQ(got.isSuccess, c.isSuccess);
        EXPECT_EQ(got.text, c.isSuccess ? "tk" : "");
        EXPECT_EQ(CallsTo("token/auth.php") - before, c.calls);
    }
}

TEST_P(WebClientSuite, ARankReplyFillsTheRankingAndABadRankingFailsTheAttempt) {
    Script([](const ServiceCall& call) -> std::optional<ServiceReply> {
        if (call.path != "ranking/getrank.php") return std::nullopt;
        const std::string* user = FieldOf(call.form, "a0");
        if (user && Decode64(*user) == "bad")
            return ServiceReply{200, R"({"errorCode":0,"score":5,"ranking":{"rank_all_top":7}})"};
        // A number given as text is read, so "900" becomes 900, while "x" becomes 0. The front
        // list names b after a, but b has rank 1 and must come out first.
        return ServiceReply{200, R"({"errorCode":"0","score":"900","score_day":40,"score_week":"x","ranking":
            {"rank_all":3,"rank_all_front":[{"u":"a","n":"A","s":950,"r":2},{"u":"b","n":"B","s":1000,"r":1}]}})"};
    });
    Outcome got;
    controller->GetRankWithRetry("good", "G", 0, 0, 0, [&](bool ok, const std::shared_ptr<Ranking100>& r) {
        ++got.calls;
        got.isSuccess = ok;
        got.ranking = r;
    });
    ASSERT_TRUE(Pump([&] { return got.calls > 0; }));
    ASSERT_TRUE(got.isSuccess);
    ASSERT_TRUE(got.ranking);
    EXPECT_EQ(got.ranking->Score, 900);
    EXPECT_EQ(got.ranking->ScoreDaily, 40);
    EXPECT_EQ(got.ranking->ScoreWeekly, 0);
    EXPECT_EQ(got.ranking->Rank, 3);
    ASSERT_TRUE(got.ranking->GlobalFront100);
    EXPECT_EQ(got.ranking->GlobalFront100->front().UserId(), "b");

    // A ranking that cannot be read fails each attempt (reported to the failure hook).
    testing_support::ExpectErrors expected("ranking", 3);
    // The script answers this user with a plain number in rank_all_top, which cannot be read as
    // part of a ranking, so all three attempts fail although errorCode is 0.
    Outcome bad;
    controller->GetRankWithRetry("bad", "B", 0, 0, 0, [&](bool ok, const std::shared_ptr<Ranking100>& r) {
        ++bad.calls;
        bad.isSuccess = ok;
        bad.ranking = r;
    });
    ASSERT_TRUE(Pump([&] { return bad.calls > 0; }));
    EXPECT_FALSE(bad.isSuccess);
    EXPECT_FALSE(bad.ranking);
    EXPECT_EQ(CallsTo("ranking/getrank.php"), 4);
}

TEST_P(WebClientSuite, AHangingAnswerEndsAsAFailureAtTheTimeOut) {
    SetTimeout(1);
    service->InjectFault({"ranking/getrank.php", WebFaultKind::Hold});
    Outcome got;
    const auto start = std::chrono::steady_clock::now();
    // GetRank makes one attempt, without the retry around it, so the time-out shows up directly as
    // the failure.
    controller->GetRank("u1", "S", 1, 1, 1, [&](bool ok, const std::shared_ptr<Ranking100>& r) {
        ++got.calls;
        got.isSuccess = ok;
        got.ranking = r;
    });
    ASSERT_TRUE(Pump([&] { return got.calls > 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_FALSE(got.isSuccess);
    EXPECT_FALSE(got.ranking);
    EXPECT_EQ(CallsTo("ranking/getrank.php"), 1);

    // A token attempt that hangs is tried again.
    service->InjectFault({"token/auth.php", WebFaultKind::Hold, 0, {}, 1});
    Outcome token;
    // The fault holds a single call, so the first attempt ends at the time-out and the second gets
    // its token.
    controller->GetAuthTokenWithRetry(true, "slow", "S", [&](bool ok, const std::string& t) {
        ++token.calls;
        token.isSuccess = ok;
        token.text = t;
    });
    ASSERT_TRUE(Pump([&] { return token.calls > 0; }));
    EXPECT_TRUE(token.isSuccess);
    EXPECT_EQ(token.text, "token-of-slow");
    EXPECT_EQ(CallsTo("token/auth.php"), 2);
    // The held calls are let go before TearDown stops the server and the service.
    service->ReleaseHeld();
}

TEST_P(WebClientSuite, ARetryAskedForFromAnotherThreadStartsOnTheMainThread) {
    Outcome got;
    std::atomic<bool> onMain{false};
    platform::Player* p = &tp.player();
    std::thread([&] {
        platform::PlayerScope scope(*p);
        controller->GetRankWithRetry("u3", "W", 50, 50, 50,
                                     [&](bool ok, const std::shared_ptr<Ranking100>& r) {
                                         onMain = p->IsMainThread();
                                         ++got.calls;
                                         got.isSuccess = ok;
                                         got.ranking = r;
                                     });
    }).join();
    // The thread has been joined, yet nothing was sent: the request was only queued and starts
    // when the main thread runs a frame. The callback also runs there, so Outcome needs no lock.
    EXPECT_TRUE(Calls().empty());
    ASSERT_TRUE(Pump([&] { return got.calls > 0; }));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(got.isSuccess);
    ASSERT_TRUE(got.ranking);
    EXPECT_EQ(got.ranking->ScoreWeekly, 50);
}

// A transport that takes every request and never answers on its own.
class SilentTransport : public platform::web::ITransport {
public:
    void Send(platform::web::Request request, platform::web::Completion done) override {
        std::lock_guard lock(m_mutex);
        m_taken.emplace_back(std::move(request), std::move(done));
    }
    void Stop() override {
        std::lock_guard lock(m_mutex);
        m_taken.clear();
    }
    size_t Taken() {
        std::lock_guard lock(m_mutex);
        return m_taken.size();
    }
    // Answers every request taken so far, late, with `body`.
    void AnswerAll(const std::string& body) {
        // The completions are copied and called outside the lock, since one may lead to a new
        // request and Send takes the same lock. The entries stay in m_taken, so Taken still counts
        // them afterwards.
        std::vector<platform::web::Completion> done;
        {
            std::lock_guard lock(m_mutex);
            for (auto& [request, d] : m_taken) done.push_back(d);
        }
        for (auto& d : done) d(platform::web::Response{true, 200, body, {}});
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<platform::web::Request, platform::web::Completion>> m_taken;
};

TEST(VornRankingController, ACompletionThatNeverComesDoesNotKeepTheRoutineWaiting) {
    testing_support::TestPlayer tp;
    VornRankingController* controller = nullptr;
    tp.Load([&](platform::Player& p) {
        p.CreateObject("Loom")->AddComponent<Loom>();
        controller = p.CreateObject("RankingController")->AddComponent<VornRankingController>();
    });
    tp.Frames(1);
    auto owned = std::make_unique<SilentTransport>();
    // The connection takes ownership below; this pointer stays usable until Detach.
    SilentTransport* transport = owned.get();
    VORN_WebConnection::Attach(std::move(owned),
                               VORN_WebSettings{"https://service.vorn.example/", "vorn", 2});
    EXPECT_EQ(VornRankingController::Instance(), controller);

    Outcome got;
    controller->GetAuthTokenWithRetry(false, "u1", "N", [&](bool ok, const std::string& t) {
        ++got.calls;
        got.isSuccess = ok;
        got.text = t;
    });
    tp.Run(2);
    EXPECT_EQ(transport->Taken(), 1u);
    EXPECT_EQ(got.calls, 0);
    // Each attempt is given up a while after the client's time-out; three attempts, then the failure.
    ASSERT_TRUE(tp.RunUntil([&] { return got.calls > 0; }, 60));
    EXPECT_FALSE(got.isSuccess);
    EXPECT_EQ(transport->Taken(), 3u);
    // Answers that come after the routine gave up on them change nothing.
    transport->AnswerAll(R"({"errorCode":0,"token":"late"})");
    // A late answer could still be handed on in a frame, so time has to pass before the outcome is
    // checked again.
    tp.Run(1);
    EXPECT_EQ(got.calls, 1);
    EXPECT_FALSE(got.isSuccess);
    // There is no fixture to do this here, and the connection would otherwise stay for the next
    // test.
    VORN_WebConnection::Detach();
}

TEST(VornRankingController, WithoutAConnectionEveryRequestFails) {
    testing_support::TestPlayer tp;
    VornRankingController* controller = nullptr;
    tp.Load([&](platform::Player& p) {
        p.CreateObject("Loom")->AddComponent<Loom>();
        controller = p.CreateObject("RankingController")->AddComponent<VornRankingController>();
    });
    tp.Frames(1);
    VORN_WebConnection::Detach();
    int deleteCalls = 0;
    controller->DeleteAccount("u1", 5, [&](bool ok) {
        ++deleteCalls;
        EXPECT_FALSE(ok);
    });
    // A single request fails at once, inside the call, with no frame in between. The configuration
    // request below goes through the retry routine, so it needs frames before it fails.
    EXPECT_EQ(deleteCalls, 1);
    Outcome got;
    controller->GetGameConfigWithRetry([&](bool ok, const std::string&) {
        ++got.calls;
        got.isSuccess = ok;
    });
    ASSERT_TRUE(tp.RunUntil([&] { return got.calls > 0; }, 10));
    EXPECT_FALSE(got.isSuccess);
    tp.Run(2);
    EXPECT_EQ(got.calls, 1);
}

// Each TEST_P above runs twice, and the names end in InProcess or Http.
INSTANTIATE_TEST_SUITE_P(Transports, WebClientSuite, ::testing::Values(Transport::InProcess, Transport::Http),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                             return info.param == Transport::Http ? std::string("Http")
                                                                  : std::string("InProcess");
                         });

}  // namespace
