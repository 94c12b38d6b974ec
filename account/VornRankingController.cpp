/*
 * Turns each web-service operation into a checked form post or a plain download and reads the
 * reply into typed callback values. Values are Base64-encoded, BuildForm counts and hashes them,
 * and Send passes the request to VORN_WebConnection, whose answer comes back on the main thread.
 * The one-attempt operations report a single result; the WithRetry ones wrap them in RetryRoutine,
 * which owns the pauses, the waiting limit and the final failure. Both sides of a retry share a
 * RetryState, whose ticket decides whether an answer still counts. The connection must be attached
 * first, or each attempt fails at once.
 */
#include "account/VornRankingController.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

#include "account/Ranking100.h"
#include "account/VORN_WebConnection.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/MainThreadCall.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/l10n/Localization.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SecureStorage.h"
#include "platform/runtime/SystemInfo.h"

namespace {

using nlohmann::json;
using H = VORN_ActionHelper;

// How much longer than the client's time-out a routine waits for an answer before it counts the
// attempt as failed; the transport itself ends every request at the time-out.
constexpr float kAttemptGuardMarginSeconds = 5.0f;
// The pause before the second attempt; it doubles before each further one.
constexpr float kFirstRetryPauseSeconds = 0.5f;

std::string Encode(std::string_view text) {
    return VORN_FormatHelper::ToBase64(text, false);
}

// Numbers are encoded as their decimal text, so 1500 is sent as the Base64 of "1500" and not of
// its bytes.
std::string Encode(int64_t value) {
    return Encode(std::to_string(value));
}

// A reply body as a JSON object; null when it is none.
json ParseReply(std::string_view body) {
    // Parsing does not throw on bad syntax. The null returned for anything but an object makes
    // TextOf give "" for every member, so such a reply is never accepted.
    json doc = json::parse(body, nullptr, false);
    return doc.is_object() ? doc : json();
}

// A member read as text: strings as they are, numbers in decimal, "" when missing or null.
std::string TextOf(const json& doc, const char* name) {
    if (!doc.is_object()) return {};
    const auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Tested before the signed case because is_number_integer is also true for unsigned values;
    // read as int64_t, one above 9223372036854775807 would come out negative.
    if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number_float()) return VORN_FormatHelper::FormatNumber(it->get<double>());
    if (it->is_boolean()) return it->get<bool>() ? "True" : "False";
    // Arrays and objects are returned as their JSON text.
    return it->dump();
}

int64_t LongOf(const json& doc, const char* name) {
    // Going through text lets the service send 1500 or "1500" with the same result.
    return VORN_FormatHelper::SafeParseLong(TextOf(doc, name), 0);
}

int32_t IntOf(const json& doc, const char* name) {
    return VORN_FormatHelper::SafeParseInt(TextOf(doc, name));
}

bool Accepted(const json& doc) {
    // The number 0 and the text "0" both pass. A missing errorCode reads as "" and counts as a
    // refusal, so an unreadable reply is refused as well.
    return TextOf(doc, "errorCode") == "0";
}

}  // namespace

// Shared by the routine and the done callbacks of its attempts. It is held by shared_ptr because a
// late answer may arrive after the routine has ended and must still find the state to be turned
// away.
struct VornRankingController::RetryState {
    bool finished = false;
    // True from the start of an attempt until its first answer or the end of the wait, whichever
    // comes first.
    bool requesting = false;
    int attempts = 0;
    uint64_t ticket = 0;  // the attempt whose answer counts
};

VornRankingController* VornRankingController::Instance() {
    return platform::CurrentInstance<VornRankingController>();
}

void VornRankingController::Awake() {
    player().Registry().SetInstance<VornRankingController>(this);
}

void VornRankingController::OnDestroy() {
    player().Registry().ClearInstance<VornRankingController>(this);
}

// ---- the form ----

std::string VornRankingController::UserCheckValue(std::string_view userId) {
    // The user id goes in as plain text, so user "42" gives the MD5 of "8;42"; the form's "m"
    // field, in contrast, hashes Base64 texts.
    return VORN_FormatHelper::GetMd5({std::to_string(SERVICE_GAME_ID), std::string(userId)});
}

std::string VornRankingController::CredentialKey(std::string_view uid) {
    // One entry for each uid, so several guests on one device keep separate credentials. Changing
    // the prefix would leave stored credentials unfound, and later token requests would go out
    // without them.
    return "web_credential_" + std::string(uid);
}

std::string VornRankingController::PlatformName() {
    switch (platform::Player::Require().System().Platform()) {
        case platform::RuntimePlatform::Android:
            return "Android";
        case platform::RuntimePlatform::IPhone:
            return "IPhone";
        case platform::RuntimePlatform::Desktop:
            return "Desktop";
    }
    return "Desktop";
}

std::vector<platform::web::FormField> VornRankingController::BuildForm(
    const std::vector<std::string>& encodedValues) {
    platform::Player& p = platform::Player::Require();
    const platform::Localization& l10n = ScriptLocalization::Package();
    std::string zone;
    // Only the two Chinese language types have a zone of their own; any other system language is
    // sent as "en". This is separate from the language and region fields, which come from the
    // localization package.
    switch (GameUtils::GetSystemLanguageType()) {
        case LANGUAGE_TYPE::ZH_TW:
            zone = "tw";
            break;
        case LANGUAGE_TYPE::ZH_CN:
            zone = "cn";
            break;
        default:
            zone = "en";
            break;
    }
    // "n" and "m" cover exactly the encoded values passed in, in their order. A token post has
    // three values, so n is 3 and the fields a0 to a2 follow. Reordering a caller's values changes
    // both the hash and the meaning of each numbered field.
    std::vector<platform::web::FormField> form{
        {"dg", zone},
        {"g", l10n.LanguageCode()},
        {"r", l10n.RegionCode()},
        {"gc", VORN_WebConnection::CurrentSettings().gameCode},
        {"gi", std::to_string(SERVICE_GAME_ID)},
        {"p", PlatformName()},
        {"v", p.System().AppVersion()},
        {"n", std::to_string(encodedValues.size())},
        {"m", VORN_FormatHelper::GetMd5(encodedValues)},
    };
    for (size_t i = 0; i < encodedValues.size(); ++i)
        form.push_back({"a" + std::to_string(i), encodedValues[i]});
    return form;
}

std::string VornRankingController::ErrorCodeOf(std::string_view body) {
    return TextOf(ParseReply(body), "errorCode");
}

// ---- transport ----

float VornRankingController::AttemptGuardSeconds() const {
    const platform::web::WebClient* client = VORN_WebConnection::CurrentClient();
    // With a time-out of 15 seconds the guard is 20; without a client it is just the 5-second
    // margin.
    const float timeout = client ? std::chrono::duration<float>(client->Options().timeout).count() : 0.0f;
    return timeout + kAttemptGuardMarginSeconds;
}

void VornRankingController::Send(platform::web::Request request, const char* label,
                                 BoolStringAction callback) {
    // The connection hands the answer to the main thread; the callback runs there only.
    const bool sent =
        VORN_WebConnection::Send(std::move(request), [label, callback](const platform::web::Response& r) {
            // Exceptions from the callback stop here and are logged under the label, so they do
            // not reach the code that runs the queued calls. The label is kept as a bare pointer
            // until the answer comes, so it must be a string literal or live as long.
            try {
                H::CallNextAction(callback, r.ok, r.ok ? r.body : std::string());
            } catch (const std::exception& e) {
                VORN_FormatHelper::LogException(e, label);
            } catch (...) {
                VORN_FormatHelper::LogException(label);
            }
        });
    // With no client to take the request, the callback runs before Send returns. Callers must be
    // ready for an answer during their own call, which RetryRoutine checks for right after
    // starting an attempt.
    if (!sent) H::CallNextAction(callback, false, std::string());
}

void VornRankingController::Post(const std::string& path, const std::vector<std::string>& encodedValues,
                                 BoolStringAction callback,
                                 std::vector<platform::web::FormField> extraFields) {
    platform::web::Request request;
    request.method = platform::web::Method::Post;
    request.url = VORN_WebConnection::AddressOf(path);
    request.form = BuildForm(encodedValues);
    // Appended once BuildForm has fixed the count and the hash, which is what keeps these fields
    // out of both.
    for (platform::web::FormField& f : extraFields) request.form.push_back(std::move(f));
    Send(std::move(request), "Post", std::move(callback));
}

void VornRankingController::Get(const std::string& path, BoolStringAction callback) {
    platform::web::Request request;
    request.method = platform::web::Method::Get;
    request.url = VORN_WebConnection::AddressOf(path);
    Send(std::move(request), "Get", std::move(callback));
}

// ---- one attempt ----

void VornRankingController::GetAuthToken(bool isNewUser, const std::string& uid, const std::string& nickname,
                                         BoolStringAction finishAction) {
    std::vector<platform::web::FormField> extra;
    // Looked up again for every request, so a retry uses a credential stored in the meantime. When
    // none is stored or it is empty, the field is left out altogether.
    if (const auto credential = player().Secure().Get(CredentialKey(uid)); credential && !credential->empty())
        extra.push_back({FIELD_CREDENTIAL, Encode(*credential)});
    Post(
        PATH_TOKEN, {Encode(isNewUser ? "True" : "False"), Encode(uid), Encode(nickname)},
        [uid, finishAction](bool ok, const std::string& body) {
            if (!ok || body.empty()) {
                H::CallNextAction(finishAction, false, std::string());
                return;
            }
            std::string token;
            try {
                const json doc = ParseReply(body);
                // A refusal is reported as a failure here, which is what makes the retry routine
                // ask for a token again.
                if (!Accepted(doc)) {
                    H::CallNextAction(finishAction, false, std::string());
                    return;
                }
                token = TextOf(doc, "token");
                // A new guest's credential: every later token request for the uid must show it.
                if (const std::string credential = TextOf(doc, MEMBER_CREDENTIAL); !credential.empty()) {
                    // The Player is fetched anew instead of through the controller, because the
                    // completion captures only the uid and the action and may run after the
                    // controller is gone.
                    platform::Player& p = platform::Player::Require();
                    // A failed write is only logged: the token is still valid for this session and
                    // is passed on below.
                    if (!p.Secure().Set(CredentialKey(uid), credential))
                        p.Log().LogError("VornRankingController: the guest credential could not be stored");
                }
            } catch (const std::exception& e) {
                VORN_FormatHelper::LogException(e, "");
                H::CallNextAction(finishAction, false, std::string());
                return;
            }
            H::CallNextAction(finishAction, true, token);
        },
        std::move(extra));
}

void VornRankingController::ConvertUser(const std::string& newUserId, const std::string& openid,
                                        const std::string& oldUserId, bool isCommit,
                                        ConvertAction finishAction) {
    // The flag travels as "1" or "0" here, while the token request writes its flag as "True" or
    // "False"; the two forms are not interchangeable.
    Post(PATH_CONVERT, {Encode(newUserId), Encode(openid), Encode(oldUserId), Encode(isCommit ? "1" : "0")},
         [finishAction](bool ok, const std::string& body) {
             if (!ok || body.empty()) {
                 H::CallNextAction(finishAction, false, std::string(), 0, std::string(), 0, 0);
                 return;
             }
             std::string nickname, photourl;
             int64_t pointamt = 0, score = 0;
             int32_t rank = 0;
             try {
                 const json doc = ParseReply(body);
                 // A refused reply leaves the empty and zero defaults in place but is still
                 // reported with true. For errorCode "3" the caller gets true, "", 0, "", 0, 0,
                 // and the retry routine counts the attempt as answered and stops.
                 if (Accepted(doc)) {
                     nickname = TextOf(doc, "nickname");
                     pointamt = LongOf(doc, "pointamt");
                     photourl = TextOf(doc, "photourl");
                     score = LongOf(doc, "score");
                     rank = IntOf(doc, "rank");
                 }
             } catch (const std::exception& e) {
                 VORN_FormatHelper::LogException(e, "");
                 H::CallNextAction(finishAction, false, std::string(), 0, std::string(), 0, 0);
                 return;
             }
             // Called outside the try block, so an exception from the caller's action goes to the
             // handler in Send and does not cause a second, failing call from here.
             H::CallNextAction(finishAction, true, nickname, pointamt, photourl, score, rank);
         });
}

void VornRankingController::GetRank(const std::string& userId, const std::string& nickName, int64_t score,
                                    int64_t scoreDaily, int64_t scoreWeekly, RankingAction finishAction) {
    // The check value is computed from the plain user id and then encoded like the other values.
    // The order of the six values fixes their field names, from a0 for the user id to a5 for the
    // weekly score.
    Post(PATH_RANK,
         {Encode(userId), Encode(UserCheckValue(userId)), Encode(nickName), Encode(score), Encode(scoreDaily),
          Encode(scoreWeekly)},
         [finishAction](bool ok, const std::string& body) {
             if (!ok || body.empty()) {
                 H::CallNextAction(finishAction, false, nullptr);
                 return;
             }
             std::shared_ptr<Ranking100> ranking;
             try {
                 const json doc = ParseReply(body);
                 // When the service refuses, ranking stays null and the action still gets true, so
                 // callers must test the pointer as well as the flag.
                 if (Accepted(doc)) {
                     const auto it = doc.find("ranking");
                     // FromJson takes text, so the member is written out again; a missing member
                     // is passed as the JSON text "null".
                     const std::string text = it == doc.end() ? std::string("null") : it->dump();
                     ranking = std::make_shared<Ranking100>(Ranking100::FromJson(text));
                     // The user's own scores stand beside "ranking" in the reply, not inside it.
                     // They are set after FromJson so that they replace whatever it put there.
                     ranking->Score = LongOf(doc, "score");
                     ranking->ScoreDaily = LongOf(doc, "score_day");
                     ranking->ScoreWeekly = LongOf(doc, "score_week");
                 }
             } catch (const std::exception& e) {
                 VORN_FormatHelper::LogException(e, "");
                 H::CallNextAction(finishAction, false, nullptr);
                 return;
             }
             H::CallNextAction(finishAction, true, ranking);
         });
}

void VornRankingController::DeleteAccount(const std::string& userId, int64_t chipAmount,
                                          BoolAction finishAction) {
    Post(PATH_DELETE, {Encode(userId), Encode(UserCheckValue(userId)), Encode(chipAmount)},
         [finishAction](bool ok, const std::string& body) {
             // Stays false for a failed request, an empty body, a refusal and an exception alike,
             // so the caller cannot tell these apart. There is no retrying variant of this
             // operation.
             bool accepted = false;
             if (ok && !body.empty()) {
                 try {
                     accepted = Accepted(ParseReply(body));
                 } catch (const std::exception& e) {
                     VORN_FormatHelper::LogException(e, "");
                 }
             }
             H::CallNextAction(finishAction, accepted);
         });
}

void VornRankingController::GetGameConfig(BoolStringAction finishAction) {
    Get(PATH_GAME_CONFIGS + VORN_WebConnection::CurrentSettings().gameCode + ".txt",
        [finishAction](bool ok, const std::string& body) {
            // An empty file counts as a failure, so the retrying variant asks for it again.
            const bool got = ok && !body.empty();
            H::CallNextAction(finishAction, got, got ? body : std::string());
        });
}

// ---- with retries ----

platform::Routine VornRankingController::RetryRoutine(Attempt attempt, VORN_ActionHelper::Action giveUp) {
    // The parameters are taken by value so that the coroutine keeps them across its suspensions;
    // references could dangle once StartRetry returns.
    auto state = std::make_shared<RetryState>();
    platform::Player* p = &player();
    // With a 15-second time-out and no answers at all, the loop lasts about 61.5 seconds: three
    // waits of 20 and pauses of 0.5 and 1.
    while (!state->finished && state->attempts < MAX_ATTEMPTS) {
        if (state->attempts > 0) {
            // The shift doubles the pause: 0.5 * 1 before the second attempt and 0.5 * 2 before
            // the third. The first attempt starts without one.
            const float pause = kFirstRetryPauseSeconds * static_cast<float>(1 << (state->attempts - 1));
            co_await platform::WaitForSecondsRealtime{pause};
        }
        ++state->attempts;
        state->requesting = true;
        // Taken before the attempt starts, because the answer may come during the call itself.
        const uint64_t ticket = ++state->ticket;
        attempt([state, ticket](bool isSuccess) {
            // An answer after the routine stopped waiting for it does not count.
            if (state->ticket != ticket || !state->requesting) return false;
            // Cleared on the first answer, so a second call of the same done returns false and
            // cannot reach the caller again.
            state->requesting = false;
            if (isSuccess) state->finished = true;
            return true;
        });
        // Still set only if the attempt did not answer during the call; otherwise there is nothing
        // to wait for and the loop goes on at once.
        if (state->requesting) {
            const float deadline = p->RealtimeSinceStartup() + AttemptGuardSeconds();
            platform::WaitUntil answered{
                [state, p, deadline] { return !state->requesting || p->RealtimeSinceStartup() >= deadline; }};
            co_await answered;
            // The wait also ends when the answer came, so this test singles out the deadline case.
            if (state->requesting) {
                state->requesting = false;
                // Makes the abandoned answer stale for good. If attempt 1 held ticket 1, this
                // moves the count to 2 and attempt 2 takes 3, so a late answer with ticket 1 fails
                // the comparison even while attempt 2 is waiting.
                ++state->ticket;
            }
        }
    }
    // Single failures are never passed to the caller; only here, after the last attempt, is
    // failure reported.
    if (!state->finished) H::CallNextAction(giveUp);
}

void VornRankingController::StartRetry(Attempt attempt, VORN_ActionHelper::Action giveUp) {
    // The routine belongs to this controller and ends with it, in which case neither a success nor
    // giveUp is reported through it.
    StartCoroutine(RetryRoutine(std::move(attempt), std::move(giveUp)));
}

void VornRankingController::GetAuthTokenWithRetry(bool isNewUser, std::string uid, std::string nickname,
                                                  BoolStringAction finishAction) {
    // The arguments are moved into the queued call because it may run after this method has
    // returned, on another thread than the caller's.
    RunOnMainThread(*this, [isNewUser, uid = std::move(uid), nickname = std::move(nickname),
                            finishAction = std::move(finishAction)](VornRankingController& c) {
        // The attempt may hold a reference to the controller because only the controller's own
        // routine runs it.
        c.StartRetry(
            [&c, isNewUser, uid, nickname, finishAction](const std::function<bool(bool)>& done) {
                c.GetAuthToken(isNewUser, uid, nickname,
                               [done, finishAction](bool ok, const std::string& token) {
                                   // done must be called first, for failures too, since it is what
                                   // ends the routine's wait. Written as ok && done(ok), a failure
                                   // would go unreported and the routine would sit out the whole
                                   // guard time before trying again.
                                   if (done(ok) && ok) H::CallNextAction(finishAction, true, token);
                               });
            },
            [finishAction] { H::CallNextAction(finishAction, false, std::string()); });
    });
}

void VornRankingController::ConvertUserWithRetry(std::string newUserId, std::string openid,
                                                 std::string oldUserId, bool isCommit,
                                                 ConvertAction finishAction) {
    RunOnMainThread(*this, [newUserId = std::move(newUserId), openid = std::move(openid),
                            oldUserId = std::move(oldUserId), isCommit,
                            finishAction = std::move(finishAction)](VornRankingController& c) {
        // Checked on the main thread, so this early failure reaches the caller there like every
        // other outcome.
        if (oldUserId.empty()) {
            H::CallNextAction(finishAction, false, std::string(), 0, std::string(), 0, 0);
            return;
        }
        c.StartRetry(
            [&c, newUserId, openid, oldUserId, isCommit,
             finishAction](const std::function<bool(bool)>& done) {
                c.ConvertUser(newUserId, openid, oldUserId, isCommit,
                              [done, finishAction](bool ok, const std::string& s1, int64_t l1,
                                                   const std::string& s2, int64_t l2, int i1) {
                                  // Here ok is true for a refusal as well, so only a failed
                                  // request, an empty body or an exception while reading leads to
                                  // another attempt.
                                  if (done(ok) && ok)
                                      H::CallNextAction(finishAction, true, s1, l1, s2, l2, i1);
                              });
            },
            [finishAction] {
                H::CallNextAction(finishAction, false, std::string(), 0, std::string(), 0, 0);
            });
    });
}

void VornRankingController::GetRankWithRetry(std::string userId, std::string nickName, int64_t score,
                                             int64_t scoreDaily, int64_t scoreWeekly,
                                             RankingAction finishAction) {
    RunOnMainThread(*this, [userId = std::move(userId), nickName = std::move(nickName), score, scoreDaily,
                            scoreWeekly, finishAction = std::move(finishAction)](VornRankingController& c) {
        c.StartRetry(
            [&c, userId, nickName, score, scoreDaily, scoreWeekly,
             finishAction](const std::function<bool(bool)>& done) {
                // Each attempt submits the scores captured when the operation was called; changes
                // made during the pauses are not picked up.
                c.GetRank(userId, nickName, score, scoreDaily, scoreWeekly,
                          [done, finishAction](bool ok, const std::shared_ptr<Ranking100>& ranking) {
                              // The ranking passed on with true may be null, when the service
                              // answered but refused.
                              if (done(ok) && ok) H::CallNextAction(finishAction, true, ranking);
                          });
            },
            [finishAction] { H::CallNextAction(finishAction, false, nullptr); });
    });
}

void VornRankingController::GetGameConfigWithRetry(BoolStringAction finishAction) {
    RunOnMainThread(*this, [finishAction = std::move(finishAction)](VornRankingController& c) {
        c.StartRetry(
            [&c, finishAction](const std::function<bool(bool)>& done) {
                c.GetGameConfig([done, finishAction](bool ok, const std::string& text) {
                    // The text is the downloaded file as it came and is never empty here, since
                    // GetGameConfig reports an empty body as a failure.
                    if (done(ok) && ok) H::CallNextAction(finishAction, true, text);
                });
            },
            [finishAction] { H::CallNextAction(finishAction, false, std::string()); });
    });
}
