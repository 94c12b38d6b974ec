/*
 * Exercises accounts, tokens and sessions by running a Backend and its Clients in one process and
 * comparing the answers. A test hands a helper a lambda that issues the call; the helper supplies
 * the callback, blocks until it fires and returns the outcome with the result. Clients made by the
 * fixture share its backend and settable clock, and an installation name ties a client to the
 * session that an earlier client of that name left behind. The later groups build backends of
 * their own to see where the token key comes from, and check that ID tokens name a user without
 * signing anyone in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/cloud/SqliteDb.h"
#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

using platform::Table;
using platform::Value;

// Turns the three most used sign-in calls into blocking ones. The lambdas capture their arguments
// by reference, which holds because SignIn issues the call and waits for its answer before it
// returns.
class AuthTest : public CloudTest {
protected:
    std::pair<Outcome, SignInResult> CreateEmail(Client& c, const std::string& email, const std::string& pw) {
        return SignIn([&](auto cb) { c.auth().CreateUserWithEmailAndPassword(email, pw, cb); });
    }
    std::pair<Outcome, SignInResult> SignInEmail(Client& c, const std::string& email, const std::string& pw) {
        return SignIn([&](auto cb) { c.auth().SignInWithEmailAndPassword(email, pw, cb); });
    }
    std::pair<Outcome, SignInResult> SignInToken(Client& c, const std::string& token) {
        return SignIn([&](auto cb) { c.auth().SignInWithCustomToken(token, cb); });
    }
};

// The account comes into being at the first sign-in with the token, not when the token is minted:
// that sign-in reports a new user, and the next one with the same token does not.
TEST_F(AuthTest, CustomTokenSignsInAndCreatesTheAccountOnce) {
    auto c = NewClient();
    auto token = backend().MintCustomToken("vn12345678901234567890", Table{{"nickname", "Ann"}});
    ASSERT_TRUE(token);
    auto [o, r] = SignInToken(*c, *token);
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_EQ(r.user.uid, "vn12345678901234567890");
    EXPECT_TRUE(r.info.isNewUser);
    EXPECT_EQ(*r.info.profile.GetString("nickname"), "Ann");
    ASSERT_TRUE(c->auth().CurrentUser());
    EXPECT_EQ(c->auth().CurrentUser()->uid, "vn12345678901234567890");
    // The same token is used a second time within its lifetime, so a custom token is not used up
    // by signing in.
    EXPECT_FALSE(SignInToken(*c, *token).second.info.isNewUser);
    // A slash would split the uid into two segments in paths such as /users/u1, and an empty uid
    // would leave no segment at all. Minting reports both by an empty result.
    EXPECT_FALSE(backend().MintCustomToken("bad/uid"));
    EXPECT_FALSE(backend().MintCustomToken(""));
    // A claim that cannot be written into a token gives none, as a bad uid does; nothing throws.
    EXPECT_FALSE(backend().MintCustomToken("u1", Table{{"nickname", std::string("Ann\xff")}}));
}

// Each case starts with a signed-in user and must end with none: a refused sign-in does not fall
// back to the user who was there before it.
TEST_F(AuthTest, RefusedSignInsLeaveNoCurrentUser) {
    auto c = NewClient();
    ASSERT_TRUE(CreateEmail(*c, "ann@example.com", "secret1").first.Ok());
    std::string good = *backend().MintCustomToken("u1");
    std::string forged = good;
    // Picks a last character that surely differs from the present one: an 'A' becomes 'B', and
    // every other character becomes 'A'.
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    TempFolder otherDir;
    BackendOptions otherOptions = Options(otherDir.Path());
    // Differs from kTestKey in its first byte, ff instead of 00. Both backends read the same
    // fixture clock, since both sets of options come from Options().
    otherOptions.tokenKeyHex = "ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    Backend otherKey(otherOptions);
    std::string foreign = *otherKey.MintCustomToken("u1");
    std::string providerToken = *backend().MintProviderToken(kGoogleProviderId, "g1");
    std::string stale = *backend().MintCustomToken("u1");
    Advance(2 * 3600 * 1000);  // past the one-hour lifetime of `stale`

    // The attempt is stored as a function so that it runs inside the loop, after the fresh
    // sign-in, and not while the table is being built.
    struct Case {
        const char* name;
        std::function<std::pair<Outcome, SignInResult>()> attempt;
        ErrorCode code;
    };
    std::vector<Case> cases = {
        {"wrong password", [&] { return SignInEmail(*c, "ann@example.com", "secret2"); },
         ErrorCode::WrongPassword},
        {"unknown address", [&] { return SignInEmail(*c, "bob@example.com", "secret1"); },
         ErrorCode::UserNotFound},
        {"bad address", [&] { return SignInEmail(*c, "ann", "secret1"); }, ErrorCode::InvalidEmail},
        {"forged token", [&] { return SignInToken(*c, forged); }, ErrorCode::InvalidCustomToken},
        {"token of another key", [&] { return SignInToken(*c, foreign); }, ErrorCode::InvalidCustomToken},
        {"not a token", [&] { return SignInToken(*c, "v1.abc.def"); }, ErrorCode::InvalidCustomToken},
        {"provider token as custom token", [&] { return SignInToken(*c, providerToken); },
         ErrorCode::InvalidCustomToken},
        {"expired token", [&] { return SignInToken(*c, stale); }, ErrorCode::InvalidCustomToken},
        {"custom token as provider token",
         [&] {
             // The token is one that the backend minted itself, but as a custom token; handed in
             // as a Google credential it gives InvalidCredential, not InvalidCustomToken.
             return SignIn([&](auto cb) { c->auth().SignInWithCredential(Credential::Google(good), cb); });
         },
         ErrorCode::InvalidCredential},
        {"google token as facebook token",
         [&] {
             return SignIn(
                 [&](auto cb) { c->auth().SignInWithCredential(Credential::Facebook(providerToken), cb); });
         },
         ErrorCode::InvalidCredential},
    };
    for (const auto& k : cases) {
        // The previous case left nobody signed in. Without this sign-in, the last check of the
        // loop would pass without showing that the refusal cleared the user.
        ASSERT_TRUE(SignInEmail(*c, "ann@example.com", "secret1").first.Ok());
        ASSERT_TRUE(c->auth().CurrentUser());
        auto [o, r] = k.attempt();
        EXPECT_EQ(o.code, k.code) << k.name << ": " << o.message;
        // The result of a refused sign-in carries an empty user, so a caller has to look at the
        // outcome before it uses the uid.
        EXPECT_TRUE(r.user.uid.empty()) << k.name;
        EXPECT_FALSE(c->auth().CurrentUser()) << k.name;
    }
}

// Deletes an account on one device and follows the effect on the others, first for a custom-token
// account and then for an email account.
TEST_F(AuthTest, DeletedUserIsRefusedEverywhere) {
    // Two installation names give two separate sessions for the same account, as on two real
    // devices.
    auto phone = NewClient("phone");
    auto tablet = NewClient("tablet");
    std::string oldToken = *backend().MintCustomToken("u1");
    ASSERT_TRUE(SignInToken(*phone, oldToken).first.Ok());
    ASSERT_TRUE(SignInToken(*tablet, oldToken).first.Ok());
    ASSERT_TRUE(SetJson(*phone, "/users/u1", R"({"n":"Ann"})").Ok());

    ASSERT_TRUE(Done([&](auto cb) { phone->auth().DeleteCurrentUser(cb); }).Ok());
    EXPECT_FALSE(phone->auth().CurrentUser());
    // The first deletion also signed the phone out, so the second finds no user to delete.
    EXPECT_EQ(Done([&](auto cb) { phone->auth().DeleteCurrentUser(cb); }).code, ErrorCode::NoSignedInUser);

    // The other device still believes it is signed in: its next request acts as nobody and signs it out.
    EXPECT_EQ(SetJson(*tablet, "/users/u1", R"({"n":"Eve"})").code, ErrorCode::PermissionDenied);
    EXPECT_FALSE(tablet->auth().CurrentUser());
    // The clock has not moved since this token was minted, so it is the deletion that makes it
    // invalid and not its age.
    EXPECT_EQ(SignInToken(*tablet, oldToken).first.code, ErrorCode::InvalidCustomToken);

    // A token issued after the deletion makes a fresh account of that uid; the old data stays.
    Advance(1);
    auto [o, r] = SignInToken(*tablet, *backend().MintCustomToken("u1"));
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_TRUE(r.info.isNewUser);
    // Database content is not tied to the life of the account: the value the phone wrote before
    // the deletion is readable to the new account of the same uid. It also shows that the tablet's
    // refused write changed nothing.
    EXPECT_EQ(GetJson(*tablet, "/users/u1"), R"({"n":"Ann"})");

    ASSERT_TRUE(CreateEmail(*phone, "ann@example.com", "secret1").first.Ok());
    auto watch = NewClient("watch");
    ASSERT_TRUE(SignInEmail(*watch, "ann@example.com", "secret1").first.Ok());
    ASSERT_TRUE(Done([&](auto cb) { phone->auth().DeleteCurrentUser(cb); }).Ok());
    EXPECT_EQ(SignInEmail(*phone, "ann@example.com", "secret1").first.code, ErrorCode::UserNotFound);
    // The session another device kept for the deleted account is not restored at its next start.
    watch.reset();
    // The new client takes the name "watch" again and so meets the session left by the one just
    // destroyed. That session's account is gone, so the client starts signed out.
    EXPECT_FALSE(NewClient("watch")->auth().CurrentUser());
}

// A session belongs to the account it signed in to: a later account made with the same uid does not
// bring the sessions of the deleted one back to life, and they cannot act on the new account.
TEST_F(AuthTest, SessionsOfADeletedAccountStayDeadWhenTheUidIsMadeAgain) {
    auto phone = NewClient("phone");
    auto tablet = NewClient("tablet");
    auto watch = NewClient("watch");
    std::string token = *backend().MintCustomToken("u1");
    // One token signs in all three devices, so their sessions belong to the same first account of
    // u1.
    for (auto* c : {phone.get(), tablet.get(), watch.get()}) ASSERT_TRUE(SignInToken(*c, token).first.Ok());
    ASSERT_TRUE(Done([&](auto cb) { phone->auth().DeleteCurrentUser(cb); }).Ok());
    // The clock stands still between the deletion and this mint. A token made in the same
    // millisecond as the deletion must still count as made after it.
    auto [o, r] = SignInToken(*phone, *backend().MintCustomToken("u1"));
    ASSERT_TRUE(o.Ok()) << o.message;
    ASSERT_TRUE(r.info.isNewUser);
    ASSERT_TRUE(SetJson(*phone, "/users/u1", R"({"n":"New"})").Ok());

    // The tablet and the watch learn of the deletion in different ways: a write is answered with
    // PermissionDenied, a request to delete the account with UserNotFound. Either answer signs the
    // device out.
    EXPECT_EQ(SetJson(*tablet, "/users/u1", R"({"n":"Old"})").code, ErrorCode::PermissionDenied);
    EXPECT_FALSE(tablet->auth().CurrentUser());
    EXPECT_EQ(Done([&](auto cb) { watch->auth().DeleteCurrentUser(cb); }).code, ErrorCode::UserNotFound);
    EXPECT_FALSE(watch->auth().CurrentUser());
    // The stale write did not reach the new account's data, and the Reload below shows that the
    // watch's deletion request did not remove the new account.
    EXPECT_EQ(GetJson(*phone, "/users/u1"), R"({"n":"New"})");
    EXPECT_TRUE(Done([&](auto cb) { phone->auth().Reload(cb); }).Ok());
    // The new account's own session goes on, also after a restart.
    phone.reset();
    // The old client is destroyed before its successor starts. A plain assignment would build the
    // new one first, and two clients of one installation would exist at the same time.
    phone = NewClient("phone");
    ASSERT_TRUE(phone->auth().CurrentUser());
    EXPECT_EQ(GetJson(*phone, "/users/u1"), R"({"n":"New"})");
}

// A token minted before its account's deletion stays revoked when the backend's clock steps back, and
// one minted after it works though its clock time is earlier.
TEST_F(AuthTest, RevocationDoesNotFollowTheClock) {
    auto c = NewClient();
    // Call this moment T. The deletion below happens at T minus 10 minutes and the second mint at
    // T minus 20, so comparing mint time with deletion time would give the wrong answer for both
    // tokens.
    std::string before = *backend().MintCustomToken("u1");
    ASSERT_TRUE(SignInToken(*c, before).first.Ok());
    Advance(-10 * 60 * 1000);
    ASSERT_TRUE(Done([&](auto cb) { c->auth().DeleteCurrentUser(cb); }).Ok());
    // By the clock this token is 10 minutes younger than the deletion, yet it must be refused.
    EXPECT_EQ(SignInToken(*c, before).first.code, ErrorCode::InvalidCustomToken);
    Advance(-10 * 60 * 1000);
    EXPECT_TRUE(SignInToken(*c, *backend().MintCustomToken("u1")).first.Ok());
    // Checked once more now that u1 exists again: the new account does not make the old token
    // valid.
    EXPECT_EQ(SignInToken(*c, before).first.code, ErrorCode::InvalidCustomToken);
}

// A file made before accounts had serials opens: its accounts and sessions go on as they were.
TEST_F(AuthTest, FileWithoutSerialsKeepsItsAccountsAndSessions) {
    {
        // The file has to exist before the backend does. The fixture creates its backend at the
        // first NewClient call, and this block ends before that, so the handle is closed by then.
        detail::SqliteDb old(m_dir.Path() / "cloud.sqlite3");
        // The rows hold one account, u1, with a session for the installation "phone", and one
        // deleted account, u2. The checks below need both.
        old.Exec(
            "CREATE TABLE accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL DEFAULT '',"
            " login_email TEXT UNIQUE, email_verified INTEGER NOT NULL DEFAULT 0,"
            " display_name TEXT NOT NULL DEFAULT '', photo_url TEXT NOT NULL DEFAULT '',"
            " pw_salt BLOB, pw_hash BLOB, pw_iterations INTEGER NOT NULL DEFAULT 0, created_ms INTEGER NOT "
            "NULL);"
            "CREATE TABLE deleted_accounts(uid TEXT PRIMARY KEY, deleted_ms INTEGER NOT NULL);"
            "CREATE TABLE sessions(installation TEXT PRIMARY KEY, uid TEXT NOT NULL, updated_ms INTEGER NOT "
            "NULL);"
            "INSERT INTO accounts(uid, created_ms) VALUES('u1', 1);"
            "INSERT INTO deleted_accounts(uid, deleted_ms) VALUES('u2', 1);"
            "INSERT INTO sessions(installation, uid, updated_ms) VALUES('phone', 'u1', 1);");
    }
    auto phone = NewClient("phone");
    // No sign-in has been made here: the user comes from the session row that the file holds for
    // "phone".
    ASSERT_TRUE(phone->auth().CurrentUser());
    EXPECT_TRUE(SetJson(*phone, "/users/u1", R"({"n":"Ann"})").Ok());
    // The old file lists u2 as deleted. A token minted now must still work and create the account
    // afresh.
    auto [o, r] = SignInToken(*phone, *backend().MintCustomToken("u2"));
    EXPECT_TRUE(o.Ok()) << o.message;
    EXPECT_TRUE(r.info.isNewUser);
}

// Follows one email account from creation through verification and password reset, and then looks
// for its passwords in the stored bytes.
TEST_F(AuthTest, EmailAccountsMailsAndPasswordStorage) {
    auto c = NewClient();
    auto [o, r] = CreateEmail(*c, " Ann@Example.com ", "secret1");
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_TRUE(r.info.isNewUser);
    EXPECT_EQ(r.user.email, "ann@example.com");
    ASSERT_EQ(r.user.providerData.size(), 1u);
    EXPECT_EQ(r.user.providerData[0].providerId, kPasswordProviderId);
    EXPECT_FALSE(r.user.emailVerified);

    Outcome dup = CreateEmail(*c, "ann@example.com", "another1").first;
    EXPECT_EQ(dup.code, ErrorCode::EmailAlreadyInUse);
    // The wording is checked as well as the code, so rephrasing this message breaks the test.
    EXPECT_NE(dup.message.find("already in use"), std::string::npos);
    // Five characters are too few for a password, while the seven of "secret1" were accepted
    // above.
    EXPECT_EQ(CreateEmail(*c, "bob@example.com", "12345").first.code, ErrorCode::WeakPassword);

    // Verification mail, then following its link.
    ASSERT_TRUE(SignInEmail(*c, "ann@example.com", "secret1").first.Ok());
    // The mail goes to the current user, which is why the test signs in again after the refused
    // creations.
    ASSERT_TRUE(Done([&](auto cb) { c->auth().SendEmailVerification(cb); }).Ok());
    auto mails = backend().Outbox();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].kind, "verify_email");
    EXPECT_EQ(mails[0].recipient, "ann@example.com");
    EXPECT_TRUE(backend().ApplyActionCode(mails[0].code).Ok());
    // A code works once; following the same link again is refused.
    EXPECT_EQ(backend().ApplyActionCode(mails[0].code).code, ErrorCode::InvalidActionCode);
    // The client holds its own copy of the user. The backend has changed, but the copy shows it
    // only after Reload.
    EXPECT_FALSE(c->auth().CurrentUser()->emailVerified);
    ASSERT_TRUE(Done([&](auto cb) { c->auth().Reload(cb); }).Ok());
    EXPECT_TRUE(c->auth().CurrentUser()->emailVerified);

    // Reset mail: unknown addresses are refused; the code sets a new password once.
    EXPECT_EQ(Done([&](auto cb) { c->auth().SendPasswordResetEmail("nobody@example.com", cb); }).code,
              ErrorCode::UserNotFound);
    ASSERT_TRUE(Done([&](auto cb) { c->auth().SendPasswordResetEmail("ann@example.com", cb); }).Ok());
    // Reading the outbox does not empty it: the verification mail is still at index 0 and the
    // reset mail follows at index 1.
    mails = backend().Outbox();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1].kind, "password_reset");
    // A password that is too weak does not use up the code, as the next line succeeds with the
    // same one.
    EXPECT_EQ(backend().ConfirmPasswordReset(mails[1].code, "short").code, ErrorCode::WeakPassword);
    EXPECT_TRUE(backend().ConfirmPasswordReset(mails[1].code, "newsecret").Ok());
    EXPECT_EQ(backend().ConfirmPasswordReset(mails[1].code, "newsecret2").code, ErrorCode::InvalidActionCode);
    EXPECT_EQ(SignInEmail(*c, "ann@example.com", "secret1").first.code, ErrorCode::WrongPassword);
    EXPECT_TRUE(SignInEmail(*c, "ann@example.com", "newsecret").first.Ok());

    // Only salted hashes are stored: the passwords appear nowhere in the file.
    c.reset();
    std::ifstream in(backend().DatabaseFile(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The backend is still open, so with SQLite's write-ahead log recent changes may stand in the
    // -wal file and not yet in the main one. Both have to be searched; if there is no -wal file,
    // nothing is appended.
    std::ifstream wal(backend().DatabaseFile().string() + "-wal", std::ios::binary);
    bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    // Without this check, a file that could not be read would let both searches below pass.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("newsecret"), std::string::npos);
    EXPECT_EQ(bytes.find("secret1"), std::string::npos);
}

// The provider's id for the person decides which account is used: the same id finds the account
// again, another id makes a new one, and linking adds an id to the user who is signed in.
TEST_F(AuthTest, ProviderCredentialsFindOrCreateTheLinkedAccount) {
    auto c = NewClient();
    Table googleProfile{
        {"name", "Ann G"}, {"email", "ann@gmail.example"}, {"picture", "https://img.example/a.png"}};
    // Mints a new token at every call, so it is the id in `sub` and not the token that leads back
    // to the same account.
    auto google = [&](const std::string& sub) {
        return SignIn([&](auto cb) {
            c->auth().SignInWithCredential(
                Credential::Google(*backend().MintProviderToken(kGoogleProviderId, sub, googleProfile)), cb);
        });
    };
    auto [o, first] = google("g-100");
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_TRUE(first.info.isNewUser);
    EXPECT_EQ(first.info.providerId, kGoogleProviderId);
    EXPECT_EQ(*first.info.profile.GetString("email"), "ann@gmail.example");
    EXPECT_EQ(first.user.displayName, "Ann G");
    EXPECT_EQ(first.user.photoUrl, "https://img.example/a.png");
    ASSERT_EQ(first.user.providerData.size(), 1u);
    // This uid is the person's id at the provider, not the uid of the account, which is
    // first.user.uid.
    EXPECT_EQ(first.user.providerData[0].uid, "g-100");
    auto again = google("g-100").second;
    EXPECT_FALSE(again.info.isNewUser);
    EXPECT_EQ(again.user.uid, first.user.uid);
    EXPECT_NE(google("g-200").second.user.uid, first.user.uid);

    // Facebook's picture is nested, so the photo address is taken from picture.data.url, while
    // Google gives it directly as picture. The profile handed to the caller keeps the nested form.
    Table fbProfile{{"id", "f1"},
                    {"name", "Fay"},
                    {"picture", Value(Table{{"data", Value(Table{{"url", "https://fb/p"}})}})}};
    auto [fo, fb] = SignIn([&](auto cb) {
        c->auth().SignInWithCredential(
            Credential::Facebook(*backend().MintProviderToken(kFacebookProviderId, "f1", fbProfile)), cb);
    });
    ASSERT_TRUE(fo.Ok()) << fo.message;
    EXPECT_EQ(fb.user.photoUrl, "https://fb/p");
    ASSERT_TRUE(fb.info.profile.GetTable("picture"));

    // Linking: a provider account belongs to one user only.
    auto linkGoogle = [&](const std::string& sub) {
        return SignIn([&](auto cb) {
            c->auth().LinkWithCredential(
                Credential::Google(*backend().MintProviderToken(kGoogleProviderId, sub)), cb);
        });
    };
    // The last sign-in was the Facebook one, so that user is the one being linked. "g-100" already
    // belongs to the first Google account and is refused.
    Outcome taken = linkGoogle("g-100").first;
    EXPECT_EQ(taken.code, ErrorCode::CredentialAlreadyInUse);
    EXPECT_NE(taken.message.find("already in use"), std::string::npos);
    auto [lo, linked] = linkGoogle("g-300");
    ASSERT_TRUE(lo.Ok()) << lo.message;
    EXPECT_EQ(linked.user.uid, fb.user.uid);
    // The two entries are the Facebook account from the sign-in and the Google account just
    // linked.
    EXPECT_EQ(linked.user.providerData.size(), 2u);
    // Nobody owns "g-400"; it is refused because this user already has a Google account linked
    // through "g-300".
    EXPECT_EQ(linkGoogle("g-400").first.code, ErrorCode::ProviderAlreadyLinked);
    EXPECT_EQ(c->auth().CurrentUser()->uid, fb.user.uid);  // a refused link keeps the user
    c->auth().SignOut();
    EXPECT_EQ(linkGoogle("g-500").first.code, ErrorCode::NoSignedInUser);
}

// A responder set on the backend plays the part of the provider's sign-in page: it returns an
// identity, or nothing if the person gave up.
TEST_F(AuthTest, FederatedProviderSignIn) {
    auto a = NewClient("device-a");
    auto b = NewClient("device-b");
    // The request sets no provider, and the result below names Apple.
    FederatedProviderRequest req;
    req.scopes = {"name"};
    req.customParameters = {{"language", "zh_TW"}};
    auto apple = [&](Client& c) { return SignIn([&](auto cb) { c.auth().SignInWithProvider(req, cb); }); };
    auto [o, r] = apple(*a);
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_EQ(r.info.providerId, kAppleProviderId);
    EXPECT_EQ(apple(*a).second.user.uid, r.user.uid);  // the same person on the same device
    EXPECT_NE(apple(*b).second.user.uid, r.user.uid);
    // The backend keeps the last request it got, which shows that scopes and custom parameters
    // arrive unchanged.
    auto seen = backend().LastFederatedRequest();
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->customParameters.size(), 1u);
    EXPECT_EQ(seen->customParameters[0].second, "zh_TW");
    EXPECT_EQ(seen->scopes, std::vector<std::string>{"name"});

    // Saved so that the default responder can be put back later. Only with it does device-a get
    // the same person as at the start.
    const FederatedResponder original = backend().GetFederatedResponder();
    ASSERT_TRUE(original);
    // An empty identity becomes Cancelled, and like other refused sign-ins it leaves nobody signed
    // in, although a user was there before.
    backend().SetFederatedResponder([](const FederatedProviderRequest&, const std::string&) {
        return std::optional<FederatedIdentity>();
    });
    EXPECT_EQ(apple(*a).first.code, ErrorCode::Cancelled);
    EXPECT_FALSE(a->auth().CurrentUser());
    backend().SetFederatedResponder(original);  // the default one back: the same person again
    EXPECT_EQ(apple(*a).second.user.uid, r.user.uid);
    backend().SetFederatedResponder([](const FederatedProviderRequest&, const std::string&) {
        return std::optional<FederatedIdentity>(
            FederatedIdentity{"apple-7", "Ann A", "ann@relay.example", ""});
    });
    // The name and address that the responder supplies end up in the user's record.
    auto named = apple(*a).second;
    EXPECT_EQ(named.user.displayName, "Ann A");
    EXPECT_EQ(named.user.email, "ann@relay.example");
}

// Listeners hear of a change of user, not of every sign-in, and the session of an installation
// outlives its client until somebody signs out.
TEST_F(AuthTest, StateEventsSessionsAndSignOutDuringSignIn) {
    auto c = NewClient("phone");
    // The listener runs on another thread, so the test holds this lock whenever it touches the
    // values the listener writes.
    std::mutex m;
    std::vector<std::string> events;
    std::thread::id eventThread;
    c->auth().AddStateListener([&](const std::optional<User>& u) {
        std::lock_guard lock(m);
        events.push_back(u ? u->uid : "-");
        eventThread = std::this_thread::get_id();
    });
    ASSERT_TRUE(SignInCustom(*c, backend(), "u1").first.Ok());
    ASSERT_TRUE(SignInCustom(*c, backend(), "u1").first.Ok());  // same user: no event
    ASSERT_TRUE(SignInCustom(*c, backend(), "u2").first.Ok());
    // Events arrive asynchronously; without the flush the list could be read before the last one
    // is in it.
    c->Flush();
    {
        std::lock_guard lock(m);
        // Registering the listener while signed out gave no event, and going from u1 straight to
        // u2 gives no "-" in between.
        EXPECT_EQ(events, (std::vector<std::string>{"u1", "u2"}));
        EXPECT_NE(eventThread, std::this_thread::get_id());
    }

    // A restart of the same installation is still signed in.
    c.reset();
    c = NewClient("phone");
    ASSERT_TRUE(c->auth().CurrentUser());
    EXPECT_EQ(c->auth().CurrentUser()->uid, "u2");
    c->auth().SignOut();
    EXPECT_FALSE(c->auth().CurrentUser());
    c.reset();
    c = NewClient("phone");
    // Signing out ended the stored session too, so the next start of the same installation has
    // nothing to restore.
    EXPECT_FALSE(c->auth().CurrentUser());

    // A sign-in overtaken by a sign-out ends cancelled and signs nobody in.
    c->InjectFault({RequestKind::Auth, "/auth/signin", FaultAction::Hold});
    std::promise<Outcome> p;
    // Issued directly and not through SignIn, which would block here waiting for an answer that
    // cannot come while the request is held.
    c->auth().SignInWithCustomToken(*backend().MintCustomToken("u3"),
                                    [&](const Outcome& o, const SignInResult&) { p.set_value(o); });
    while (c->HeldCount() == 0) std::this_thread::yield();
    // The order matters: the loop above waits until the sign-in is really held, then the sign-out
    // overtakes it, and only then is it let go.
    c->auth().SignOut();
    c->ReleaseHeld();
    EXPECT_EQ(Await(p.get_future()).code, ErrorCode::Cancelled);
    EXPECT_FALSE(c->auth().CurrentUser());
}

}  // namespace
}  // namespace cloudtest

namespace cloudtest {
namespace {

// Uses a new client for each call, so the answer depends on the token and the backend alone and
// not on who was signed in before.
bool SignsIn(Backend& b, const std::string& token) {
    Client c(b);
    std::promise<Outcome> p;
    c.auth().SignInWithCustomToken(token, [&](const Outcome& r, const SignInResult&) { p.set_value(r); });
    return Await(p.get_future()).Ok();
}

// Without a key in the options or the settings file, a data folder makes its own key at the first
// start, owner-only, and keeps it: a token minted before a restart still signs in after it, and
// another folder's key is another key.
TEST(BackendSettings, TokenKeyIsMadeOnceInTheDataFolder) {
    TempFolder dir;
    BackendOptions o;
    // This subfolder does not exist yet. The backend has to create it before it can write the key
    // file there.
    o.dataDir = dir.Path() / "data";
    o.passwordIterations = 1000;
    const auto keyFile = o.dataDir / kTokenKeyFileName;
    std::string token;
    {
        Backend first(o);  // assets/config/services.json of the source tree: it holds no key
        ASSERT_TRUE(std::filesystem::exists(keyFile));
        // The mask keeps the nine permission bits, so the comparison amounts to mode 0600 exactly.
        EXPECT_EQ(std::filesystem::status(keyFile).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        token = *first.MintCustomToken("u1");
        EXPECT_TRUE(SignsIn(first, token));
    }
    std::ifstream in(keyFile);
    std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(key.size(), 65u);  // 32 bytes in hex and a line end
    // The key is returned without its line end, so one is added before comparing it with the
    // file's content.
    EXPECT_EQ(LoadTokenKey(o) + "\n", key);
    // Starts on the same folder after the first backend is gone, and must take the stored key
    // instead of making another.
    Backend again(o);
    EXPECT_TRUE(SignsIn(again, token));
    BackendOptions elsewhere = o;
    elsewhere.dataDir = dir.Path() / "other";
    Backend other(elsewhere);
    EXPECT_FALSE(SignsIn(other, token));
    EXPECT_NE(LoadTokenKey(elsewhere), LoadTokenKey(o));

    // A key given in the options makes no key file.
    TempFolder fixed;
    Backend withKey(TestBackendOptions(fixed.Path()));
    EXPECT_FALSE(std::filesystem::exists(fixed.Path() / kTokenKeyFileName));

    // A key file that is not a key stops the start rather than being replaced.
    std::ofstream(keyFile, std::ios::trunc) << "abc\n";
    // The temporary stream above is closed at the end of its statement, so the bad content is on
    // disk before this start reads it.
    EXPECT_THROW(Backend b(o), std::runtime_error);
}

// A key in the settings file takes the place of the generated one, and a settings file that cannot
// be used stops the start instead of falling back to a generated key.
TEST(BackendSettings, TokenKeyOfTheSettingsFileIsUsedWhenGiven) {
    TempFolder dir;
    BackendOptions o;
    o.dataDir = dir.Path() / "data";
    o.passwordIterations = 1000;
    o.servicesConfig = dir.Path() / "services.json";
    // The raw pieces and kTestKey join into one JSON object, and the stream is closed at the
    // semicolon, before the backend reads the file.
    std::ofstream(o.servicesConfig) << R"({"cloud":{"token_key":")" << kTestKey << R"("}})";
    Backend fromFile(o);
    Backend fixed(TestBackendOptions(dir.Path() / "fixed"));
    // A token minted by one backend and accepted by the other shows that both use the same key,
    // though their data folders differ.
    EXPECT_TRUE(SignsIn(fromFile, *fixed.MintCustomToken("u1")));
    EXPECT_FALSE(std::filesystem::exists(o.dataDir / kTokenKeyFileName));

    // In turn: a key that is too short, a key that is a number, text that is not JSON, and JSON
    // whose root is not an object.
    for (const char* text :
         {R"({"cloud":{"token_key":"abc"}})", R"({"cloud":{"token_key":7}})", "not json", "[]"}) {
        std::ofstream(o.servicesConfig, std::ios::trunc) << text;
        EXPECT_THROW(Backend b(o), std::runtime_error) << text;
    }
    BackendOptions missing = o;
    // Naming a settings file that does not exist is an error, not the same as having no key.
    missing.servicesConfig = dir.Path() / "none.json";
    EXPECT_THROW(Backend b(missing), std::runtime_error);
}

}  // namespace
}  // namespace cloudtest

namespace cloudtest {
namespace {

using namespace platform::cloud;
using namespace testing_support;

// Adds a blocking GetIdToken, because that callback delivers a string and fits neither SignIn nor
// Done of the fixture.
class IdTokenTest : public CloudTest {
protected:
    std::pair<Outcome, std::string> GetIdToken(Client& c) {
        std::promise<std::pair<Outcome, std::string>> p;
        c.auth().GetIdToken([&](const Outcome& o, const std::string& t) { p.set_value({o, t}); });
        return Await(p.get_future());
    }
};

// ID tokens and custom tokens are not interchangeable: each is refused where the other is
// expected, although both come from the same backend.
TEST_F(IdTokenTest, TheBackendTellsWhoAnIdTokenBelongsTo) {
    auto phone = NewClient();
    ASSERT_TRUE(SignInCustom(*phone, backend(), "ann").first.Ok());
    auto [o, token] = GetIdToken(*phone);
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_EQ(backend().VerifyIdToken(token), "ann");

    std::string tampered = token;
    // Changes one character in the middle of the token, choosing a replacement that surely differs
    // from the one there.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    const std::string custom = *backend().MintCustomToken("ann");
    for (const std::string& bad : {std::string(), std::string("v1.x.y"), tampered, custom}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(backend().VerifyIdToken(bad));
    }
    // Nor does an ID token sign in.
    auto signIn = SignIn([&](auto cb) { phone->auth().SignInWithCustomToken(token, cb); });
    EXPECT_EQ(signIn.first.code, ErrorCode::InvalidCustomToken);
}

TEST_F(IdTokenTest, TokensExpireAndDieWithTheirAccount) {
    auto phone = NewClient();
    ASSERT_TRUE(SignInCustom(*phone, backend(), "bob").first.Ok());
    const std::string first = GetIdToken(*phone).second;
    // Moves the clock by exactly one hour, 3,600,000 ms. The token is already refused at that age,
    // so the limit itself is outside its lifetime.
    Advance(3600 * 1000);
    EXPECT_FALSE(backend().VerifyIdToken(first));  // an hour old
    // The client has to deliver a token that is valid now and not the expired one it handed out
    // before.
    const std::string second = GetIdToken(*phone).second;
    EXPECT_EQ(backend().VerifyIdToken(second), "bob");
    ASSERT_TRUE(Done([&](auto cb) { phone->auth().DeleteCurrentUser(cb); }).Ok());
    EXPECT_FALSE(backend().VerifyIdToken(second));
    // Made again, the account does not take the old account's tokens.
    ASSERT_TRUE(SignInCustom(*phone, backend(), "bob").first.Ok());
    // The uid is the same and the token is less than an hour old, but it was issued to the deleted
    // account.
    EXPECT_FALSE(backend().VerifyIdToken(second));
    EXPECT_EQ(backend().VerifyIdToken(GetIdToken(*phone).second), "bob");
}

TEST_F(IdTokenTest, NobodySignedInGetsNoToken) {
    auto phone = NewClient();
    auto [o, token] = GetIdToken(*phone);
    EXPECT_EQ(o.code, ErrorCode::NoSignedInUser);
    EXPECT_TRUE(token.empty());
}

}  // namespace
}  // namespace cloudtest
