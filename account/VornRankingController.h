#pragma once
// The client of the maker's web service: sign-in tokens for guests, the conversion of an account of
// the previous app version, the submission of the user's scores with the query of the rankings, the
// removal of a deleted account's data, and the game configuration. A scene-resident singleton.
//
// Every post goes through one form builder: the same leading fields (system-language zone, language
// and region, game code and id, platform, app version), the number of values, the MD5 of their Base64
// texts and the values "a0", "a1", ... in Base64. Requests go through the current Player's
// VORN_WebConnection; each ends at the web layer's time-out at the latest, and its completion is
// handed to the main thread through Loom before any callback runs.
//
// The operations whose names end in WithRetry may be called from any thread: they queue their start
// on the main thread, where a timed routine makes up to three attempts with a short, growing pause
// between them. Each routine also gives up on an attempt whose completion does not come within the
// client's time-out and a margin (on the Player's realtime clock), so it can never wait for ever.
// Only a token request is tried again after the service refused it; conversions and rank queries end
// with the first answer. Every outcome reaches the caller's callback exactly once, unless the
// controller is destroyed first (its routines end with it).
//
// Guests: the service answers a guest's first token request with a credential, which is kept in the
// Player's protected storage under the uid and sent (Base64, in the form field "k", outside the
// numbered values) with every later token request for that uid. It is never logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/VORN_ActionHelper.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"
#include "platform/web/WebClient.h"

class Ranking100;

class VornRankingController : public platform::Component {
public:
    // This game's number at the service.
    static constexpr int SERVICE_GAME_ID = 8;
    static constexpr int MAX_ATTEMPTS = 3;

    static constexpr const char* PATH_TOKEN = "token/auth.php";
    static constexpr const char* PATH_CONVERT = "token/convert.php";
    static constexpr const char* PATH_RANK = "ranking/getrank.php";
    static constexpr const char* PATH_DELETE = "ranking/delete.php";
    static constexpr const char* PATH_GAME_CONFIGS = "gameconfigs/";

    // The form field and the answer member that carry a guest's credential.
    static constexpr const char* FIELD_CREDENTIAL = "k";
    static constexpr const char* MEMBER_CREDENTIAL = "credential";

    using BoolAction = VORN_ActionHelper::BoolAction;
    using BoolStringAction = VORN_ActionHelper::BoolStringAction;
    using ConvertAction = VORN_ActionHelper::ConvertAction;
    using RankingAction = VORN_ActionHelper::RankingAction;

    // The recorded controller of the current Player, else the first found in its scene.
    static VornRankingController* Instance();

    // ---- with retries (any thread) ----
    void GetAuthTokenWithRetry(bool isNewUser, std::string uid, std::string nickname,
                               BoolStringAction finishAction);
    // Sends nothing and reports failure when oldUserId is empty.
    void ConvertUserWithRetry(std::string newUserId, std::string openid, std::string oldUserId, bool isCommit,
                              ConvertAction finishAction);
    void GetRankWithRetry(std::string userId, std::string nickName, int64_t score, int64_t scoreDaily,
                          int64_t scoreWeekly, RankingAction finishAction);
    void GetGameConfigWithRetry(BoolStringAction finishAction);

    // ---- one attempt (main thread) ----
    void GetAuthToken(bool isNewUser, const std::string& uid, const std::string& nickname,
                      BoolStringAction finishAction);
    void ConvertUser(const std::string& newUserId, const std::string& openid, const std::string& oldUserId,
                     bool isCommit, ConvertAction finishAction);
    void GetRank(const std::string& userId, const std::string& nickName, int64_t score, int64_t scoreDaily,
                 int64_t scoreWeekly, RankingAction finishAction);
    void DeleteAccount(const std::string& userId, int64_t chipAmount, BoolAction finishAction);
    void GetGameConfig(BoolStringAction finishAction);

    // ---- transport (main thread) ----
    // One request to the base address followed by `path`; `callback` gets true and the body when the
    // service answered with a success status, else false and no text. `extraFields` go after the
    // numbered values and count neither in "n" nor in "m".
    void Post(const std::string& path, const std::vector<std::string>& encodedValues,
              BoolStringAction callback, std::vector<platform::web::FormField> extraFields = {});
    void Get(const std::string& path, BoolStringAction callback);

    // ---- the form (main thread) ----
    // The fields of a post of the encoded values, in order.
    static std::vector<platform::web::FormField> BuildForm(const std::vector<std::string>& encodedValues);
    // The lower-case hex MD5 of "8;" followed by the user id.
    static std::string UserCheckValue(std::string_view userId);
    // The "errorCode" member of a reply read as text ("0" for the number 0 and the text "0"); empty
    // when the body is not a JSON object or has no such member.
    static std::string ErrorCodeOf(std::string_view body);
    // The key of a guest's credential in the protected storage.
    static std::string CredentialKey(std::string_view uid);
    // "Android", "IPhone", "Desktop": the platform the Player runs on.
    static std::string PlatformName();

    void Awake() override;
    void OnDestroy() override;

private:
    struct RetryState;
    // One attempt: starts a one-attempt operation whose callback reports its success to `done`, which
    // answers whether the answer still counts; only then does a success reach the caller.
    using Attempt = std::function<void(const std::function<bool(bool isSuccess)>& done)>;
    platform::Routine RetryRoutine(Attempt attempt, VORN_ActionHelper::Action giveUp);
    void StartRetry(Attempt attempt, VORN_ActionHelper::Action giveUp);
    void Send(platform::web::Request request, const char* label, BoolStringAction callback);
    // How long a routine waits for an attempt's completion before it counts it as failed.
    float AttemptGuardSeconds() const;
};
