/*
 * Answers calls for sign-in tokens, account conversion, rankings and config files, from a SQLite
 * database and files in the assets folder. A call enters Handle, which counts it and plays a
 * matching injected fault, then Route, which picks the endpoint by path and checks method and form
 * before running it. One mutex guards faults, held calls, counters and the stop flag; a second
 * serialises the database work. Handle releases the first before Route runs, so a slow query does
 * not block the fault controls. Handlers from AsHandler hold the state weakly and refuse calls
 * once the service is gone.
 */
#include "platform/web/WebService.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/web/WebCodec.h"

namespace platform::web {

std::filesystem::path DefaultAssetsDir() {
    // The root comes from a macro, so it is fixed when the program is built.
    return std::filesystem::path(VORN_SOURCE_DIR) / "assets";
}

namespace {

using nlohmann::json;

// 86,400,000 ms, held in 64 bits because day numbers are multiplied by it.
constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
// Limits the top list and the front list of a ranking separately.
constexpr int kListRows = 100;
constexpr size_t kMaxValues = 64;

int64_t FloorDiv(int64_t a, int64_t b) {
    // Division in C++ rounds toward zero, which would put times before 1970 in the wrong day. For
    // -1 ms the quotient is 0 with a remainder, and the differing signs lower it to -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// 00:00 UTC of the day of `ms`.
int64_t DayStart(int64_t ms) {
    return FloorDiv(ms, kDayMs) * kDayMs;
}

// Sunday 00:00 UTC of the week of `ms` (1970-01-01 was a Thursday).
int64_t WeekStart(int64_t ms) {
    const int64_t day = FloorDiv(ms, kDayMs);
    // Day 0 gives 4, a Thursday, so its week starts at day -4. The second % 7 brings negative
    // remainders into 0 to 6: day -5 gives -1, then 6, a Saturday.
    const int64_t weekday = ((day + 4) % 7 + 7) % 7;  // 0 = Sunday
    return (day - weekday) * kDayMs;
}

// Dots and slashes fail the test, so an accepted name cannot contain a folder or an extension of
// its own.
bool SafeName(const std::string& s, size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::optional<int64_t> ParseInt64(const std::string& s) {
    // The longest value, "-9223372036854775808", has 20 characters. Longer texts are refused even
    // if they are only padded with zeros.
    if (s.empty() || s.size() > 20) return std::nullopt;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    // Checked by hand because stoll would also accept leading spaces and a "+". A number out of
    // range makes stoll throw, which gives none.
    for (size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return std::nullopt;
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used);
        if (used != s.size()) return std::nullopt;
        return static_cast<int64_t>(v);
    } catch (...) {
        return std::nullopt;
    }
}

std::string CheckValue(const std::string& userId) {
    // For the user "u1" this hashes "8;u1". GetRank and Delete compare the caller's second value
    // with it.
    return detail::Md5Hex("8;" + userId);
}

ServiceReply JsonReply(const json& j) {
    return ServiceReply{200, j.dump(), false};
}

ServiceReply ErrorReply(int code) {
    // The HTTP status stays 200; the failure is told by the body alone. Delete uses code 0 to
    // report success.
    return JsonReply(json{{"errorCode", code}});
}

// ---- SQLite ----

struct Db {
    sqlite3* handle = nullptr;

    explicit Db(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.string().c_str(), &handle,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite may hand back a handle even when opening fails. Its message has to be copied
            // before the close, and the close has to happen here because the destructor does not
            // run after a throwing constructor.
            const std::string why = handle ? sqlite3_errmsg(handle) : "out of memory";
            sqlite3_close(handle);
            throw std::runtime_error("web service: cannot open " + file.string() + ": " + why);
        }
        // A lock held by another connection is waited for up to 10 seconds before a statement
        // fails as busy.
        sqlite3_busy_timeout(handle, 10000);
        Exec("PRAGMA journal_mode=WAL");
        // With the write-ahead log, this level may lose the latest commits in a power failure but
        // keeps the database consistent.
        Exec("PRAGMA synchronous=NORMAL");
    }
    ~Db() { sqlite3_close(handle); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(handle, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before it is freed.
            const std::string why = err ? err : "unknown";
            sqlite3_free(err);
            throw std::runtime_error(std::string("web service: ") + why);
        }
    }
};

// Owns one prepared statement and finalizes it on destruction, which must come before the Db
// closes. Parameters count from 1 and columns from 0. Bind returns the statement, so a temporary
// can be bound and run in one expression.
class Stmt {
public:
    Stmt(Db& db, const char* sql) : m_db(db.handle) {
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("web service: ") + sqlite3_errmsg(m_db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int i, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string, such as a fresh
        // hash, may be bound.
        sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Bind(int i, int64_t v) {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    // True while there is a row to read, false at the end. Any other result throws, a busy
    // database included.
    bool Step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("web service: ") + sqlite3_errmsg(m_db));
    }
    void Run() {
        while (Step()) {
        }
    }
    std::string Text(int col) const {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its length. A NULL column gives an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
    }
    int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A write transaction that is rolled back unless Commit succeeded, so an early return or an
// exception in an endpoint leaves the database as it was. The callers hold dbMutex, since one
// connection cannot nest BEGIN.
struct Tx {
    Db& db;
    bool done = false;
    // IMMEDIATE takes the write lock at the start, so no other connection can write between an
    // endpoint's lookup and its update.
    explicit Tx(Db& d) : db(d) { db.Exec("BEGIN IMMEDIATE"); }
    ~Tx() {
        // Calls SQLite directly because Exec throws, which a destructor must not do.
        if (!done) sqlite3_exec(db.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        db.Exec("COMMIT");
        // Set after COMMIT went through; if it throws, the destructor still rolls back.
        done = true;
    }
};

struct OldAccount {
    std::string nickname;
    int64_t pointamt = 0;
    std::string photourl;
    int64_t score = 0;
    int32_t rank = 0;
};

std::map<std::string, OldAccount> LoadOldAccounts(const std::filesystem::path& file) {
    std::map<std::string, OldAccount> out;
    std::ifstream in(file, std::ios::binary);
    if (!in) return out;  // no table: every conversion is unknown
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, broken JSON gives a discarded value. That is no object, so the
    // check below reports it with the file's name.
    json j = json::parse(text.str(), nullptr, false);
    if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_array())
        throw std::runtime_error("web service: malformed " + file.string());
    for (const json& a : j["accounts"]) {
        if (!a.is_object() || !a.contains("oldUserId") || !a["oldUserId"].is_string())
            throw std::runtime_error("web service: an account without oldUserId in " + file.string());
        OldAccount acc;
        // A missing field takes its default, while one of an unconvertible type makes value()
        // throw and so stops the service from being constructed.
        acc.nickname = a.value("nickname", std::string());
        acc.pointamt = a.value("pointamt", int64_t{0});
        acc.photourl = a.value("photourl", std::string());
        acc.score = a.value("score", int64_t{0});
        acc.rank = a.value("rank", int32_t{0});
        // If an oldUserId appears twice, the later entry wins.
        out[a["oldUserId"].get<std::string>()] = std::move(acc);
    }
    return out;
}

// The numbered values of a checked form.
struct Form {
    // In order a0, a1 and so on, already decoded from Base64.
    std::vector<std::string> values;
    // The fields by name exactly as sent, the numbered ones included; Auth looks for "k" here and
    // decodes it itself.
    std::unordered_map<std::string, std::string> extra;
};

// A form carries its count in "n", the Base64 values in "a0" onward, and in "m" the MD5 of those
// values joined by ";". One wrong part makes the whole form none, and Route answers that with a
// single error code.
std::optional<Form> ReadForm(const std::vector<FormField>& fields, size_t expected) {
    std::unordered_map<std::string, std::string> byName;
    for (const FormField& f : fields)
        if (!byName.emplace(f.name, f.value).second) return std::nullopt;  // a field twice
    auto n = byName.find("n");
    auto m = byName.find("m");
    if (n == byName.end() || m == byName.end()) return std::nullopt;
    if (n->second.empty() || n->second.size() > 2 ||
        !std::all_of(n->second.begin(), n->second.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Cannot throw, since the text is known to be one or two digits. "03" counts as 3.
    const size_t count = std::stoul(n->second);
    if (count != expected || count > kMaxValues) return std::nullopt;
    size_t numbered = 0;
    for (const auto& [name, value] : byName)
        if (name.size() > 1 && name[0] == 'a' &&
            std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            ++numbered;
    // Catches surplus numbered fields: with n = 3, an extra "a7" or "a01" makes four. The loop
    // below then finds the missing ones.
    if (numbered != count) return std::nullopt;
    Form form;
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        std::string name(1, 'a');
        name.append(std::to_string(i));
        auto it = byName.find(name);
        if (it == byName.end()) return std::nullopt;
        if (i > 0) joined.push_back(';');
        // The digest covers the encoded text, not the decoded values. Base64 has no ";", so the
        // separators stay unambiguous.
        joined += it->second;
        auto decoded = detail::Base64Decode(it->second);
        if (!decoded) return std::nullopt;
        form.values.push_back(std::move(*decoded));
    }
    // Md5Hex writes lower case, so an upper-case digest does not match.
    if (detail::Md5Hex(joined) != m->second) return std::nullopt;
    for (auto& [name, value] : byName) form.extra.emplace(name, value);
    return form;
}

json RankRow(const std::string& uid, const std::string& nick, int64_t score, int64_t rank) {
    return json{{"u", uid}, {"n", nick}, {"s", score}, {"r", rank}};
}

}  // namespace

// Held by a shared pointer, so a call running through AsHandler keeps it alive even if the
// WebService is destroyed meanwhile.
struct WebService::Impl {
    WebServiceOptions options;
    std::map<std::string, OldAccount> oldAccounts;

    mutable std::mutex mutex;  // faults, holds, counters
    // The _any variant is needed because its waits accept a stop token and wake when a stop is
    // requested.
    std::condition_variable_any wake;
    std::vector<WebFault> faults;
    bool stopped = false;
    // Counts the ReleaseHeld calls. A held call remembers the number it saw and waits for a
    // change, so a release does not affect calls that arrive later.
    uint64_t releases = 0;
    // Points to contexts owned by the callers. An entry has to be gone before its Handle returns.
    std::list<const CallContext*> holding;  // cleared by ReleaseHeld
    std::map<std::string, int> calls;
    int allCalls = 0;

    // The endpoints share one connection, so a second BEGIN during a transaction would fail
    // without this lock.
    std::mutex dbMutex;
    std::unique_ptr<Db> db;

    int64_t Now() const {
        // This clock dates rows and picks the day and week of a score. Waits do not use it; they
        // run on the steady clock.
        if (options.clockMs) return options.clockMs();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // Waits until pred holds, the service stops, the caller gives up or `until` passes; true when pred
    // held. `lock` holds `mutex`.
    template <class Pred>
    bool WaitFor(std::unique_lock<std::mutex>& lock, const CallContext& ctx,
                 std::chrono::steady_clock::time_point until, Pred pred) {
        // The caller's clock is read with `mutex` held, here and in HeldNow, so it must not call
        // service methods that take that mutex.
        auto done = [&] { return pred() || stopped || (ctx.expired && ctx.expired()); };
        // The caller's deadline shortens the wait if it comes before `until`.
        const auto end = std::min(until, ctx.deadline);
        std::stop_token token = ctx.stop;
        if (ctx.expired) {
            // A caller's own clock wakes no one: look at it every millisecond.
            while (!done() && !token.stop_requested() && std::chrono::steady_clock::now() < end)
                wake.wait_for(lock, token, std::chrono::milliseconds(1), done);
        } else if (end == std::chrono::steady_clock::time_point::max()) {
            wake.wait(lock, token, done);
        } else {
            wake.wait_until(lock, token, end, done);
        }
        // Checked afresh, as the wait may have ended for several reasons at once: a release that
        // coincides with a stop or a time-out counts as not held.
        return pred() && !stopped && !token.stop_requested() && !ctx.Expired();
    }

    // Calls waiting at a Hold fault whose callers still wait for them.
    int HeldNow() const {
        // A caller that has timed out may still be in the list until its thread wakes, so it is
        // filtered out here. The mutex must be held.
        return static_cast<int>(std::count_if(holding.begin(), holding.end(),
                                              [](const CallContext* c) { return !c->Expired(); }));
    }

    ServiceReply Handle(const ServiceCall& call, const CallContext& ctx);
    ServiceReply Route(const ServiceCall& call);
    ServiceReply Auth(const Form& form);
    ServiceReply Convert(const Form& form);
    ServiceReply GetRank(const Form& form);
    ServiceReply Delete(const Form& form);
    ServiceReply GameConfig(const std::string& code);
};

ServiceReply WebService::Impl::Handle(const ServiceCall& call, const CallContext& ctx) {
    std::optional<WebFault> fault;
    {
        std::unique_lock lock(mutex);
        // Calls refused after Stop are not counted.
        if (stopped) return ServiceReply{0, {}, true};
        ++allCalls;
        ++calls[call.path];
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            // The first fault that fits is used, in the order of injection; an empty path fits
            // every call.
            if (!it->path.empty() && it->path != call.path) continue;
            fault = *it;
            // The fault was copied first because this may erase it. With times = 2 it serves two
            // calls and goes; a count of zero or less stays until ClearFaults.
            if (it->times > 0 && --it->times == 0) faults.erase(it);
            break;
        }
        if (fault && fault->kind == WebFaultKind::Delay) {
            const auto until = std::chrono::steady_clock::now() + fault->delay;
            // The mutex is released while waiting, so other calls go on. The condition is
            // constantly false, so the wait ends by time, stop or the caller giving up.
            WaitFor(lock, ctx, until, [] { return false; });
            // Still being before `until` means the caller's time ran out first. A delay served in
            // full goes on to Route for a normal answer.
            if (stopped || ctx.stop.stop_requested() || std::chrono::steady_clock::now() < until)
                return ServiceReply{0, {}, true};
        } else if (fault && fault->kind == WebFaultKind::Hold) {
            // Read under the same lock as the wait begins, so a release cannot slip in between
            // unnoticed.
            const uint64_t seen = releases;
            auto entry = holding.insert(holding.end(), &ctx);
            const bool released = WaitFor(lock, ctx, std::chrono::steady_clock::time_point::max(),
                                          [&] { return releases != seen; });
            // ReleaseHeld forgets the calls it released at once; the others leave the list here.
            if (releases == seen) holding.erase(entry);
            if (!released) return ServiceReply{0, {}, true};
        }
    }
    // The mutex is free from here on.
    if (fault) {
        switch (fault->kind) {
            case WebFaultKind::Refuse:
                return ServiceReply{0, {}, true};
            case WebFaultKind::NotJson:
                return ServiceReply{200, "<html><body>Service Unavailable</body></html>", false};
            case WebFaultKind::ErrorCode:
                return ErrorReply(fault->errorCode);
            case WebFaultKind::Delay:
            case WebFaultKind::Hold:
                break;
        }
    }
    return Route(call);
}

ServiceReply WebService::Impl::Route(const ServiceCall& call) {
    struct Endpoint {
        const char* path;
        // How many numbered values the form must carry, which lets the endpoints index form.values
        // without checking its size.
        size_t values;
        ServiceReply (Impl::*run)(const Form&);
    };
    static const Endpoint kEndpoints[] = {
        {"token/auth.php", 3, &Impl::Auth},
        {"token/convert.php", 4, &Impl::Convert},
        {"ranking/getrank.php", 6, &Impl::GetRank},
        {"ranking/delete.php", 3, &Impl::Delete},
    };
    for (const Endpoint& e : kEndpoints) {
        if (call.path != e.path) continue;
        // The method is tested before the form, so a GET to a known path gets 405 whatever it
        // carries.
        if (call.method != Method::Post) return ServiceReply{405, "method not allowed", false};
        auto form = ReadForm(call.form, e.values);
        if (!form) return ErrorReply(WebService::kBadForm);
        return (this->*e.run)(*form);
    }
    static constexpr std::string_view kConfigPrefix = "gameconfigs/";
    static constexpr std::string_view kConfigSuffix = ".txt";
    if (call.path.starts_with(kConfigPrefix) && call.path.ends_with(kConfigSuffix) &&
        call.path.size() > kConfigPrefix.size() + kConfigSuffix.size()) {
        // "gameconfigs/ab1.txt" has 19 characters; less 12 for the prefix and 4 for the suffix, 3
        // remain: "ab1". The size test above rules out an empty code.
        const std::string code = call.path.substr(
            kConfigPrefix.size(), call.path.size() - kConfigPrefix.size() - kConfigSuffix.size());
        if (!SafeName(code, 64)) return ServiceReply{404, "not found", false};
        if (call.method != Method::Get) return ServiceReply{405, "method not allowed", false};
        return GameConfig(code);
    }
    return ServiceReply{404, "not found", false};
}

ServiceReply WebService::Impl::GameConfig(const std::string& code) {
    // Read from disk on each call, so an edited file is served without a restart. Binary mode
    // keeps its line endings.
    std::ifstream in(options.assetsDir / "config" / "gameconfigs" / (code + ".txt"), std::ios::binary);
    if (!in) return ServiceReply{404, "not found", false};
    std::stringstream text;
    text << in.rdbuf();
    return ServiceReply{200, text.str(), false};
}

ServiceReply WebService::Impl::Auth(const Form& form) {
    const std::string& uid = form.values[1];
    const std::string& nickname = form.values[2];
    if (form.values[0] != "True" && form.values[0] != "False") return ErrorReply(WebService::kBadForm);
    if (!options.mintToken) return ErrorReply(WebService::kFailed);
    // Held to the end, across mintToken as well, so that callback must not call back into an
    // endpoint that uses the database.
    std::lock_guard lock(dbMutex);
    Tx tx(*db);
    Stmt find(*db, "SELECT credential_hash FROM guests WHERE uid = ?1");
    find.Bind(1, uid);
    json reply{{"errorCode", 0}};
    if (find.Step()) {
        const std::string stored = find.Text(0);
        auto k = form.extra.find("k");
        // A uid that already has a row must prove itself with "k"; without it the call is refused
        // and the nickname stays.
        if (k == form.extra.end()) return ErrorReply(WebService::kRefused);
        auto credential = detail::Base64Decode(k->second);
        // The credential is itself Base64 text and "k" is that text encoded once more. One
        // decoding therefore gives the string whose hash was stored, not the random bytes behind
        // it.
        if (!credential || !detail::ConstantTimeEqual(detail::Sha256Hex(*credential), stored))
            return ErrorReply(WebService::kRefused);
        auto token = options.mintToken(uid);
        if (!token) return ErrorReply(WebService::kFailed);
        Stmt(*db, "UPDATE guests SET nickname = ?2 WHERE uid = ?1").Bind(1, uid).Bind(2, nickname).Run();
        reply["token"] = *token;
    } else {
        // The token is minted before the row is written, so a failure leaves no guest whose
        // credential was never handed out.
        auto token = options.mintToken(uid);
        if (!token) return ErrorReply(WebService::kFailed);
        // 24 bytes fill eight whole groups, giving 32 characters without padding.
        const std::string credential = detail::Base64Encode(detail::RandomBytes(24));
        Stmt(*db, "INSERT INTO guests (uid, credential_hash, nickname, created_ms) VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, uid)
            .Bind(2, detail::Sha256Hex(credential))
            .Bind(3, nickname)
            .Bind(4, Now())
            .Run();
        reply["token"] = *token;
        reply["credential"] = credential;
    }
    tx.Commit();
    return JsonReply(reply);
}

ServiceReply WebService::Impl::Convert(const Form& form) {
    const std::string& newUserId = form.values[0];
    const std::string& openid = form.values[1];
    const std::string& oldUserId = form.values[2];
    const std::string& isCommit = form.values[3];
    if (newUserId.empty() || (isCommit != "1" && isCommit != "0")) return ErrorReply(WebService::kBadForm);
    // Read without a lock, because the table does not change after the constructor.
    auto it = oldAccounts.find(oldUserId);
    if (it == oldAccounts.end()) return ErrorReply(WebService::kUnknown);
    std::lock_guard lock(dbMutex);
    Tx tx(*db);
    Stmt find(*db, "SELECT 1 FROM converted WHERE old_uid = ?1");
    find.Bind(1, oldUserId);
    // An account that was already converted gets the same answer as one that does not exist.
    if (find.Step()) return ErrorReply(WebService::kUnknown);
    // "0" is a preview: it returns the account's data, can be repeated and records nothing. "1"
    // records the conversion, after which both forms are answered as unknown.
    if (isCommit == "1") {
        Stmt(*db, "INSERT INTO converted (old_uid, new_uid, openid, at_ms) VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, oldUserId)
            .Bind(2, newUserId)
            .Bind(3, openid)
            .Bind(4, Now())
            .Run();
    }
    tx.Commit();
    const OldAccount& a = it->second;
    return JsonReply(json{{"errorCode", 0},
                          {"nickname", a.nickname},
                          {"pointamt", a.pointamt},
                          {"photourl", a.photourl},
                          {"score", a.score},
                          {"rank", a.rank}});
}

ServiceReply WebService::Impl::GetRank(const Form& form) {
    const std::string& userId = form.values[0];
    if (userId.empty()) return ErrorReply(WebService::kBadForm);
    if (form.values[1] != CheckValue(userId)) return ErrorReply(WebService::kBadCheck);
    const std::string& nick = form.values[2];
    std::optional<int64_t> submitted[3] = {ParseInt64(form.values[3]), ParseInt64(form.values[4]),
                                           ParseInt64(form.values[5])};
    for (const auto& s : submitted)
        if (!s) return ErrorReply(WebService::kBadForm);
    const int64_t now = Now();
    // The index, 0 for all time, 1 for the day and 2 for the week, is also the period stored in
    // the table. The time is read once so that day and week belong to the same moment.
    const int64_t starts[3] = {0, DayStart(now), WeekStart(now)};
    static const char* const kNames[3] = {"all", "day", "week"};

    std::lock_guard lock(dbMutex);
    Tx tx(*db);
    int64_t kept[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        Stmt find(*db, "SELECT start_ms, score FROM scores WHERE uid = ?1 AND period = ?2");
        find.Bind(1, userId).Bind(2, int64_t{p});
        int64_t best = *submitted[p];
        // A stored score counts only if it belongs to the current period. With 500 stored today, a
        // submitted 300 leaves 500; with 500 from yesterday, the day's score becomes 300.
        if (find.Step() && find.Int(0) == starts[p]) best = std::max(best, find.Int(1));
        // Zero and negative scores are not stored, so the tables hold positive scores and a kept
        // value of 0 means unranked.
        if (best > 0) {
            Stmt(*db,
                 "INSERT INTO scores (uid, period, start_ms, nickname, score) VALUES (?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT (uid, period) DO UPDATE SET start_ms = ?3, nickname = ?4, score = ?5")
                .Bind(1, userId)
                .Bind(2, int64_t{p})
                .Bind(3, starts[p])
                .Bind(4, nick)
                .Bind(5, best)
                .Run();
            kept[p] = best;
        } else {
            // Removes what an earlier day or week may have left for this user.
            Stmt(*db, "DELETE FROM scores WHERE uid = ?1 AND period = ?2")
                .Bind(1, userId)
                .Bind(2, int64_t{p})
                .Run();
        }
    }
    // Stale rows of earlier days and weeks are never ranked; drop them as they age out.
    Stmt(*db,
         "DELETE FROM scores WHERE period > 0 AND ((period = 1 AND start_ms < ?1) OR (period = 2 AND "
         "start_ms < ?2))")
        .Bind(1, starts[1])
        .Bind(2, starts[2])
        .Run();

    json ranking = json::object();
    for (int p = 0; p < 3; ++p) {
        auto higher = [&](int64_t score) {
            Stmt count(*db, "SELECT COUNT(*) FROM scores WHERE period = ?1 AND start_ms = ?2 AND score > ?3");
            count.Bind(1, int64_t{p}).Bind(2, starts[p]).Bind(3, score);
            // A COUNT query gives exactly one row, so the result of Step needs no test.
            count.Step();
            return count.Int(0);
        };
        auto tied = [&](int64_t score) {
            Stmt count(*db, "SELECT COUNT(*) FROM scores WHERE period = ?1 AND start_ms = ?2 AND score = ?3");
            count.Bind(1, int64_t{p}).Bind(2, starts[p]).Bind(3, score);
            count.Step();
            return count.Int(0);
        };
        // The rows of a list, best first, ranked without a count per row: a list holds every row
        // between its first and its last score, except maybe some rows tied at its cut end (the bottom
        // of the top list, the top of the front list). So the rank of a group of equal scores is one
        // more than the rows above the first group plus the rows of the groups passed.
        auto rows = [&](Stmt& q, bool front) {
            std::vector<std::tuple<std::string, std::string, int64_t>> found;
            while (q.Step()) found.emplace_back(q.Text(0), q.Text(1), q.Int(2));
            // The front query reads upward from the caller's score to get the nearest rows.
            // Reversing puts the best first, with ties by ascending uid as in the top list.
            if (front) std::reverse(found.begin(), found.end());
            json list = json::array();
            if (found.empty()) return list;
            const int64_t first = std::get<2>(found[0]);
            // Nothing stands above the first row of the top list, while the front list may start
            // far down the ranking and has to count.
            int64_t above = front ? higher(first) : 0;
            size_t groupStart = 0;
            for (size_t i = 0; i < found.size(); ++i) {
                const int64_t score = std::get<2>(found[i]);
                if (i > 0 && score != std::get<2>(found[i - 1])) {
                    const bool firstGroup = std::get<2>(found[i - 1]) == first;
                    // In a top list of 90, 90, 80 the third row adds 2 - 0, giving the ranks 1, 1,
                    // 3. In a front list that shows one of three rows tied at 90 with five above
                    // them, that row has rank 6 and the next score 5 + 3 + 1 = 9.
                    above += front && firstGroup ? tied(first) : static_cast<int64_t>(i - groupStart);
                    groupStart = i;
                }
                list.push_back(RankRow(std::get<0>(found[i]), std::get<1>(found[i]), score, above + 1));
            }
            return list;
        };
        Stmt top(*db,
                 "SELECT uid, nickname, score FROM scores WHERE period = ?1 AND start_ms = ?2 "
                 "ORDER BY score DESC, uid ASC LIMIT ?3");
        top.Bind(1, int64_t{p}).Bind(2, starts[p]).Bind(3, int64_t{kListRows});
        Stmt front(
            *db,
            "SELECT uid, nickname, score FROM scores WHERE period = ?1 AND start_ms = ?2 AND score > ?3 "
            "ORDER BY score ASC, uid DESC LIMIT ?4");
        // For a caller without a score the bound is 0, so this gives the lowest-ranked rows of the
        // period.
        front.Bind(1, int64_t{p}).Bind(2, starts[p]).Bind(3, kept[p]).Bind(4, int64_t{kListRows});
        // Equal scores share a rank, one more than the number of higher scores.
        ranking[std::string("rank_") + kNames[p]] = kept[p] > 0 ? higher(kept[p]) + 1 : 0;
        ranking[std::string("rank_") + kNames[p] + "_top"] = rows(top, false);
        ranking[std::string("rank_") + kNames[p] + "_front"] = rows(front, true);
    }
    // Commits after the lists are read, so the ranks and rows come from one state that includes
    // the score just stored.
    tx.Commit();
    return JsonReply(json{{"errorCode", 0},
                          {"score", kept[0]},
                          {"score_day", kept[1]},
                          {"score_week", kept[2]},
                          {"ranking", ranking}});
}

ServiceReply WebService::Impl::Delete(const Form& form) {
    const std::string& userId = form.values[0];
    if (userId.empty() || !ParseInt64(form.values[2])) return ErrorReply(WebService::kBadForm);
    if (form.values[1] != CheckValue(userId)) return ErrorReply(WebService::kBadCheck);
    std::lock_guard lock(dbMutex);
    // A single statement is a transaction by itself, so no Tx is needed. A user without scores
    // gets the same success reply.
    Stmt(*db, "DELETE FROM scores WHERE uid = ?1").Bind(1, userId).Run();
    return ErrorReply(0);
}

WebService::WebService(WebServiceOptions options) : m_impl(std::make_shared<Impl>()) {
    m_impl->options = std::move(options);
    // SQLite creates the database file but not its folder.
    std::filesystem::create_directories(m_impl->options.dataDir);
    m_impl->oldAccounts = LoadOldAccounts(m_impl->options.assetsDir / "config" / "old_accounts.json");
    m_impl->db = std::make_unique<Db>(m_impl->options.dataDir / "web.sqlite3");
    // Existing tables are kept, so data survives a restart. The primary key of scores is what the
    // ON CONFLICT in GetRank relies on, and the index serves its counts and ordered lists.
    m_impl->db->Exec(
        "CREATE TABLE IF NOT EXISTS guests (uid TEXT PRIMARY KEY, credential_hash TEXT NOT NULL, "
        "nickname TEXT NOT NULL, created_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS converted (old_uid TEXT PRIMARY KEY, new_uid TEXT NOT NULL, "
        "openid TEXT NOT NULL, at_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS scores (uid TEXT NOT NULL, period INTEGER NOT NULL, "
        "start_ms INTEGER NOT NULL, nickname TEXT NOT NULL, score INTEGER NOT NULL, PRIMARY KEY (uid, "
        "period));"
        "CREATE INDEX IF NOT EXISTS scores_rank ON scores (period, start_ms, score);");
}

WebService::~WebService() {
    Stop();
}

ServiceReply WebService::Handle(const ServiceCall& call, const CallContext& context) {
    return m_impl->Handle(call, context);
}

Handler WebService::AsHandler() {
    // Weak, so a handler kept by a transport does not prolong the service's life; a call already
    // under way holds a full reference until it returns.
    std::weak_ptr<Impl> weak = m_impl;
    return [weak](const ServiceCall& call, const CallContext& context) {
        if (auto impl = weak.lock()) return impl->Handle(call, context);
        return ServiceReply{0, {}, true};
    };
}

void WebService::InjectFault(WebFault fault) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.push_back(std::move(fault));
}

void WebService::ClearFaults() {
    std::lock_guard lock(m_impl->mutex);
    // Calls already waiting work from their own copy of the fault, so they stay held until
    // ReleaseHeld, Stop or their own time-out.
    m_impl->faults.clear();
}

void WebService::ReleaseHeld() {
    {
        std::lock_guard lock(m_impl->mutex);
        ++m_impl->releases;
        // Cleared here and not by the waking threads, so HeldCount is 0 as soon as this returns.
        m_impl->holding.clear();
    }
    m_impl->wake.notify_all();
}

int WebService::HeldCount() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->HeldNow();
}

int WebService::Calls(const std::string& path) const {
    std::lock_guard lock(m_impl->mutex);
    // Calls answered with a fault or a 404 are counted too.
    if (path.empty()) return m_impl->allCalls;
    auto it = m_impl->calls.find(path);
    return it == m_impl->calls.end() ? 0 : it->second;
}

void WebService::Stop() {
    {
        std::lock_guard lock(m_impl->mutex);
        // Final: nothing sets it back. Waiting calls wake and refuse, while a call already in
        // Route runs to its end and is not waited for.
        m_impl->stopped = true;
    }
    m_impl->wake.notify_all();
}

int64_t WebService::NowMs() const {
    return m_impl->Now();
}

}  // namespace platform::web
