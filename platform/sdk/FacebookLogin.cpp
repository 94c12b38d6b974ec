/*
 * Plays the Facebook SDK from scripted answers and a scripted person instead of a network. Each
 * asynchronous call copies the answer set for it under m_mutex, then Dispatch drops, holds or
 * posts a job to the worker, and the job works out the result and calls back with the mutex
 * released. The calls build on each other: a login is refused until Init has succeeded, and a
 * Graph query needs the token that a login stored. LogOut removes that token and raises an epoch,
 * which turns logins still under way into cancelled ones.
 */
#include "platform/sdk/FacebookLogin.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "platform/sdk/SdkWorker.h"

namespace platform::sdk {

namespace {

bool Has(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Splits at top-level commas (a field's modifiers may carry parentheses). None when more than
// maxParts parts or the parentheses do not match.
std::optional<std::vector<std::string>> SplitFields(std::string_view text, size_t maxParts) {
    // Trace of "id,picture.width(200)": the comma at index 2 closes "id", and the end of the text
    // closes the rest. Empty parts are skipped, so ",,id" gives just "id" and an empty text gives
    // an empty list, which is not a failure.
    std::vector<std::string> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end counts as one more comma, so the last part needs no code of its own.
        char c = i < text.size() ? text[i] : ',';
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0) return std::nullopt;
        if (c == ',' && depth == 0) {
            if (i > start) parts.emplace_back(text.substr(start, i - start));
            // Checked as parts are added, so a long list is given up early; exactly maxParts is
            // still accepted.
            if (parts.size() > maxParts) return std::nullopt;
            start = i + 1;
        }
    }
    // An opening parenthesis left unclosed also hides the final comma, so the last part would be
    // missing without this refusal.
    if (depth != 0) return std::nullopt;
    return parts;
}

// ".width(200).height(200)" -> the sizes; false when a modifier is unknown or out of range.
bool ReadPictureModifiers(std::string_view mods, int& width, int& height) {
    while (!mods.empty()) {
        if (mods.front() != '.') return false;
        // Each pass takes one ".key(number)". For ".width(200).height(100)" the dot goes, open is
        // 5 and close is 9, and cutting 10 characters leaves ".height(100)".
        mods.remove_prefix(1);
        size_t open = mods.find('(');
        size_t close = mods.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
        std::string_view key = mods.substr(0, open);
        std::string_view num = mods.substr(open + 1, close - open - 1);
        int value = 0;
        auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), value);
        // The number must fill the parentheses, so "200px", an empty pair and a value too big for
        // int all fail. A size set by an earlier modifier stays written on failure, so the caller
        // must drop both.
        if (ec != std::errc() || end != num.data() + num.size() || value < 1 || value > 2048) return false;
        if (key == "width") {
            width = value;
        } else if (key == "height") {
            height = value;
        } else {
            return false;
        }
        mods.remove_prefix(close + 1);
    }
    return true;
}

}  // namespace

FacebookLogin::FacebookLogin(TokenMinter minter)
    : m_minter(std::move(minter)), m_worker(std::make_unique<detail::SdkWorker>()) {}

FacebookLogin::~FacebookLogin() {
    // Jobs capture this, so the worker goes first, while the mutex and the state those jobs use
    // still exist.
    m_worker.reset();
}

void FacebookLogin::Dispatch(Answer answer, std::function<void()> job) {
    // Decides only whether and when the job runs. Accept, Cancel and Fail are all posted, and the
    // job itself tells them apart; with Never the callback is not called at all.
    switch (answer) {
        case Answer::Never:
            return;
        case Answer::Late:
            m_worker->Hold(std::move(job));
            return;
        default:
            m_worker->Post(std::move(job));
            return;
    }
}

void FacebookLogin::Init(InitDone onInitComplete, HideHandler onHide) {
    Answer answer;
    {
        std::lock_guard lock(m_mutex);
        // Stored at once, whatever the answer, so a login finds the handler even if Init never
        // completes.
        m_hideHandler = std::move(onHide);
        answer = m_initAnswer;
    }
    Dispatch(answer, [this, answer, done = std::move(onInitComplete)] {
        {
            std::lock_guard lock(m_mutex);
            // Cancel and Fail still call done but leave the flag unset, so a caller learns the
            // outcome from IsInitialized. The flag is set before done runs, and the lock is
            // released, so done can start a login directly.
            if (answer == Answer::Accept || answer == Answer::Late) m_initialized = true;
        }
        if (done) done();
    });
}

bool FacebookLogin::IsInitialized() const {
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

void FacebookLogin::SetAutoLogAppEventsEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_autoLogAppEvents = enabled;
}

bool FacebookLogin::AutoLogAppEventsEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_autoLogAppEvents;
}

void FacebookLogin::SetAdvertiserIdCollectionEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_advertiserIdCollection = enabled;
}

bool FacebookLogin::AdvertiserIdCollectionEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_advertiserIdCollection;
}

void FacebookLogin::ActivateApp() {
    std::lock_guard lock(m_mutex);
    // Only counts; ActivationCount reads the number back.
    ++m_activations;
}

void FacebookLogin::LogInWithReadPermissions(std::vector<std::string> permissions, LoginDone done) {
    Answer answer;
    HideHandler hide;
    uint64_t epoch;
    bool initialized;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before any check, so LastPermissions also shows a request that is then refused.
        m_lastPermissions = permissions;
        answer = m_loginAnswer;
        hide = m_hideHandler;
        // Remembered from the moment of the call; AnswerLogin compares it to notice a LogOut in
        // between.
        epoch = m_logoutEpoch;
        initialized = m_initialized;
    }
    // Comes before the scripted answer, so even a login set to Never gets this error. It is posted
    // rather than called here, so done arrives the same way as any other result.
    if (!initialized) {
        m_worker->Post([done = std::move(done)] {
            LoginResult r;
            r.error = "The SDK has not been initialised: call Init first";
            if (done) done(r);
        });
        return;
    }
    // The login screen covers the game until the person leaves it.
    if (hide) m_worker->Post([hide] { hide(false); });
    // The game is uncovered with hide(true) before done hears the result. With Never this job is
    // dropped, so the screen opened by hide(false) stays up.
    Dispatch(answer,
             [this, answer, permissions = std::move(permissions), epoch, hide, done = std::move(done)] {
                 LoginResult r = AnswerLogin(answer, permissions, epoch);
                 if (hide) hide(true);
                 if (done) done(r);
             });
}

LoginResult FacebookLogin::AnswerLogin(Answer answer, const std::vector<std::string>& permissions,
                                       uint64_t epoch) {
    LoginResult r;
    FacebookPerson person;
    {
        std::lock_guard lock(m_mutex);
        // With epoch 3 at the call and one LogOut since, m_logoutEpoch is 4 and the login ends as
        // cancelled, before the minter is asked.
        if (epoch != m_logoutEpoch) {
            r.cancelled = true;
            return r;
        }
        // Read when the answer is worked out, not when the login was asked for, so a held login
        // uses the person set last.
        person = m_person;
    }
    // Late passes this and the next test and goes on like Accept; it differs only in when it runs.
    if (answer == Answer::Cancel) {
        r.cancelled = true;
        return r;
    }
    if (answer == Answer::Fail) {
        r.error = "Login failed: the network could not be reached";
        return r;
    }
    platform::Table profile;
    profile.Set("id", person.id);
    if (!person.name.empty()) profile.Set("name", person.name);
    // The address goes into the profile only if this login asked for the email permission.
    if (!person.email.empty() && Has(permissions, "email")) profile.Set("email", person.email);
    if (!person.pictureUrl.empty()) {
        // Nested as picture.data.url, the shape in which AnswerGraph gives the picture too.
        profile.Set("picture", platform::Value(platform::Table{
                                   {"data", platform::Value(platform::Table{{"url", person.pictureUrl}})}}));
    }
    // Called with the mutex free, so a LogOut can come in while the token is made. A missing
    // minter and one that gives no token end in the same error.
    std::optional<std::string> token =
        m_minter ? m_minter(kFacebookProvider, person.id, profile) : std::nullopt;
    if (!token) {
        r.error = "Login failed: no access token could be issued";
        return r;
    }
    // The epoch is compared and the token stored under one lock. A LogOut therefore falls either
    // before, and cancels the login, or after, and removes the token.
    std::lock_guard lock(m_mutex);
    if (epoch != m_logoutEpoch) {
        r.cancelled = true;
        return r;
    }
    m_token = AccessToken{*token, person.id, permissions};
    r.accessToken = m_token;
    return r;
}

bool FacebookLogin::IsLoggedIn() const {
    std::lock_guard lock(m_mutex);
    return m_token.has_value();
}

std::optional<AccessToken> FacebookLogin::CurrentAccessToken() const {
    // Hands out a copy, which a later LogOut does not change.
    std::lock_guard lock(m_mutex);
    return m_token;
}

void FacebookLogin::API(std::string query, HttpMethod method, GraphDone done, platform::Table formData) {
    (void)formData;  // a GET sends no form
    Answer answer;
    {
        std::lock_guard lock(m_mutex);
        // A query over the limit is recorded as empty but still passed on, so that AnswerGraph can
        // reply with the matching error.
        m_lastQuery = query.size() <= kMaxQueryBytes ? query : std::string();
        answer = m_graphAnswer;
    }
    // Init is not checked here: without it no login stores a token, and AnswerGraph refuses a
    // request that has none.
    Dispatch(answer, [this, answer, query = std::move(query), method, done = std::move(done)] {
        GraphResult r = AnswerGraph(answer, query, method);
        if (done) done(r);
    });
}

GraphResult FacebookLogin::AnswerGraph(Answer answer, const std::string& query, HttpMethod method) {
    GraphResult r;
    if (answer == Answer::Cancel) {
        r.error = "The request was cancelled";
        return r;
    }
    if (answer == Answer::Fail) {
        r.error = "(#2) Service temporarily unavailable";
        return r;
    }
    std::optional<AccessToken> token;
    FacebookPerson person;
    {
        std::lock_guard lock(m_mutex);
        // Token and person are read together when the job runs, so a LogOut after the request but
        // before the answer gives the missing-token error.
        token = m_token;
        person = m_person;
    }
    if (!token) {
        r.error = "(#104) An access token is required to request this resource";
        return r;
    }
    if (query.size() > kMaxQueryBytes) {
        r.error = "(#100) The query is too long";
        return r;
    }
    std::string_view q(query);
    // For "/me?fields=id,email" mark is 3, the path "/me" and params "fields=id,email". Without a
    // "?" the explicit empty view is needed, as npos + 1 wraps to 0 and would take the whole query
    // as parameters.
    size_t mark = q.find('?');
    std::string_view path = q.substr(0, mark);
    std::string_view params = mark == std::string_view::npos ? std::string_view() : q.substr(mark + 1);
    if (path != "/me" && path != "me") {
        r.error = "(#803) Some of the aliases you requested do not exist";
        return r;
    }
    if (method != HttpMethod::GET) {
        r.error = "(#100) This resource is read only";
        return r;
    }
    // Used when the query names no fields. If "fields=" appears more than once the last one
    // counts, and other parameters are ignored.
    std::string_view fields = "id,name";
    while (!params.empty()) {
        size_t amp = params.find('&');
        std::string_view param = params.substr(0, amp);
        if (param.rfind("fields=", 0) == 0) fields = param.substr(7);
        // Needs the same npos test: without it the last parameter would be read again and again.
        params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    }
    auto parts = SplitFields(fields, kMaxFields);
    if (!parts) {
        r.error = "(#100) The fields cannot be read";
        return r;
    }
    // Made an object from the start, so that a request yielding no fields prints {} and not null.
    nlohmann::json reply = nlohmann::json::object();
    for (const std::string& field : *parts) {
        std::string_view f(field);
        size_t dot = f.find('.');
        std::string_view name = f.substr(0, dot);
        // Keeps the leading dot, which ReadPictureModifiers expects: "picture.width(200)" splits
        // into "picture" and ".width(200)".
        std::string_view mods = dot == std::string_view::npos ? std::string_view() : f.substr(dot);
        if (name != "picture" && !mods.empty()) {
            r.error = "(#100) Unknown modifier of the field " + std::string(name);
            return r;
        }
        if (name == "id") {
            reply["id"] = person.id;
        } else if (name == "name") {
            // A detail the person lacks is left out of the reply, not sent as an empty string or
            // an error.
            if (!person.name.empty()) reply["name"] = person.name;
        } else if (name == "email") {
            // Checks the permissions stored with the token at login, so asking for the email takes
            // a login that requested it.
            if (!person.email.empty() && Has(token->permissions, "email")) reply["email"] = person.email;
        } else if (name == "gender") {
            if (!person.gender.empty()) reply["gender"] = person.gender;
        } else if (name == "picture") {
            // Each side has its own default: "picture.width(200)" alone is answered as 200 by 50.
            // The sizes are only echoed; the address stays the same.
            int width = 50;
            int height = 50;
            if (!ReadPictureModifiers(mods, width, height)) {
                r.error = "(#100) Unknown modifier of the field picture";
                return r;
            }
            // A person without a picture is scripted as a reply without one.
            if (!person.pictureUrl.empty()) {
                reply["picture"] = {{"data",
                                     {{"width", width},
                                      {"height", height},
                                      {"is_silhouette", false},
                                      {"url", person.pictureUrl}}}};
            }
        } else {
            // One unknown field fails the whole request. The fields gathered so far are lost, as
            // rawResult is filled only at the end.
            r.error = "(#100) Tried accessing nonexisting field (" + std::string(name) + ")";
            return r;
        }
    }
    // The keys come out in alphabetical order, not in the order asked for: "name,id" prints id
    // first.
    r.rawResult = reply.dump();
    return r;
}

void FacebookLogin::LogOut() {
    std::lock_guard lock(m_mutex);
    m_token.reset();
    // Raised even when nobody is logged in, since a login may still be waiting for its answer.
    ++m_logoutEpoch;
}

void FacebookLogin::SetPerson(FacebookPerson person) {
    std::lock_guard lock(m_mutex);
    // Logins and queries not yet answered will see the new person, while a token already stored
    // keeps the old id.
    m_person = std::move(person);
}

void FacebookLogin::SetInitAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_initAnswer = answer;
}

void FacebookLogin::SetLoginAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    // Applies to later calls only; a login already made carries the answer it copied, as Init and
    // API calls do.
    m_loginAnswer = answer;
}

void FacebookLogin::SetGraphAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_graphAnswer = answer;
}

void FacebookLogin::ReleaseHeld() {
    m_worker->ReleaseHeld();
}

int FacebookLogin::HeldCount() const {
    // Counts what the worker holds; calls answered with Never were dropped and are not among them.
    return m_worker->HeldCount();
}

void FacebookLogin::Flush() {
    m_worker->Flush();
}

int FacebookLogin::ActivationCount() const {
    std::lock_guard lock(m_mutex);
    return m_activations;
}

std::vector<std::string> FacebookLogin::LastPermissions() const {
    std::lock_guard lock(m_mutex);
    return m_lastPermissions;
}

std::string FacebookLogin::LastGraphQuery() const {
    std::lock_guard lock(m_mutex);
    // Empty both before the first query and after one that was too long.
    return m_lastQuery;
}

}  // namespace platform::sdk
