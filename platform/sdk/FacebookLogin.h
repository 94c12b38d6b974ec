#pragma once
// Stand-in of the social-network login SDK: initialisation with its completion and the handler told
// when the SDK's own screen hides and shows the game, app activation, login with read permissions,
// the current access token, a graph GET of the signed-in person's profile, and logout.
//
// Every completion (init, login, graph, hide/show) comes on the SDK's worker thread, with the Player
// that issued the request current; callers hand it to their main thread. The person at the provider
// and how each kind of request is answered are scripted (SetPerson, Set*Answer); the access token is
// minted by the injected TokenMinter, so the cloud backend accepts it as that person's credential and
// signs in as the account linked to them, from a profile with "id", "name", "email" and
// "picture" -> "data" -> "url".
//
// A login issued before a later LogOut ends as cancelled and changes nothing. Calls are safe from
// any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/sdk/SdkTypes.h"

namespace platform::sdk {

namespace detail {
class SdkWorker;
}

// The person signed in at the social network.
struct FacebookPerson {
    std::string id = "fb-1";
    std::string name;
    std::string email;
    std::string pictureUrl;  // empty: no picture
    std::string gender;
};

struct AccessToken {
    std::string tokenString;  // a secret: never log it
    std::string userId;
    std::vector<std::string> permissions;
};

struct LoginResult {
    bool cancelled = false;
    std::string error;                       // empty unless the login failed
    std::optional<AccessToken> accessToken;  // set when the person logged in
    bool Ok() const { return !cancelled && error.empty() && accessToken.has_value(); }
};

struct GraphResult {
    std::string error;      // empty unless the request failed
    std::string rawResult;  // the reply's JSON text when it did not
};

enum class HttpMethod { GET, POST, DELETE };

class FacebookLogin {
public:
    using InitDone = std::function<void()>;
    using HideHandler = std::function<void(bool isGameShown)>;
    using LoginDone = std::function<void(const LoginResult&)>;
    using GraphDone = std::function<void(const GraphResult&)>;

    // Longest graph query and most fields it may ask for; longer ones fail.
    static constexpr size_t kMaxQueryBytes = 2048;
    static constexpr size_t kMaxFields = 32;

    explicit FacebookLogin(TokenMinter minter);
    ~FacebookLogin();
    FacebookLogin(const FacebookLogin&) = delete;
    FacebookLogin& operator=(const FacebookLogin&) = delete;

    // ---- the SDK ----
    // Initialises the SDK, then calls onInitComplete; a Fail (or Cancel) answer completes with the SDK
    // still not initialised. onHide is kept for the SDK's own screens (the login's).
    void Init(InitDone onInitComplete, HideHandler onHide = {});
    bool IsInitialized() const;
    void SetAutoLogAppEventsEnabled(bool enabled);
    bool AutoLogAppEventsEnabled() const;
    void SetAdvertiserIdCollectionEnabled(bool enabled);
    bool AdvertiserIdCollectionEnabled() const;
    void ActivateApp();
    // Shows the SDK's login screen (the hide handler hears false, and true when it closes), then the
    // result. Fails when the SDK is not initialised.
    void LogInWithReadPermissions(std::vector<std::string> permissions, LoginDone done);
    bool IsLoggedIn() const;
    std::optional<AccessToken> CurrentAccessToken() const;
    // A graph request: "/me?fields=..." with GET, of the fields id, name, email (with the "email"
    // permission), gender and picture (with width(N) and height(N); left out when the person has none).
    // Fails without an access token.
    void API(std::string query, HttpMethod method, GraphDone done, platform::Table formData = {});
    void LogOut();

    // ---- scripting, for tests ----
    void SetPerson(FacebookPerson person);
    void SetInitAnswer(Answer answer);
    void SetLoginAnswer(Answer answer);
    void SetGraphAnswer(Answer answer);
    // Answers every Late request so far (as Accept).
    void ReleaseHeld();
    int HeldCount() const;
    // Waits until every completion issued before the call has run. Not from a completion.
    void Flush();
    int ActivationCount() const;
    std::vector<std::string> LastPermissions() const;
    std::string LastGraphQuery() const;

private:
    void Dispatch(Answer answer, std::function<void()> job);
    LoginResult AnswerLogin(Answer answer, const std::vector<std::string>& permissions, uint64_t epoch);
    GraphResult AnswerGraph(Answer answer, const std::string& query, HttpMethod method);

    TokenMinter m_minter;
    mutable std::mutex m_mutex;
    FacebookPerson m_person;
    Answer m_initAnswer = Answer::Accept;
    Answer m_loginAnswer = Answer::Accept;
    Answer m_graphAnswer = Answer::Accept;
    bool m_initialized = false;
    bool m_autoLogAppEvents = true;
    bool m_advertiserIdCollection = true;
    int m_activations = 0;
    uint64_t m_logoutEpoch = 0;
    HideHandler m_hideHandler;
    std::optional<AccessToken> m_token;
    std::vector<std::string> m_lastPermissions;
    std::string m_lastQuery;
    std::unique_ptr<detail::SdkWorker> m_worker;  // last: its jobs use the members above
};

}  // namespace platform::sdk
