#pragma once
// The stand-in of the maker's web service: one handler (ServiceHandler.h) from (method, path, form) to
// (status, body), thread-safe, its state in one SQLite file under a data folder. The in-process
// transport calls it directly; HttpServer serves it on loopback.
//
// Data folder: {dataDir}/web.sqlite3 (guest registrations, ranking scores, converted old accounts).
// Assets (WebServiceOptions::assetsDir, by default assets/ of the source tree):
//   config/old_accounts.json          the accounts of the app's previous version that convert answers
//   config/gameconfigs/{code}.txt     the game configuration of each service game code
//
// Endpoints (paths from the service's root; anything else answers 404, a known path with the other
// method 405):
//   POST token/auth.php, POST token/convert.php, POST ranking/getrank.php, POST ranking/delete.php,
//   GET  gameconfigs/{code}.txt  (code: 1 to 64 of [A-Za-z0-9_-]; anything else 404)
//
// Every post is a form with "n" (the number of values, decimal), "m" (lower-case hex MD5 of the values'
// Base64 texts joined with ";") and "a0".."a{n-1}" (each value as standard padded Base64 of its UTF-8
// bytes); other fields ("dg", "g", "r", "gc", "gi", "p", "v") are not checked. A form whose "n" does not
// match its numbered fields, whose "m" is wrong, whose values are not Base64 or whose value count is not
// the endpoint's is refused. Every post answers status 200 with a JSON object whose "errorCode" is 0 when
// the request was accepted, otherwise one of the codes below (and nothing else).
//
//   token/auth.php     values: isNewUser ("True"/"False"), uid, nickname
//       Answers "token", a custom sign-in token for uid from WebServiceOptions::mintToken (kFailed for
//       an uid that cannot have one).
//       Guest ids are seen by every member of a room, so naming one must not be enough to get its
//       token. The first request for an uid registers it (whatever isNewUser says) and answers, besides
//       "token", "credential": a random text that the guest keeps as a secret. Every later request for
//       that uid (isNewUser "True" included) must carry the credential in the extra field "k", outside
//       the numbered values and the digest, as the Base64 of its text; it is checked in constant time
//       against a stored SHA-256 hash. Without it or with a wrong one: kRefused, and no token.
//       A service that does not know this rule ignores "k"; a client that does not know it ignores
//       "credential".
//   token/convert.php  values: newUserId, openid, oldUserId, isCommit ("1"/"0")
//       Answers "nickname", "pointamt", "photourl", "score", "rank" of the old account; kUnknown for an
//       old id that the table does not hold or that was converted. isCommit "1" marks it converted.
//       An empty newUserId is a bad form.
//   ranking/getrank.php  values: userId, check (MD5 of "8;" + userId), nickName, score, scoreDaily,
//       scoreWeekly (decimal, 64-bit)
//       kBadCheck for a wrong check value. Keeps per user and period (all time, day, week) the larger of
//       the stored and the submitted score, under the latest nickname. The day restarts at 00:00 UTC and
//       the week at Sunday 00:00 UTC, by the service's clock: a score of an earlier period is forgotten.
//       Only scores above 0 are kept and ranked. Rank: 1 + the number of strictly higher scores of the
//       period (equal scores share a rank); 0 without a score. Answers "score", "score_day",
//       "score_week" (the stored scores) and "ranking": {"rank_all", "rank_day", "rank_week",
//       "rank_all_top", "rank_all_front", "rank_day_top", "rank_day_front", "rank_week_top",
//       "rank_week_front"}; a list holds rows {"u": id, "n": nickname, "s": score, "r": rank}, best
//       first: top the best 100 of the period, front up to 100 players with a higher score than the
//       user's, those closest to it.
//   ranking/delete.php  values: userId, check, chipAmount (decimal)
//       kBadCheck for a wrong check value; removes the user's ranking rows.
//
// Faults, for tests: per path (or every path), refuse the connection, answer a body that is not JSON,
// answer a given errorCode, answer after a delay, or hold the answer until ReleaseHeld, Stop, or the
// caller gives up (its deadline or stop signal). Delays and holds are in real time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/web/ServiceHandler.h"

namespace platform::web {

// assets/ of the source tree.
std::filesystem::path DefaultAssetsDir();

struct WebServiceOptions {
    std::filesystem::path dataDir;  // created when missing
    std::filesystem::path assetsDir = DefaultAssetsDir();
    // Milliseconds since the Unix epoch; the system clock when not set.
    std::function<int64_t()> clockMs;
    // A custom sign-in token of the cloud for uid; none when uid cannot have one. Without it every
    // token request fails with kFailed.
    std::function<std::optional<std::string>(const std::string& uid)> mintToken;
};

enum class WebFaultKind { Refuse, NotJson, ErrorCode, Delay, Hold };

struct WebFault {
    std::string path;  // e.g. "token/auth.php"; empty: every path
    WebFaultKind kind = WebFaultKind::Refuse;
    int errorCode = 99;                  // ErrorCode
    std::chrono::milliseconds delay{0};  // Delay
    int times = -1;                      // how many calls it meets; -1: every call
};

class WebService {
public:
    // Values of "errorCode".
    static constexpr int kBadForm = 1;
    static constexpr int kBadCheck = 2;
    static constexpr int kRefused = 3;
    static constexpr int kUnknown = 4;
    static constexpr int kFailed = 5;

    // Opens or creates the data folder and its file; throws std::runtime_error when they cannot be used
    // or the old-account table is malformed.
    explicit WebService(WebServiceOptions options);
    // Stop().
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Any thread. After Stop, every call is refused.
    ServiceReply Handle(const ServiceCall& call, const CallContext& context = {});
    // A handler on this service; it refuses every call once the service is gone.
    Handler AsHandler();

    void InjectFault(WebFault fault);
    void ClearFaults();
    // Lets every held call answer.
    void ReleaseHeld();
    // Calls waiting at a Hold fault now whose callers still wait for them (not past their time-out).
    int HeldCount() const;
    // Calls that reached the handler for this path (every path: empty), faulted ones included.
    int Calls(const std::string& path = {}) const;
    // Releases held and delayed calls (they are refused) and refuses every later call. Idempotent.
    void Stop();

    int64_t NowMs() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace platform::web
