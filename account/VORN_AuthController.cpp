/*
 * Runs the whole sign-in life of the user: guest, e-mail and provider sign-in, loading the user
 * record, sign-out and account deletion. LoginInternal first logs out, then awaits one sign-in leg
 * that fills the current user record, then loads the database record and the balances that go with
 * it. Logout raises a generation number, and the tasks compare their own copy after their waits,
 * so an answer for an ended sign-in is discarded. The cloud auth pointer belongs to a connection
 * that can be replaced, so code fetches it through Auth() instead of keeping it across waits.
 */
#include "account/VORN_AuthController.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "account/VORN_CloudBackendController.h"
#include "account/VORN_CloudConnection.h"
#include "account/VORN_FbController.h"
#include "account/VORN_MemberManager.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_SdkConnection.h"
#include "account/VORN_User.h"
#include "account/VornRankingController.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/Auth.h"
#include "platform/cloud/Client.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/sdk/GoogleSignIn.h"
#include "rooms/VORN_Player.h"

namespace {

using H = VORN_ActionHelper;
using platform::cloud::Outcome;
using platform::cloud::SignInResult;

// The term with every {0} replaced by `value`.
std::string Format0(std::string format, const std::string& value) {
    // The search goes on behind the inserted value, so a value that itself contains {0} is not
    // expanded again and cannot loop.
    for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

// Turns a missing record into an exception. The sign-in tasks that call this have no handler of
// their own, so it surfaces where they are awaited, in LoginInternal or Report, and becomes a
// failed sign-in.
VORN_User& RequireUser() {
    VORN_User* user = VORN_User::CurrentUser();
    if (!user) throw std::logic_error("no user record");
    return *user;
}

bool IsOnline() {
    platform::Player* p = platform::Player::Current();
    return p && p->System().IsOnline();
}

// Selects the request MailTask sends. The values travel as a plain int parameter.
enum MailKind { kSignUp = 0, kResetMail = 1, kVerifyMail = 2 };

}  // namespace

VORN_AuthController* VORN_AuthController::Instance() {
    return platform::CurrentInstance<VORN_AuthController>();
}

// ---- lifecycle ----

void VORN_AuthController::Awake() {
    player().Registry().SetInstance<VORN_AuthController>(this);
    if (VORN_CloudBackendController* backend = VORN_CloudBackendController::Instance()) {
        // The listener holds a weak pointer because the backend can outlive this component; a call
        // after destruction then finds nothing and does nothing.
        platform::Weak<VORN_AuthController> self(this);
        m_BackendListener = backend->AddInitializationListener([self](VORN_CloudBackendController* sender) {
            if (VORN_AuthController* c = self.get()) c->InitializeCloudBackend(sender);
        });
    }
    PrepareGoogleSignInConfiguration();
}

void VORN_AuthController::Start() {}

void VORN_AuthController::OnDestroy() {
    if (VORN_CloudBackendController* backend = VORN_CloudBackendController::Instance())
        backend->RemoveInitializationListener(m_BackendListener);
    // The listener is removed only while its auth still exists. After a reconnection the old
    // pointer must not be touched, and IsLive tells the two cases apart.
    if (IsLive(auth) && m_StateListener >= 0) auth->RemoveStateListener(m_StateListener);
    // Tasks still waiting for an answer see their generation as outdated and stop.
    ++m_SignInGeneration;
    auth = nullptr;
    m_StateListener = -1;
    player().Registry().ClearInstance<VORN_AuthController>(this);
}

void VORN_AuthController::InitializeCloudBackend(VORN_CloudBackendController*) {
    platform::Weak<VORN_AuthController> self(this);
    // The actual set-up is moved to the main thread, where the rest of the controller's state is
    // used, and the weak pointer is checked again when it runs.
    Loom::QueueOnMainThread([self] {
        if (VORN_AuthController* c = self.get()) c->DoInitialization();
    });
}

void VORN_AuthController::DoInitialization() {
    try {
        platform::cloud::Client* client = VORN_CloudConnection::CurrentClient();
        if (!client) throw std::logic_error("no cloud connection");
        // Has to be set before AuthStateChanged below, because Auth() returns null until the
        // backend counts as ready.
        m_IsBackendReady = true;
        ListenToAuth();
        if (VORN_ConfigController* config = VORN_ConfigController::Instance();
            config && !config->IsEverRun()) {
            // A backend sign-in left from an earlier installation is not this user's.
            auth->SignOut();
            // Marked after the sign-out, so if SignOut throws, the next initialization tries it
            // again.
            config->SetIsEverRun(true);
        }
        // Picks up a user the backend already holds from an earlier run, without depending on a
        // state event arriving after the listener was added.
        AuthStateChanged();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DoInitialization");
    }
}

void VORN_AuthController::ListenToAuth() {
    platform::cloud::Client* client = VORN_CloudConnection::CurrentClient();
    if (!client) {
        auth = nullptr;
        return;
    }
    auth = &client->auth();
    // The connection's generation is stored with the pointer, since IsLive needs both to recognise
    // this auth later.
    m_AuthConnection = VORN_CloudConnection::CurrentGeneration();
    platform::Weak<VORN_AuthController> self(this);
    // The state event fires on the backend's worker.
    m_StateListener = auth->AddStateListener([self](const std::optional<platform::cloud::User>&) {
        // Moves to the main thread before touching the controller, and resolves the weak pointer
        // only there.
        Loom::QueueOnMainThread([self] {
            if (VORN_AuthController* c = self.get()) c->AuthStateChanged();
        });
    });
}

// The way to the auth object for code that is about to use it: null before the backend is ready,
// otherwise the auth of the current client. Reconnecting here also moves the state listener to the
// new client. The result can still be null when there is no connection.
platform::cloud::Auth* VORN_AuthController::Auth() {
    if (!m_IsBackendReady) return nullptr;
    // A reconnection made a new client: the old one's auth is gone with it.
    if (!IsLive(auth)) ListenToAuth();
    return auth;
}

// Re-reads the current user instead of taking it from the event, so it can be called directly as
// well as from the listener and repeated calls are harmless. prevUserId follows the signed-in id
// and is emptied on sign-out, so signing in again with the same id counts as a change.
void VORN_AuthController::AuthStateChanged() {
    platform::cloud::Auth* a = Auth();
    user = a ? a->CurrentUser() : std::nullopt;
    if (user) {
        if (user->uid != prevUserId) ChangeUser(user->uid);
    } else {
        prevUserId.clear();
    }
}

void VORN_AuthController::ChangeUser(const std::string& userId) {
    prevUserId = userId;
}

// The address alone is not enough, because a new client can be placed where the old one was. The
// connection generation has to match too. The pointer `a` is only compared, never dereferenced, so
// passing a stale one is allowed.
bool VORN_AuthController::IsLive(const platform::cloud::Auth* a) const {
    platform::cloud::Client* client = VORN_CloudConnection::CurrentClient();
    return a && client && &client->auth() == a &&
           m_AuthConnection == VORN_CloudConnection::CurrentGeneration();
}

// Unlike Auth(), this const query does not reconnect: with a stale connection it returns "", the
// same answer as for nobody signed in.
std::string VORN_AuthController::CurrentUserId() const {
    if (!m_IsBackendReady || !IsLive(auth)) return {};
    const auto current = auth->CurrentUser();
    return current ? current->uid : std::string();
}

bool VORN_AuthController::IsUserEmailVerified() const {
    if (!m_IsBackendReady || !IsLive(auth)) return false;
    const auto current = auth->CurrentUser();
    return current && current->emailVerified;
}

// Gives true for a completed request and false for a cancelled or faulted one, so callers can use
// the result directly as success. The name is used in the log text only.
bool VORN_AuthController::LogTaskCompletion(const Outcome& outcome, const std::string& name) {
    if (outcome.IsCancelled()) {
        platform::Player* p = platform::Player::Current();
        if (p) p->Log().LogWarning(name + " was cancelled");
        return false;
    }
    if (outcome.IsFaulted()) {
        platform::Player* p = platform::Player::Current();
        if (p) p->Log().LogWarning(name + " failed: " + outcome.message);
        return false;
    }
    return true;
}

// ---- sign-in ----

void VORN_AuthController::Login(AUTH_ACCOUNT_TYPE type, BoolAction finishAction) {
    try {
        // The task receives a copy of finishAction, which leaves the original for the handler if
        // the start fails.
        LoginInternal(type, finishAction).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "Login");
        H::CallNextAction(finishAction, false);
    }
}

MainTask<> VORN_AuthController::LoginInternal(AUTH_ACCOUNT_TYPE type, BoolAction finishAction) {
    // The e-mail form's values are taken before the sign-out, which clears the password.
    std::string email;
    std::string password;
    if (type == AUTH_ACCOUNT_TYPE::EMAIL)
        if (GameManager* shell = GameManager::Instance()) {
            email = shell->CurrentLoginEmail;
            password = shell->CurrentLoginPassword;
        }
    // Logout raises the generation, so it has to come before the number is read on the next line.
    // Read earlier, the number would be outdated at once and this sign-in would reject its own
    // answers.
    Logout(nullptr);
    const uint64_t generation = m_SignInGeneration;
    // Kept as a member as well, because OnFinishLogin reports through it.
    AfterUserLoadedAction = finishAction;
    bool ok = false;
    try {
        switch (type) {
            case AUTH_ACCOUNT_TYPE::GUEST: {
                MainTask<bool> leg = SignInGuest(generation);
                ok = co_await leg;
                break;
            }
            case AUTH_ACCOUNT_TYPE::EMAIL: {
                MainTask<bool> leg =
                    SignInWithEmailPassword(std::move(email), std::move(password), generation);
                // A moved-from string may still hold characters, so the local copy is emptied
                // before the wait for the answer.
                password.clear();
                ok = co_await leg;
                break;
            }
            case AUTH_ACCOUNT_TYPE::APPLE:
            case AUTH_ACCOUNT_TYPE::FACEBOOK:
            case AUTH_ACCOUNT_TYPE::GOOGLE: {
                // The provider functions take a callback; MainRequest turns that into something
                // this task can await, so every leg ends in the same bool.
                MainRequest<bool> leg{[this, type](auto done) {
                    if (type == AUTH_ACCOUNT_TYPE::APPLE)
                        DoLoginApple(std::move(done));
                    else if (type == AUTH_ACCOUNT_TYPE::FACEBOOK)
                        DoLoginFacebook(std::move(done));
                    else
                        DoLoginGoogle(std::move(done));
                }};
                ok = co_await leg;
                break;
            }
            default:
                // An account type without a leg leaves ok false and takes the failure path below.
                break;
        }
    } catch (const MainTaskDropped&) {
        ok = false;  // the leg was replaced by a newer one
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoginInternal");
        ok = false;
    }
    // A leg may succeed after a newer Login or a Logout has begun; its success then no longer
    // counts.
    ok = ok && IsCurrent(generation);

    VORN_User* record = VORN_User::CurrentUser();
    // SignInGuest puts the profile into the Guest members, and it reaches the record only here,
    // after success. The notice is held back for an outdated attempt, so a guest sign-in that was
    // replaced does not show an error over the new one.
    if (type == AUTH_ACCOUNT_TYPE::GUEST && IsCurrent(generation)) {
        if (ok && record) {
            record->DisplayName = GuestNickname;
            record->PhotoIndex = GuestPhotoIndex;
            record->PhotoUri = GuestPhotoUri;
        } else {
            GuestFailureNotice();
        }
    }
    if (!ok || !record) {
        H::CallNextAction(finishAction, false);
        co_return;
    }

    // The type and user id are set before the load, because the record has to say whose data is
    // wanted. FirstTimeLoginTask also chooses its openid by AccountType.
    m_CurrentLoginType = type;
    record->AccountType = type;
    // An empty id means the cloud session is not readable at the moment; the id set by the leg is
    // then kept.
    if (const std::string uid = CurrentUserId(); !uid.empty()) record->UserId = uid;
    record->BeforeLoadDb();

    bool loaded = false;
    try {
        VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
        if (!db) throw std::logic_error("no database controller");
        platform::Weak<VORN_AuthController> self(this);
        // Handed to the database controller together with the load. It carries this sign-in's
        // generation, so a set-up that starts or finishes late is measured against the sign-in it
        // belongs to.
        auto firstTime = [self, generation](VORN_User* u, const Action& next) {
            VORN_AuthController* c = self.get();
            if (!c) return;  // the continuation is dropped: the load fails
            c->FirstTimeLoginTask(u, next, generation).Start();
        };
        MainRequest<VORN_User*, bool> load{[db, record, firstTime](auto done) {
            db->LoadUser(record, firstTime, [done](VORN_User* u, bool isLoaded) { done(u, isLoaded); });
        }};
        const auto [u, isLoaded] = co_await load;
        // A record that loaded is not yet a finished sign-in: the chips and the VIP end time must
        // follow, and FinishLoginTask gives the combined result.
        MainTask<bool> finish = FinishLoginTask(u, isLoaded, generation);
        loaded = co_await finish;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "Login");
        loaded = false;
    }
    // Checked once more after the waits, so that m_IsSignedIn is not set again after a Logout that
    // came in between.
    loaded = loaded && IsCurrent(generation);
    if (loaded) m_IsSignedIn = true;
    // When a newer sign-in has started, the member already holds that one's action and must stay.
    if (AfterUserLoadedAction && IsCurrent(generation)) AfterUserLoadedAction = nullptr;
    // The caller hears the result before OnLogin runs. OnLogin then looks the user up again,
    // because the callback may have signed out or replaced the record.
    H::CallNextAction(finishAction, loaded);
    if (loaded)
        if (VORN_User* u = VORN_User::CurrentUser()) u->OnLogin();
}

void VORN_AuthController::OnFirstTimeLogin(VORN_User* u, const Action& finishAction) {
    try {
        // Runs the set-up under the generation current at the call; the task started by
        // LoginInternal gets its generation passed in.
        FirstTimeLoginTask(u, finishAction, m_SignInGeneration).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnFirstTimeLogin");
    }
}

void VORN_AuthController::OnFinishLogin(VORN_User* u, bool isUserLoaded) {
    try {
        // Report turns the task's bool into a call of AfterUserLoadedAction, with false when the
        // task throws.
        Report(FinishLoginTask(u, isUserLoaded, m_SignInGeneration), AfterUserLoadedAction).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnFinishLogin");
        H::CallNextAction(AfterUserLoadedAction, false);
    }
}

// Sets up a user who has no stored record yet, in three steps: convert an account of the previous
// version through the web service, grant the starting bonus if there is still no balance, then
// call finishAction so the load can go on. Every wait is followed by a check that the user object
// and the sign-in still exist.
MainTask<> VORN_AuthController::FirstTimeLoginTask(VORN_User* u, Action finishAction, uint64_t generation) {
    // A failure here drops finishAction uncalled: the record is then not written and the sign-in
    // fails, so the next sign-in runs this set-up again.
    platform::Weak<VORN_User> weak(u);
    try {
        if (!u) co_return;
        const std::optional<std::string> oldUserId = VORN_User::LoadOldVersionUserId(false);
        // E-mail accounts are identified by their address, the others by the provider's id, which
        // is empty if the leg set none.
        const std::string openid = u->AccountType == AUTH_ACCOUNT_TYPE::EMAIL ? u->Email : u->SnsUid;
        bool converted = false;
        int64_t pointamt = 0;
        if (VornRankingController* ranking = VornRankingController::Instance()) {
            // The lambda refers to locals of this task. They stay valid across the wait because a
            // suspended coroutine keeps its frame.
            MainRequest<bool, std::string, int64_t, std::string, int64_t, int> convert{[&](auto done) {
                ranking->ConvertUserWithRetry(u->UserId, openid, oldUserId.value_or(""), false,
                                              std::move(done));
            }};
            const auto [ok, nickname, points, photourl, score, rank] = co_await convert;
            // The raw pointer may have gone stale during the wait, so it is taken again from the
            // weak one before use.
            u = weak.get();
            if (!u || !IsCurrent(generation)) co_return;
            converted = ok;
            if (ok) {
                pointamt = points;
                if (!nickname.empty()) u->DisplayName = nickname;
                // Raises the balance to the converted points instead of adding them on top, so a
                // repeated set-up does not pay twice. With 300 chips and 1000 points it adds 700;
                // with 1200 chips it adds nothing.
                if (u->ChipAmount < points) u->AddOnItems(points - u->ChipAmount, 0, std::nullopt);
                if (!photourl.empty()) u->PhotoUri = photourl;
                u->UpdateScore(score, rank);
            }
        }
        if (!converted && oldUserId) {
            // An account of the previous version whose conversion failed gets no bonus.
            H::CallNextAction(finishAction);
            co_return;
        }
        // The bonus is for an empty balance without converted points. An account converted with
        // 500 points skips this block even if its chip amount still reads 0.
        if (u->ChipAmount == 0 && pointamt <= 0) {
            MainRequest<bool> bonus{
                [&](auto done) { u->AddFirstTimeBonus(FIRST_TIME_BONUS, std::move(done)); }};
            const bool granted = co_await bonus;
            u = weak.get();
            if (!u || !IsCurrent(generation)) co_return;
            if (granted) {
                GameManager::ShowErrorMessage(
                    Format0(ScriptLocalization::FIRST_TIME_BONUS(), std::to_string(FIRST_TIME_BONUS)));
            } else {
                // Not granted: either the account has a balance already, or the write was refused.
                VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
                if (!db) co_return;
                MainRequest<bool, bool, int64_t> check{
                    [&](auto done) { db->LoadUserChips(u->UserId, std::move(done)); }};
                const auto [read, found, stored] = co_await check;
                (void)stored;
                u = weak.get();
                // Going on requires a balance that was both read and found, which shows the
                // account already has one. A failed read or a missing balance ends the set-up,
                // leaving finishAction uncalled.
                if (!u || !IsCurrent(generation) || !read || !found) co_return;
            }
        }
        u->NotifyUserChanged();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnFirstTimeLogin");
        co_return;
    }
    // Reached only after every earlier step has succeeded or was not needed. This call lets the
    // database controller continue with the load.
    H::CallNextAction(finishAction);
}

// Completes a loaded record. Chips and VIP end time are fetched one after the other and both are
// required; either failing fails the sign-in. The user and the generation are checked after each
// answer, before the next request uses the raw pointer.
MainTask<bool> VORN_AuthController::FinishLoginTask(VORN_User* u, bool isUserLoaded, uint64_t generation) {
    if (!isUserLoaded || !u || !IsCurrent(generation)) co_return false;
    VORN_RealtimeDbController* db = VORN_RealtimeDbController::Instance();
    if (!db) co_return false;
    platform::Weak<VORN_User> weak(u);
    MainRequest<bool> chips{[&](auto done) { db->LoadUserChips(u, std::move(done)); }};
    if (!co_await chips || !weak.get() || !IsCurrent(generation)) co_return false;
    MainRequest<bool> vip{[&](auto done) { db->LoadUserVipEndTime(u, std::move(done)); }};
    if (!co_await vip || !weak.get() || !IsCurrent(generation)) co_return false;
    // The missions come when they come; the sign-in does not wait for them.
    db->LoadUserMissions(u, [weak](bool, const std::string& json) {
        // The missions may arrive after the user object is gone, hence the weak pointer.
        if (VORN_User* record = weak.get()) record->LoadMissions(json);
    });
    co_return true;
}

// Bridges from awaitable tasks to callbacks: awaits the task and calls finishAction with its
// result. A dropped task counts as a plain failure without a log entry, any other exception is
// logged, and both report false.
MainTask<> VORN_AuthController::Report(MainTask<bool> task, BoolAction finishAction) {
    bool ok = false;
    try {
        ok = co_await task;
    } catch (const MainTaskDropped&) {
        ok = false;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_AuthController");
    }
    H::CallNextAction(finishAction, ok);
}

// ---- guest ----

MainTask<bool> VORN_AuthController::SignInGuest(uint64_t generation) {
    platform::cloud::Auth* a = Auth();
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (!a || !config) co_return false;
    // A guest is new as long as the configuration holds no guest id. AskTokenToSignInGuest passes
    // this flag on to the web service.
    IsNewGuest = config->GuestId.empty();
    std::string guestId;
    std::string token;
    if (IsNewGuest) {
        guestId = VORN_MemberManager::GenerateGuestId();
        const VORN_MemberManager* members = VORN_MemberManager::Instance();
        // Without a member manager the avatar falls back to index 1.
        GuestPhotoIndex = members ? members->RandomAvatarIndex() : 1;
        GuestPhotoUri.clear();
        GuestNickname.clear();
    } else {
        // The known guest's id, token and profile come from the configuration, so the same guest
        // continues across runs of the game.
        guestId = config->GuestId;
        token = config->GuestToken;
        GuestNickname = config->GuestNickname;
        GuestPhotoIndex = config->GuestPhotoIndex;
        GuestPhotoUri = config->GuestPhotoUri;
    }
    // New guests have no token yet, and a known guest may have an empty one; both go directly to
    // the web service.
    if (token.empty()) {
        MainTask<bool> ask = AskTokenToSignInGuest(guestId, generation);
        co_return co_await ask;
    }
    MainRequest<Outcome, SignInResult> signIn{
        [&](auto done) { a->SignInWithCustomToken(token, std::move(done)); }};
    const auto [outcome, result] = co_await signIn;
    (void)result;
    if (!IsCurrent(generation)) co_return false;
    if (outcome.IsFaulted() && outcome.message.find("Network error", 1) != std::string::npos) co_return false;
    // Success needs both a good outcome and a readable user id. SaveGuest writes back the token
    // just used, together with the profile.
    if (!CurrentUserId().empty() && outcome.Ok()) {
        SaveGuest(guestId, token);
        co_return HandleSigninResult(outcome);
    }
    // The stored token was refused or has expired: a fresh one for the same guest.
    MainTask<bool> ask = AskTokenToSignInGuest(guestId, generation);
    co_return co_await ask;
}

// Signs a guest in with a new token in two steps: the web service issues it for the guest id, then
// the cloud backend accepts it. Both steps can outlive the sign-in, so the generation is checked
// after each.
MainTask<bool> VORN_AuthController::AskTokenToSignInGuest(std::string guestId, uint64_t generation) {
    VornRankingController* ranking = VornRankingController::Instance();
    platform::cloud::Auth* a = Auth();
    if (!ranking || !a) co_return false;
    MainRequest<bool, std::string> ask{[&](auto done) {
        ranking->GetAuthTokenWithRetry(IsNewGuest, guestId, GuestNickname, std::move(done));
    }};
    const auto [ok, token] = co_await ask;
    if (!IsCurrent(generation)) co_return false;
    // An empty token is treated like a failed request, since there would be nothing to sign in
    // with.
    if (!ok || token.empty()) {
        NetworkNotice(ScriptLocalization::ERROR_SYSTEM_BUSY());
        co_return false;
    }
    // Fetched again because the connection may have been replaced while the web service was
    // answering; the earlier pointer could then be dangling.
    a = Auth();
    if (!a) co_return false;
    MainRequest<Outcome, SignInResult> signIn{
        [&](auto done) { a->SignInWithCustomToken(token, std::move(done)); }};
    const auto [outcome, result] = co_await signIn;
    (void)result;
    if (!IsCurrent(generation)) co_return false;
    // Only a token that actually worked is stored, so a refused one does not replace the saved
    // guest data.
    if (outcome.Ok() && !CurrentUserId().empty()) SaveGuest(guestId, token);
    co_return HandleSigninResult(outcome);
}

bool VORN_AuthController::HandleSigninResult(const Outcome& outcome) {
    try {
        const bool ok = LogTaskCompletion(outcome, "SignInWithCustomToken");
        // Records the new id straight away, so the state event that follows finds no difference in
        // AuthStateChanged.
        if (ok) ChangeUser(CurrentUserId());
        return ok;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "HandleSigninResult");
        return false;
    }
}

// Stores everything SignInGuest needs to resume this guest. A new guest's id is written here after
// the sign-in has worked; after a failed first attempt nothing is stored by this path, and the
// next attempt generates another id.
void VORN_AuthController::SaveGuest(const std::string& guestId, const std::string& token) {
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    if (!config) return;
    config->GuestId = guestId;
    config->GuestToken = token;
    config->GuestNickname = GuestNickname;
    config->GuestPhotoIndex = GuestPhotoIndex;
    config->GuestPhotoUri = GuestPhotoUri;
    config->SaveConfig();
}

void VORN_AuthController::GuestFailureNotice() {
    const std::string message =
        IsOnline() ? ScriptLocalization::ERROR_GAME_SERVER() : ScriptLocalization::ERROR_CHECK_CONNECTION();
    GameManager::ShowErrorMessage(message, GameManager::kNoticeMoveTime, GUEST_NOTICE_SECONDS,
                                  GameManager::kOkCaption);
}

void VORN_AuthController::NetworkNotice(const std::string& onlineMessage) {
    GameManager::ShowErrorMessage(IsOnline() ? onlineMessage : ScriptLocalization::ERROR_CHECK_CONNECTION());
}

// ---- e-mail ----

MainTask<bool> VORN_AuthController::SignInWithEmailPassword(std::string email, std::string password,
                                                            uint64_t generation) {
    // The password is moved into the credential while the address is copied, because the address
    // is still needed for the notice and the record.
    MainTask<bool> link =
        LinkAccountTask(platform::cloud::Credential::EmailPassword(email, std::move(password)), generation);
    password.clear();
    const bool ok = co_await link;
    if (!IsCurrent(generation)) co_return false;
    // Reached for the current sign-in only, so a replaced attempt shows no password error.
    if (!ok) {
        GameManager::ShowErrorMessage(Format0(ScriptLocalization::ERROR_ACCOUNT_PASSWORD(), email));
        co_return false;
    }
    // The address is accepted when verification is switched off or the backend reports it
    // verified. Only then does the record become an e-mail account; an unverified sign-in leaves
    // by the path below.
    if (!VORN_ConfigController::VERIFY_EMAIL_ACCOUNT() || IsUserEmailVerified()) {
        VORN_User& record = RequireUser();
        record.AccountType = AUTH_ACCOUNT_TYPE::EMAIL;
        record.Email = email;
        co_return true;
    }
    // The mail can be sent because the cloud sign-in itself has succeeded and is left in place.
    // The result arrives later as a second notice, while the sign-in already fails with the first
    // one.
    VerifyEmail([](bool sent) {
        GameManager::ShowErrorMessage(sent ? ScriptLocalization::MSG_EMAIL_VALIDATION()
                                           : ScriptLocalization::ERROR_EMAIL_VALIDATION_FAIL());
    });
    GameManager::ShowErrorMessage(ScriptLocalization::ERROR_EMAIL_NOT_VALIDATED());
    co_return false;
}

void VORN_AuthController::ClearLoginPassword() {
    if (GameManager* shell = GameManager::Instance()) {
        // Overwrite before letting go, so the text does not linger in the freed buffer.
        std::fill(shell->CurrentLoginPassword.begin(), shell->CurrentLoginPassword.end(), '\0');
        shell->CurrentLoginPassword.clear();
    }
}

void VORN_AuthController::SignUp(const std::string& email, const std::string& password,
                                 BoolAction finishAction) {
    try {
        // Creates the cloud account through MailTask without touching the user record or
        // m_IsSignedIn; making the player signed in is the work of a separate Login.
        MailTask(kSignUp, email, password, std::move(finishAction)).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "SignUp");
        H::CallNextActionOnMainThread(finishAction, false);
    }
}

void VORN_AuthController::ResetPassword(const std::string& email, BoolAction finishAction) {
    try {
        MailTask(kResetMail, email, {}, std::move(finishAction)).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ResetPassword");
        H::CallNextActionOnMainThread(finishAction, false);
    }
}

void VORN_AuthController::VerifyEmail(BoolAction finishAction) {
    try {
        // Neither address nor password is passed, because the backend sends this mail to its
        // current user. Somebody must therefore be signed in to the cloud.
        MailTask(kVerifyMail, {}, {}, std::move(finishAction)).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VerifyEmail");
        H::CallNextActionOnMainThread(finishAction, false);
    }
}

// Shared body of sign-up, password reset and address verification: one request each, a logged
// outcome and one bool for the caller. Without an auth object no request is sent and the result
// stays false. There is no generation check, so the answer is reported even if a sign-out happened
// meanwhile.
MainTask<> VORN_AuthController::MailTask(int kind, std::string email, std::string password,
                                         BoolAction finishAction) {
    bool ok = false;
    try {
        if (platform::cloud::Auth* a = Auth()) {
            if (kind == kSignUp) {
                MainRequest<Outcome, SignInResult> create{[&](auto done) {
                    a->CreateUserWithEmailAndPassword(email, std::move(password), std::move(done));
                }};
                const auto [outcome, result] = co_await create;
                (void)result;
                ok = LogTaskCompletion(outcome, "SignUp");
            } else {
                MainRequest<Outcome> mail{[&](auto done) {
                    // Both mail requests answer with a bare Outcome and can share this wait;
                    // creating an account also delivers a SignInResult and needs its own.
                    if (kind == kResetMail)
                        a->SendPasswordResetEmail(email, std::move(done));
                    else
                        a->SendEmailVerification(std::move(done));
                }};
                const Outcome outcome = co_await mail;
                ok = LogTaskCompletion(outcome, kind == kResetMail ? "ResetPassword" : "VerifyEmail");
            }
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_AuthController");
        ok = false;
    }
    H::CallNextAction(finishAction, ok);
}

// ---- provider credential ----

void VORN_AuthController::LinkAccount(platform::cloud::Credential credential, BoolAction finishAction) {
    try {
        // The generation is read when the call is made, so a Logout before the answer makes the
        // link report false.
        Report(LinkAccountTask(std::move(credential), m_SignInGeneration), std::move(finishAction)).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LinkAccount");
        H::CallNextAction(finishAction, false);
    }
}

// Exchanges a credential for a cloud session and copies the resulting identity into the user
// record. The e-mail and Google legs both end here. The account type is left to the caller.
MainTask<bool> VORN_AuthController::LinkAccountTask(platform::cloud::Credential credential,
                                                    uint64_t generation) {
    platform::cloud::Auth* a = Auth();
    if (!a) co_return false;
    MainRequest<Outcome, SignInResult> signIn{
        [&](auto done) { a->SignInWithCredential(std::move(credential), std::move(done)); }};
    const auto [outcome, result] = co_await signIn;
    if (!IsCurrent(generation) || !LogTaskCompletion(outcome, "LinkAccount")) co_return false;
    VORN_User& record = RequireUser();
    // Runs before the cloud values are copied; it can set Email and SnsPhotoUri, which the lines
    // below do not touch.
    DumpDictionary(result.info.profile);
    // The auth is fetched anew after the wait, and a session that has vanished in the meantime
    // counts as failure.
    const auto current = Auth() ? Auth()->CurrentUser() : std::nullopt;
    if (!current) co_return false;
    record.UserId = current->uid;
    record.SnsDisplayName = current->displayName;
    co_return true;
}

// Walks the provider's profile table and its nested tables to pick out the address and the photo.
// An "email" key counts at depth 1 only, so one inside a nested table at depth 2 is ignored. A
// "url" key counts at every visited depth, and the last one visited wins. Tables deeper than
// MAX_PROFILE_DEPTH are skipped, which bounds the recursion.
void VORN_AuthController::DumpDictionary(const platform::Table& profile, int depth) {
    VORN_User* record = VORN_User::CurrentUser();
    if (!record || depth > MAX_PROFILE_DEPTH) return;
    for (const auto& entry : profile) {
        const std::string* key = entry.key.AsString();
        if (key && *key == "email" && depth == 1) record->Email = VORN_FormatHelper::ValueText(entry.value);
        if (key && *key == "url") record->SnsPhotoUri = VORN_FormatHelper::ValueText(entry.value);
        if (const platform::Table* nested = entry.value.AsTable()) DumpDictionary(*nested, depth + 1);
    }
}

// ---- provider legs ----

void VORN_AuthController::DoLoginApple(BoolAction finishAction) {
    // The three provider legs share DelayedStart and differ only in the type they pass.
    StartCoroutine(DelayedStart(AUTH_ACCOUNT_TYPE::APPLE, std::move(finishAction)));
}

void VORN_AuthController::DoLoginFacebook(BoolAction finishAction) {
    StartCoroutine(DelayedStart(AUTH_ACCOUNT_TYPE::FACEBOOK, std::move(finishAction)));
}

void VORN_AuthController::DoLoginGoogle(BoolAction finishAction) {
    StartCoroutine(DelayedStart(AUTH_ACCOUNT_TYPE::GOOGLE, std::move(finishAction)));
}

// Waits PROVIDER_START_DELAY seconds, then queues the provider's start on the main thread, so the
// provider does not open from inside the coroutine.
platform::Routine VORN_AuthController::DelayedStart(AUTH_ACCOUNT_TYPE type, BoolAction finishAction) {
    co_await platform::WaitForSeconds{PROVIDER_START_DELAY};
    platform::Weak<VORN_AuthController> self(this);
    Loom::QueueOnMainThread([self, type, finishAction] {
        VORN_AuthController* c = self.get();
        // The sign-in task is waiting for an answer, so a destroyed controller still has to report
        // failure.
        if (!c) return H::CallNextAction(finishAction, false);
        if (type == AUTH_ACCOUNT_TYPE::APPLE) {
            c->LoginApple(finishAction);
        } else if (type == AUTH_ACCOUNT_TYPE::GOOGLE) {
            // What remains is Facebook, handled by its own controller; when that is absent the leg
            // fails at once.
            c->LoginGoogle(finishAction);
        } else if (VORN_FbController* fb = VORN_FbController::Instance()) {
            fb->Connect(finishAction);
        } else {
            H::CallNextAction(finishAction, false);
        }
    });
}

void VORN_AuthController::LoginApple(BoolAction finishAction) {
    try {
        // Report delivers the task's bool to the callback that DelayedStart was given.
        Report(LoginAppleTask(m_SignInGeneration), std::move(finishAction)).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoginApple");
        H::CallNextAction(finishAction, false);
    }
}

// Maps the system language to the locale sent with the Apple request. Plain Chinese is treated as
// Traditional, and every language other than Chinese falls back to English.
std::string VORN_AuthController::AppleLanguage(platform::SystemLanguage language) {
    switch (language) {
        case platform::SystemLanguage::Chinese:
        case platform::SystemLanguage::ChineseTraditional:
            return "zh_TW";
        case platform::SystemLanguage::ChineseSimplified:
            return "zh_CN";
        default:
            return "en_US";
    }
}

// Apple sign-in goes through the backend's own provider flow, so there is no separate credential
// and no LinkAccountTask. Identity and profile are read from the cloud user afterwards, which is
// why SnsUid is the cloud uid here, while the Google leg stores Google's own user id.
MainTask<bool> VORN_AuthController::LoginAppleTask(uint64_t generation) {
    platform::cloud::Auth* a = Auth();
    if (!a) co_return false;
    platform::cloud::FederatedProviderRequest request;
    request.providerId = platform::cloud::kAppleProviderId;
    request.scopes = {"name"};
    request.customParameters = {{"language", AppleLanguage(player().System().Language())}};
    MainRequest<Outcome, SignInResult> signIn{
        [&](auto done) { a->SignInWithProvider(std::move(request), std::move(done)); }};
    const auto [outcome, result] = co_await signIn;
    (void)result;
    if (!IsCurrent(generation) || !LogTaskCompletion(outcome, "LoginApple")) co_return false;
    const auto current = Auth() ? Auth()->CurrentUser() : std::nullopt;
    if (!current) co_return false;
    VORN_User& record = RequireUser();
    record.AccountType = AUTH_ACCOUNT_TYPE::APPLE;
    record.SnsUid = current->uid;
    record.SnsDisplayName = current->displayName;
    record.Email = current->email;
    record.SnsPhotoUri = current->photoUrl;
    co_return true;
}

void VORN_AuthController::LoginGoogle(BoolAction finishAction) {
    try {
        Report(LoginGoogleTask(m_SignInGeneration), std::move(finishAction)).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoginGoogle");
        H::CallNextAction(finishAction, false);
    }
}

MainTask<bool> VORN_AuthController::LoginGoogleTask(uint64_t generation) {
    platform::sdk::GoogleSignIn* google = VORN_SdkConnection::Google();
    if (!google) co_return false;
    // Ends an earlier Google session first, so the new request does not simply continue with the
    // previous account.
    google->SignOut();
    MainRequest<platform::sdk::GoogleSignInResult> signIn{
        [google](auto done) { google->SignIn(std::move(done)); }};
    const platform::sdk::GoogleSignInResult result = co_await signIn;
    if (!IsCurrent(generation) || result.IsCanceled() || result.IsFaulted()) co_return false;
    VORN_User& record = RequireUser();
    // The record is filled before the link. LinkAccountTask later sets UserId, replaces
    // SnsDisplayName with the cloud user's name and may replace the address and photo from the
    // profile table.
    record.AccountType = AUTH_ACCOUNT_TYPE::GOOGLE;
    record.SnsUid = result.user.userId;
    record.SnsDisplayName = result.user.displayName;
    record.Email = result.user.email;
    record.SnsPhotoUri = result.user.imageUrl.value_or("");
    // A Google session alone is not enough: its id token is exchanged for a cloud session, and
    // that result decides the leg.
    MainTask<bool> link =
        LinkAccountTask(platform::cloud::Credential::Google(result.user.idToken), generation);
    co_return co_await link;
}

void VORN_AuthController::PrepareGoogleSignInConfiguration() {
    try {
        platform::sdk::GoogleSignIn* google = VORN_SdkConnection::Google();
        // An existing configuration is left alone, so creating the controller again does not
        // replace it.
        if (!google || google->Configuration()) return;
        platform::sdk::GoogleSignInConfiguration configuration;
        configuration.requestEmail = true;
        // LoginGoogleTask builds its cloud credential from the id token, so the token has to be
        // requested here.
        configuration.requestIdToken = true;
        configuration.requestProfile = true;
        configuration.webClientId = VORN_ConfigController::GOOGLE_SIGIN_WEB_CLIENTID();
        google->SetConfiguration(std::move(configuration));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PrepareGoogleSignInConfiguration");
    }
}

void VORN_AuthController::LogoutGoogle() {
    try {
        if (platform::sdk::GoogleSignIn* google = VORN_SdkConnection::Google()) google->SignOut();
    } catch (const std::exception&) {
        // A provider never keeps a sign-out from happening.
    }
}

// ---- sign-out and deletion ----

void VORN_AuthController::SignOut() {
    // Facebook, Google and the cloud backend are each guarded separately, so an exception from one
    // does not keep the others from being signed out.
    try {
        VORN_FbController::Logout();
    } catch (const std::exception&) {
    }
    LogoutGoogle();
    try {
        if (platform::cloud::Auth* a = Auth()) a->SignOut();
    } catch (const std::exception&) {
    }
}

// Ends the session in a fixed order: outdate running answers, let the record prepare, sign out
// everywhere, then clear the record and the local player. It runs to its end without waiting for
// an answer, which lets LoginInternal call it directly before a new sign-in.
void VORN_AuthController::Logout(BoolAction finishAction) {
    // Answers still on their way belong to the sign-in that is ending.
    ++m_SignInGeneration;
    m_IsSignedIn = false;
    bool ok = true;
    VORN_User* record = VORN_User::CurrentUser();
    try {
        // The record's hook comes before SignOut, while the cloud session still exists and can be
        // used.
        if (record) record->BeforeLogout();
        SignOut();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "Logout");
        ok = false;
    }
    // Guarded separately so that local state is cleared even when the sign-out above failed. An
    // exception here is logged but does not change the reported result.
    try {
        if (record) record->OnLogout();
        VORN_Player::ClearLocalPlayer();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "Logout");
    }
    ClearLoginPassword();
    // Called directly so that `user` and prevUserId are up to date before finishAction runs,
    // without waiting for the queued state event.
    AuthStateChanged();
    H::CallNextAction(finishAction, ok);
}

void VORN_AuthController::DeleteUser(BoolAction finishAction) {
    try {
        DeleteUserTask(std::move(finishAction)).Start();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DeleteUser");
        H::CallNextAction(finishAction, false);
    }
}

MainTask<> VORN_AuthController::DeleteUserTask(BoolAction finishAction) {
    platform::cloud::Auth* a = Auth();
    // Only a signed-in cloud user can be deleted; without one the answer is false and no request
    // goes out.
    if (!a || !a->CurrentUser()) {
        H::CallNextAction(finishAction, false);
        co_return;
    }
    MainRequest<Outcome> remove{[a](auto done) { a->DeleteCurrentUser(std::move(done)); }};
    const Outcome outcome = co_await remove;
    const bool ok = LogTaskCompletion(outcome, "DeleteUser");
    // Local sign-in state is touched only after the backend confirmed the deletion, so after a
    // failure the user is still signed in and the step can be repeated.
    if (ok) {
        VORN_User::LoadOldVersionUserId(true);
        // The auth is looked up again after the wait, and the session of the deleted account is
        // closed before AuthStateChanged reads the current user.
        if (platform::cloud::Auth* now = Auth()) now->SignOut();
        AuthStateChanged();
    }
    H::CallNextAction(finishAction, ok);
}
