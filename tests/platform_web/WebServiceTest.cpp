// The web client and the service stand-in, through both transports: in process and over HTTP on a
// free loopback port.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/web/HttpServer.h"
#include "platform/web/HttpTransport.h"
#include "platform/web/InProcessTransport.h"
#include "platform/web/WebClient.h"
#include "platform/web/WebCodec.h"
#include "platform/web/WebService.h"
#include "tests/support/CloudFixture.h"

namespace {

using nlohmann::json;
using platform::web::FormField;
using platform::web::Method;
using platform::web::Request;
using platform::web::Response;
using platform::web::WebFault;
using platform::web::WebFaultKind;
using platform::web::WebService;
namespace detail = platform::web::detail;

// Every WebTest case runs once for each value, so an expectation written there has to hold for
// both transports.
enum class Transport { InProcess, Http };

// 2024-03-05 (a Tuesday) 23:59:00 UTC.
constexpr int64_t kTuesdayLate = 1709683140000;
// Milliseconds, the same unit as m_webNow, so the tests move the service's clock by adding
// multiples of these.
constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kDay = 24 * 60 * kMinute;

// The per-user check value the ranking endpoints want beside the user id: the hex MD5 of "8;"
// followed by that id. Because the id is part of the input, a check made for "other" does not fit
// "vnuser", which the wrong check value case relies on.
std::string CheckOf(const std::string& userId) {
    return detail::Md5Hex("8;" + userId);
}

// A form as the app builds it: the leading fields, "n", "m" and the Base64 values.
std::vector<FormField> MakeForm(const std::vector<std::string>& values) {
    // Seven leading fields, so "n" lands at index 7, "m" at 8 and "a0" at 9. Tests that index into
    // a form count on this; adding a leading field here shifts all of them.
    std::vector<FormField> form = {{"dg", "en"}, {"g", "en"},    {"r", "US"},   {"gc", "vorn"},
                                   {"gi", "8"},  {"p", "Linux"}, {"v", "1.0.0"}};
    std::vector<std::string> encoded;
    std::string joined;
    for (const std::string& v : values) {
        encoded.push_back(detail::Base64Encode(v));
        // The new value is already in encoded, so a size above 1 means something precedes it.
        // Three values give "x;y;z", with no separator at either end.
        if (encoded.size() > 1) joined.push_back(';');
        joined += encoded.back();
    }
    form.push_back({"n", std::to_string(values.size())});
    // The digest covers the Base64 texts joined by semicolons, not the raw values. A test that
    // changes a value must rebuild "m" from the encoded form, or the digest check refuses the post
    // first.
    form.push_back({"m", detail::Md5Hex(joined)});
    for (size_t i = 0; i < encoded.size(); ++i) form.push_back({"a" + std::to_string(i), encoded[i]});
    return form;
}

// Builds a service on the test's own clock and token source, then a client that reaches it through
// the transport given by the parameter. Tests go through Send, Post and the JSON helpers, and
// touch m_service directly only to inject faults or to look at held calls.
class WebTest : public testing_support::CloudTest, public ::testing::WithParamInterface<Transport> {
protected:
    void SetUp() override {
        platform::web::WebServiceOptions o;
        o.dataDir = m_dir / "web";
        // Read again at each call, so adding to m_webNow in the middle of a test changes the day
        // and week the service sees from its next request on.
        o.clockMs = [this] { return m_webNow.load(); };
        // Tokens come from the fixture's cloud backend, so the sign-in test can hand them to
        // clients made by NewClient and look at the resulting uid.
        o.mintToken = [this](const std::string& uid) { return backend().MintCustomToken(uid); };
        m_service = std::make_unique<WebService>(std::move(o));
        if (GetParam() == Transport::Http) {
            m_server = std::make_unique<platform::web::HttpServer>(m_service->AsHandler());
            // Port 0 asks for a free port. The number is not known until the server has started,
            // so BaseAddress must be read after this call.
            m_server->Start(0);
            m_base = m_server->BaseAddress();
            m_client =
                std::make_unique<platform::web::WebClient>(std::make_unique<platform::web::HttpTransport>());
        } else {
            // Ends in a slash because Send appends paths that have none in front. No server is
            // started in this branch; the transport is given the service's handler directly.
            m_base = "https://service.vorn.example/";
            m_client = std::make_unique<platform::web::WebClient>(
                std::make_unique<platform::web::InProcessTransport>(m_service->AsHandler()));
        }
    }
    void TearDown() override {
        // The client goes first so that no call is under way when the server stops, and the
        // service goes last because both of the others work through its handler. In process there
        // is no server and m_server is null.
        m_client.reset();
        if (m_server) m_server->Stop();
        m_service.reset();
    }

    // Turns the asynchronous client call into a blocking one. The request's url is a path relative
    // to m_base. The promise is shared because the callback has to be copyable and a promise can
    // only be moved.
    Response Send(Request request) {
        request.url = m_base + request.url;
        auto done = std::make_shared<std::promise<Response>>();
        EXPECT_TRUE(m_client->Send(std::move(request), [done](const Response& r) { done->set_value(r); }));
        return testing_support::Await(done->get_future());
    }
    Response Post(const std::string& path, std::vector<FormField> form,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return Send(Request{Method::Post, path, std::move(form), timeout});
    }
    // For endpoints that answer with a JSON object. It also expects r.ok, so a refusal such as
    // kBadForm has to arrive as a successful response with its code in the body, not as an HTTP
    // failure.
    json PostJson(const std::string& path, std::vector<FormField> form) {
        Response r = Post(path, std::move(form));
        EXPECT_TRUE(r.ok) << path << ": " << r.error;
        // With exceptions turned off, a bad body gives a discarded value, which is not an object,
        // and the next check reports it. Calling value() on that result would then throw, which
        // gtest also counts as a failure.
        json j = json::parse(r.body, nullptr, false);
        EXPECT_TRUE(j.is_object()) << path << ": " << r.body;
        return j;
    }
    // Posts one score report and returns the whole answer. A report of zeros serves as a plain
    // read, since it cannot raise a stored score.
    json Rank(const std::string& uid, int64_t all, int64_t day, int64_t week,
              const std::string& nick = "nick") {
        return PostJson("ranking/getrank.php", MakeForm({uid, CheckOf(uid), nick, std::to_string(all),
                                                         std::to_string(day), std::to_string(week)}));
    }
    // A null k leaves the field out altogether, which is not the same as sending it empty. The
    // caller passes k already in Base64.
    json Auth(const std::string& isNew, const std::string& uid, const std::string* k = nullptr) {
        auto form = MakeForm({isNew, uid, "Guest"});
        // Added after MakeForm has finished, so "k" is neither counted in "n" nor covered by the
        // digest in "m".
        if (k) form.push_back({"k", *k});
        return PostJson("token/auth.php", std::move(form));
    }

    // Atomic because the service may read it from a server thread while the test body moves it.
    std::atomic<int64_t> m_webNow{kTuesdayLate};
    std::unique_ptr<WebService> m_service;
    std::unique_ptr<platform::web::HttpServer> m_server;
    std::unique_ptr<platform::web::WebClient> m_client;
    std::string m_base;
};

TEST_P(WebTest, PostsWithABadCountOrDigestAreRefused) {
    const std::string uid = "vnuser";
    const auto good = MakeForm({uid, CheckOf(uid), "0"});
    // Changes one field and leaves the rest, the digest included, as they were. Each case
    // therefore differs from the good form in one respect.
    auto with = [&](const std::string& name, const std::string& value) {
        auto form = good;
        for (FormField& f : form)
            if (f.name == name) f.value = value;
        return form;
    };
    auto without = [&](const std::string& name) {
        auto form = good;
        std::erase_if(form, [&](const FormField& f) { return f.name == name; });
        return form;
    };
    auto plus = [&](FormField extra) {
        auto form = good;
        form.push_back(std::move(extra));
        return form;
    };
    // Starts with the unchanged form, which shows that the later refusals come from the edit and
    // not from the form itself. The form with too few values has a matching count and digest, so
    // it is the endpoint that refuses it. The repeated "a0" carries the same value as the first,
    // so even a harmless duplicate is refused.
    struct Case {
        const char* what;
        std::vector<FormField> form;
        int errorCode;
    } cases[] = {
        {"good", good, 0},
        {"digest of other values", with("m", detail::Md5Hex("x;y;z")), WebService::kBadForm},
        {"no digest", without("m"), WebService::kBadForm},
        {"n too high", with("n", "4"), WebService::kBadForm},
        {"n too low", with("n", "2"), WebService::kBadForm},
        {"n not a number", with("n", "3x"), WebService::kBadForm},
        {"a value missing", without("a1"), WebService::kBadForm},
        {"an extra value", plus({"a3", detail::Base64Encode("1")}), WebService::kBadForm},
        {"a field twice", plus({"a0", good[7 + 2].value}), WebService::kBadForm},
        {"too few values for the endpoint", MakeForm({uid, CheckOf(uid)}), WebService::kBadForm},
        {"wrong check value", MakeForm({uid, CheckOf("other"), "0"}), WebService::kBadCheck},
    };
    for (const Case& c : cases) {
        json j = PostJson("ranking/delete.php", c.form);
        // The default of -1 keeps an answer without errorCode from passing as 0, which means
        // success.
        EXPECT_EQ(j.value("errorCode", -1), c.errorCode) << c.what;
    }
    // A value that is not Base64: the digest covers its text, so only the decoding refuses it.
    auto notBase64 = good;
    // Index 9 is "a0", past the seven leading fields, "n" and "m". The digest at index 8 is
    // rebuilt below over the new text and the untouched "a1" and "a2", so the count and digest
    // checks both pass.
    notBase64[7 + 2].value = "not base64!";
    notBase64[7 + 1].value = detail::Md5Hex("not base64!;" + good[7 + 3].value + ";" + good[7 + 4].value);
    EXPECT_EQ(PostJson("ranking/delete.php", notBase64).value("errorCode", -1), WebService::kBadForm);
}

TEST_P(WebTest, EachFaultReachesTheCallerAsItWould) {
    const std::string path = "ranking/delete.php";
    // A valid form, so a non-zero code or a failure in the cases below can only come from the
    // injected fault.
    const auto form = MakeForm({"vnuser", CheckOf("vnuser"), "0"});
    // The Delay of 150 ms is well inside its 10 s limit and ends in a normal answer. Hold never
    // answers by itself, so its case gets a short limit of 300 ms and ends as a time-out.
    struct Case {
        WebFault fault;
        std::chrono::milliseconds timeout;
        bool ok;
        const char* body;  // "" when not checked; "json:N" for errorCode N
    } cases[] = {
        {{path, WebFaultKind::Refuse}, std::chrono::seconds(10), false, ""},
        {{path, WebFaultKind::NotJson}, std::chrono::seconds(10), true, "not json"},
        {{path, WebFaultKind::ErrorCode, 42}, std::chrono::seconds(10), true, "json:42"},
        {{path, WebFaultKind::Delay, 0, std::chrono::milliseconds(150)},
         std::chrono::seconds(10),
         true,
         "json:0"},
        {{path, WebFaultKind::Hold}, std::chrono::milliseconds(300), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault.kind));
        // Drops the previous case's fault first; otherwise it would still apply to the same path
        // and could answer in place of the new one.
        m_service->ClearFaults();
        m_service->InjectFault(c.fault);
        Response r = Post(path, form, c.timeout);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        // A failed call carries an error text and no body, so callers can tell it from an answer
        // whose content is bad, such as the NotJson case, where ok is true.
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty());
            EXPECT_TRUE(r.body.empty());
        }
        const std::string body = c.body;
        if (body == "not json") {
            EXPECT_TRUE(json::parse(r.body, nullptr, false).is_discarded()) << r.body;
        }
        if (body.starts_with("json:")) {
            json j = json::parse(r.body, nullptr, false);
            // Skips the five characters of "json:", so "json:42" expects errorCode 42.
            EXPECT_EQ(j.value("errorCode", -1), std::stoi(body.substr(5))) << r.body;
        }
        // Lets go of a call the Hold case may have left waiting in the service, so that it does
        // not linger into the rest of the test.
        m_service->ReleaseHeld();
    }
    // A fault on another path leaves this one alone.
    m_service->ClearFaults();
    m_service->InjectFault({"token/auth.php", WebFaultKind::Refuse});
    EXPECT_EQ(PostJson(path, form).value("errorCode", -1), 0);
}

// Follows one player across a day change and a week change. Each of the three scores keeps its
// maximum within its own period: the total never restarts, the day restarts at midnight UTC and
// the week on Sunday.
TEST_P(WebTest, RankKeepsTheLargerScoreAndRestartsDayAndWeek) {
    const std::string u = "vnme";
    auto scores = [](const json& j) {
        // The type of the default decides the type value() returns, so int64_t{-1} reads the
        // scores as 64-bit.
        return std::vector<int64_t>{j.value("score", int64_t{-1}), j.value("score_day", int64_t{-1}),
                                    j.value("score_week", int64_t{-1})};
    };
    EXPECT_EQ(scores(Rank(u, 100, 100, 100)), (std::vector<int64_t>{100, 100, 100}));
    // All three are below the stored 100, so none of them replaces it.
    EXPECT_EQ(scores(Rank(u, 50, 60, 70)), (std::vector<int64_t>{100, 100, 100}));
    EXPECT_EQ(scores(Rank(u, 0, 0, 0)), (std::vector<int64_t>{100, 100, 100}));
    m_webNow += 2 * kMinute;  // Wednesday 00:01 UTC: a new day, the same week
    EXPECT_EQ(scores(Rank(u, 0, 0, 0)), (std::vector<int64_t>{100, 0, 100}));
    // The day was reset to 0, so 30 is its new maximum, while the total and the week still hold
    // 100 and ignore it.
    EXPECT_EQ(scores(Rank(u, 30, 30, 30)), (std::vector<int64_t>{100, 30, 100}));
    // From Wednesday 00:01, four days less two minutes leads to Saturday 23:59, the last minute of
    // the old week. The day score is new by then, but the week still shows 100.
    m_webNow += 4 * kDay - 2 * kMinute;  // Sunday 00:00 UTC (minus a minute)
    EXPECT_EQ(scores(Rank(u, 0, 40, 0)), (std::vector<int64_t>{100, 40, 100}));
    m_webNow += kMinute;  // Sunday 00:00 UTC: a new week and day
    EXPECT_EQ(scores(Rank(u, 10, 10, 10)), (std::vector<int64_t>{100, 10, 10}));
    EXPECT_EQ(Rank("vnother", 1, 1, 1, "x").value("errorCode", -1), 0);
    json j = Rank(u, 0, 0, 0);
    EXPECT_EQ(j["ranking"].value("rank_all", -1), 1);
    // A period's rows are those of the current period only.
    EXPECT_EQ(j["ranking"]["rank_day_top"].size(), 2u);
}

// A rank is one more than the number of players with a strictly higher score. With scores 100,
// 100, 80 and 50 the ranks are 1, 1, 3 and 4, so the place after a tie is skipped.
TEST_P(WebTest, RanksShareTiesAndListTheTopAndThePlayersAhead) {
    Rank("vna", 100, 100, 100, "A");
    Rank("vnb", 100, 100, 100, "B");
    Rank("vnc", 80, 80, 80, "C");
    json j = Rank("vnd", 50, 0, 50, "D");
    const json& r = j["ranking"];
    EXPECT_EQ(r.value("rank_all", -1), 4);
    EXPECT_EQ(r.value("rank_day", -1), 0);  // no score today
    EXPECT_EQ(r.value("rank_week", -1), 4);
    // Flattens each row to "user:nick:score:rank", so that one comparison checks order, content
    // and length together.
    auto rows = [](const json& list) {
        std::vector<std::string> out;
        for (const json& row : list)
            out.push_back(row.value("u", "") + ":" + row.value("n", "") + ":" +
                          std::to_string(row.value("s", 0)) + ":" + std::to_string(row.value("r", 0)));
        return out;
    };
    EXPECT_EQ(rows(r["rank_all_top"]),
              (std::vector<std::string>{"vna:A:100:1", "vnb:B:100:1", "vnc:C:80:3", "vnd:D:50:4"}));
    // Holds only the players with a higher score, so the user is missing from it. For the same
    // reason vnb's list further down is empty: vna is level with it, not ahead.
    EXPECT_EQ(rows(r["rank_all_front"]),
              (std::vector<std::string>{"vna:A:100:1", "vnb:B:100:1", "vnc:C:80:3"}));
    EXPECT_EQ(rows(r["rank_day_top"]),
              (std::vector<std::string>{"vna:A:100:1", "vnb:B:100:1", "vnc:C:80:3"}));
    EXPECT_EQ(rows(Rank("vnb", 0, 0, 0, "B")["ranking"]["rank_all_front"]), std::vector<std::string>{});
    // Deleted: the user's rows go.
    EXPECT_EQ(
        PostJson("ranking/delete.php", MakeForm({"vna", CheckOf("vna"), "1000"})).value("errorCode", -1), 0);
    // With vna gone, vnb stands alone at 100 and vnc moves from rank 3 to 2, so ranks follow the
    // rows that remain.
    EXPECT_EQ(rows(Rank("vnd", 0, 0, 0, "D")["ranking"]["rank_all_front"]),
              (std::vector<std::string>{"vnb:B:100:1", "vnc:C:80:2"}));
}

TEST_P(WebTest, ListsCutInsideATieKeepTheRanksOfTheRowsBelowIt) {
    // 150 tied players ahead of one player ahead of the user: the lists hold 100 rows, cut in the tie.
    for (int i = 0; i < 150; ++i) Rank("vnt" + std::to_string(i), 1000, 0, 0);
    Rank("vnmid", 500, 0, 0);
    // Copied, not bound by reference: the answer from Rank is a temporary, and a reference into it
    // would dangle after this statement.
    const json r = Rank("vnme", 10, 0, 0)["ranking"];
    // 150 tied players and vnmid are ahead, which makes 151, so the user is 152nd.
    EXPECT_EQ(r.value("rank_all", -1), 152);
    const json& front = r["rank_all_front"];
    ASSERT_EQ(front.size(), 100u);
    EXPECT_EQ(front[0].value("r", -1), 1);
    EXPECT_EQ(front[98].value("r", -1), 1);
    // The list of players ahead keeps the 100 nearest to the user: 99 of the tied ones and then
    // vnmid. Its rank stays 151; counting positions in the shortened list would give 100.
    EXPECT_EQ(front[99].value("u", ""), "vnmid");
    EXPECT_EQ(front[99].value("r", -1), 151);
    const json& top = r["rank_all_top"];
    ASSERT_EQ(top.size(), 100u);
    // The top list is cut from the other end, so all of its rows are from the tie and the last one
    // still has rank 1.
    EXPECT_EQ(top[99].value("r", -1), 1);
}

TEST_P(WebTest, ATokenSignsInAsItsUidOnly) {
    json j = Auth("True", "vnguest1");
    ASSERT_EQ(j.value("errorCode", -1), 0);
    const std::string token = j.value("token", "");
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(j.value("credential", "").empty());
    auto client = NewClient("phone");
    // The token is the only input to the sign-in, so the uid in the result has to come from the
    // token itself.
    auto [outcome, result] = SignIn([&](auto cb) { client->auth().SignInWithCustomToken(token, cb); });
    ASSERT_TRUE(outcome.Ok()) << outcome.message;
    EXPECT_EQ(result.user.uid, "vnguest1");
    // Another uid's token is another token, and signs in as that uid.
    const std::string other = Auth("True", "vnguest9").value("token", "");
    EXPECT_NE(other, token);
    auto client2 = NewClient("phone2");
    auto [o2, r2] = SignIn([&](auto cb) { client2->auth().SignInWithCustomToken(other, cb); });
    EXPECT_TRUE(o2.Ok()) << o2.message;
    EXPECT_EQ(r2.user.uid, "vnguest9");
    // A uid the cloud cannot hold gets no token.
    EXPECT_EQ(Auth("True", "vn/../x").value("errorCode", -1), WebService::kFailed);
}

// Once a uid is registered, a token for it needs the credential handed out at registration, sent
// as "k" in Base64. The isNew text makes no difference: "True" without "k" is refused just as
// "False" is.
TEST_P(WebTest, NamingAnExistingGuestIsNotEnoughForItsToken) {
    json first = Auth("True", "vnguest2");
    ASSERT_EQ(first.value("errorCode", -1), 0);
    const std::string credential = first.value("credential", "");
    const std::string k = detail::Base64Encode(credential);
    const std::string wrong = detail::Base64Encode(credential + "x");
    const std::string notBase64 = "%%%";
    // The refused attempts come first, so the two accepted ones also show that failures do not use
    // up or change the credential, and that it works more than once.
    struct Case {
        const char* isNew;
        const std::string* k;
        bool ok;
    } cases[] = {
        {"False", nullptr, false},    {"True", nullptr, false}, {"False", &wrong, false},
        {"False", &notBase64, false}, {"False", &k, true},      {"True", &k, true},
    };
    for (const Case& c : cases) {
        json j = Auth(c.isNew, "vnguest2", c.k);
        SCOPED_TRACE(std::string(c.isNew) + (c.k ? " with " + *c.k : " without k"));
        EXPECT_EQ(j.value("errorCode", -1), c.ok ? 0 : WebService::kRefused);
        EXPECT_EQ(j.contains("token"), c.ok);
        EXPECT_FALSE(j.contains("credential"));  // issued once, at registration
    }
}

// A commit value of "0" only looks the old account up and can be repeated. "1" consumes it, after
// which the same id is answered as unknown. Other text, such as "yes", is a bad form.
TEST_P(WebTest, ConvertAnswersFromTheOldAccountsUntilCommitted) {
    auto convert = [&](const std::string& old, const std::string& commit) {
        return PostJson("token/convert.php", MakeForm({"vnnew", "me@example.com", old, commit}));
    };
    json j = convert("old1001", "0");
    EXPECT_EQ(j.value("errorCode", -1), 0);
    EXPECT_EQ(j.value("nickname", ""), "LuckyTiger");
    EXPECT_EQ(j.value("pointamt", int64_t{0}), 125000);
    EXPECT_EQ(j.value("photourl", ""), "https://photos.vorn.example/old1001.png");
    EXPECT_EQ(j.value("score", int64_t{0}), 48200);
    EXPECT_EQ(j.value("rank", 0), 12);
    EXPECT_EQ(convert("old1002", "0").value("nickname", ""), "小龍");
    EXPECT_EQ(convert("nobody", "0").value("errorCode", -1), WebService::kUnknown);
    // Commits old1001. The lookup after it, which succeeded at the start of the test, now gives
    // kUnknown.
    EXPECT_EQ(convert("old1001", "1").value("errorCode", -1), 0);
    EXPECT_EQ(convert("old1001", "0").value("errorCode", -1), WebService::kUnknown);
    EXPECT_EQ(convert("old1002", "yes").value("errorCode", -1), WebService::kBadForm);
}

TEST_P(WebTest, TheGameConfigIsServedAndOnlyForASafeCode) {
    Response r = Send(Request{Method::Get, "gameconfigs/vorn.txt", {}, std::chrono::seconds(10)});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(json::parse(r.body, nullptr, false).value("ads", -1), 1);
    // A known path with the wrong method gives 405 and an unknown path gives 404. A game code that
    // is empty, contains a dot or hides a slash as %2F is answered like a game that does not
    // exist.
    struct Case {
        Method method;
        const char* path;
        int status;
    } cases[] = {
        {Method::Get, "gameconfigs/nosuchgame.txt", 404},
        {Method::Get, "gameconfigs/..%2Fold_accounts.txt", 404},
        {Method::Get, "gameconfigs/vorn.json.txt", 404},
        {Method::Get, "gameconfigs/.txt", 404},
        {Method::Post, "gameconfigs/vorn.txt", 405},
        {Method::Get, "token/auth.php", 405},
        {Method::Post, "token/nothing.php", 404},
    };
    for (const Case& c : cases) {
        Response bad = Send(Request{c.method, c.path, {}, std::chrono::seconds(10)});
        // An HTTP error status counts as a failed response but keeps its status, unlike a
        // connection that was never made, where the status is 0.
        EXPECT_FALSE(bad.ok) << c.path;
        EXPECT_EQ(bad.status, c.status) << c.path;
    }
}

TEST_P(WebTest, AfterStopNoCallbackRuns) {
    m_service->InjectFault({"ranking/delete.php", WebFaultKind::Hold});
    std::atomic<int> called{0};
    ASSERT_TRUE(m_client->Post(m_base + "ranking/delete.php", MakeForm({"vnu", CheckOf("vnu"), "0"}),
                               [&](const Response&) { ++called; }));
    while (m_service->HeldCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m_client->InFlight(), 1u);
    m_client->Stop();
    // Gives the held call its chance to finish after Stop. The count must still be 0 below, and
    // the Get that follows is turned down at once with false.
    m_service->ReleaseHeld();
    EXPECT_FALSE(m_client->Get(m_base + "gameconfigs/vorn.txt", [&](const Response&) { ++called; }));
    EXPECT_EQ(called.load(), 0);
}

// Names the two runs by transport, so a failure shows as .../Http or .../InProcess and not as an
// index. gtest needs these names to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Transports, WebTest, ::testing::Values(Transport::InProcess, Transport::Http),
                         [](const auto& info) {
                             return info.param == Transport::Http ? "Http" : "InProcess";
                         });

TEST(InProcessTransportTest, OnAClockOfItsOwnAHeldCallTimesOutWhenThatClockPassesTheDeadline) {
    testing_support::TempFolder dir;
    // Stands before the service and the client, so it outlives the transport whose clock reads it
    // by reference.
    std::atomic<int64_t> now{0};
    WebService service({.dataDir = dir / "web"});
    service.InjectFault({"", WebFaultKind::Hold});
    platform::web::WebClient client(
        std::make_unique<platform::web::InProcessTransport>(service.AsHandler(), [&] { return now.load(); }));
    std::promise<Response> done;
    ASSERT_TRUE(client.Send(
        {Method::Get, "https://service.vorn.example/gameconfigs/vorn.txt", {}, std::chrono::milliseconds(10)},
        [&](const Response& r) { done.set_value(r); }));
    while (service.HeldCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // One millisecond short of the deadline, which is start time 0 plus the 10 ms time-out.
    now = 9;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(service.HeldCount(), 1);  // real time past the time-out does not end it
    // Reaching the deadline exactly is enough to time out. The count is read straight afterwards
    // with no sleep, so it has to follow the clock at once.
    now = 10;
    EXPECT_EQ(service.HeldCount(), 0);  // its caller no longer waits
    Response r = testing_support::Await(done.get_future());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "timed out");
}

TEST(HttpTransportTest, NoListenerIsAFailedConnectionAndABadAddressFailsToo) {
    // Kept outside the block because the client below dials this port after the server has gone.
    int port = 0;
    {
        platform::web::HttpServer server(
            [](const auto&, const auto&) { return platform::web::ServiceReply{}; });
        port = server.Start(0);
        server.Stop();
        EXPECT_FALSE(server.Running());
        EXPECT_NE(server.Start(0), 0);  // a stopped server starts again
    }                                   // stopped: nothing listens there now
    platform::web::WebClient client(std::make_unique<platform::web::HttpTransport>());
    // The three addresses are a port without a listener, a text with no scheme and a scheme that
    // is not HTTP. Get accepts them all and reports the failure through the callback. Each one is
    // a std::string because a braced list in a range loop needs a single element type.
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(port) + "/x", std::string("nohost"),
                                   std::string("ftp://127.0.0.1/x")}) {
        // New for each address, since a promise can be set only once.
        std::promise<Response> done;
        ASSERT_TRUE(client.Get(url, [&](const Response& r) { done.set_value(r); }));
        Response r = testing_support::Await(done.get_future());
        EXPECT_FALSE(r.ok) << url;
        EXPECT_EQ(r.status, 0) << url;
        EXPECT_FALSE(r.error.empty()) << url;
    }
}

TEST(WebCodecTest, Base64IsCanonicalAndFormsRoundTrip) {
    EXPECT_EQ(detail::Base64Encode("小龍"), "5bCP6b6N");
    EXPECT_EQ(detail::Base64Encode(""), "");
    for (const char* text : {"", "a", "ab", "abc", "abcd", "\xff\x00\x10"})
        EXPECT_EQ(detail::Base64Decode(detail::Base64Encode(text)), std::optional<std::string>(text));
    // Each value has exactly one accepted encoding. "YQ" lacks its padding, "YR==" would give the
    // same "a" as "YQ==" but leaves unused bits set, and "YQ==YQ==" goes on after the padding.
    for (const char* bad : {"a", "ab=c", "====", "YQ", "YR==", "Y===", "Y Q=", "YQ==YQ=="})
        EXPECT_FALSE(detail::Base64Decode(bad)) << bad;
    // Names and values with the characters that carry meaning in a form body. Base64 values
    // contain plus, slash and equals signs, and an unescaped plus would come back as a space.
    const std::vector<FormField> form = {{"a0", "a+b/c=="}, {"k", "x y&z"}, {"", ""}, {"n", "%"}};
    EXPECT_EQ(detail::FormDecode(detail::FormEncode(form)), form);
    // A percent sign needs two hex digits after it; a cut-off escape makes the whole form fail to
    // decode.
    EXPECT_FALSE(detail::FormDecode("a=%4"));
    EXPECT_EQ(detail::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
