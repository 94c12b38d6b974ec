/*
 * Carries out sign-in, account linking, mail and token requests as jobs posted to the client core,
 * and reports each through a callback. A public method fixes what belongs to the moment of the
 * call, then hands a body to RunSignIn or RunForUser, both built on Run. The body does the
 * database work and returns an Attempt; the finishing step delivers it and, for a sign-in, first
 * updates the current user. Where a body checks and then writes, returning before Commit abandons
 * the transaction. Sign-out, the current user and the listeners bypass the queue and go straight
 * to the core.
 */
#include "platform/cloud/Auth.h"

#include <nlohmann/json.hpp>

#include "platform/cloud/AccountStore.h"
#include "platform/cloud/ClientCore.h"
#include "platform/cloud/CloudPath.h"
#include "platform/cloud/PasswordHasher.h"

namespace platform::cloud {

using detail::ClientCore;
using detail::Issuer;
using detail::SqliteTx;
using Json = nlohmann::ordered_json;

namespace {

// Used for ids made here; the uid in a custom token may have another length.
constexpr size_t kUidLength = 28;

// What a body hands to its finishing step. A default one stands for success: bodies return {} or
// leave outcome untouched when all went well.
struct Attempt {
    Outcome outcome;
    SignInResult result;
    int64_t serial = 0;  // of the signed-in account, for a sign-in
};

Attempt Fail(ErrorCode code, const std::string& detail = {}) {
    return {Outcome::Error(code, detail), {}};
}

// Ids of deleted accounts are skipped too, since a new account under such an id would inherit the
// old one's revocation record. Call it inside the write transaction that inserts the account, so
// that the id cannot be taken in between.
std::string NewUid(detail::SqliteDb& db) {
    while (true) {
        std::string uid = detail::RandomId(kUidLength);
        if (!detail::FindAccount(db, uid) && !detail::AccountDeletedSerial(db, uid)) return uid;
    }
}

// Runs a request on the worker: fault checks, then body; failures thrown inside become Internal.
template <class Body, class Finish>
void Run(ClientCore& core, std::string faultPath, Body body, Finish finish) {
    // The job owns the path, body and finish but holds core by reference, so core must outlive the
    // jobs posted to it.
    core.Post([&core, faultPath = std::move(faultPath), body = std::move(body),
               finish = std::move(finish)]() mutable {
        Attempt a;
        // A fault replaces the body entirely: nothing is read or written, and finish sees the
        // fault as the outcome.
        if (auto fault = core.CheckFaults(RequestKind::Auth, {faultPath})) {
            a.outcome = *fault;
        } else {
            try {
                a = body();
            } catch (const std::exception& e) {
                a = Fail(ErrorCode::Internal, e.what());
            }
        }
        // Stands outside the try, so success, fault and exception all come through here once and
        // the caller gets an answer in each case.
        finish(std::move(a));
    });
}

// A sign-in: on success its user becomes current (unless a SignOut came after it); on failure no
// user stays signed in.
template <class Body>
void RunSignIn(ClientCore& core, std::string faultPath, Body body, Auth::SignInDone done) {
    // Issuer and epoch are taken at the call, not in the job. Read later, the epoch would already
    // include a sign-out made while the job was waiting, and that sign-out could no longer cancel
    // the sign-in.
    Issuer issuer = detail::CaptureIssuer();
    uint64_t epoch = core.AuthEpoch();
    Run(core, std::move(faultPath), std::move(body),
        [&core, issuer, epoch, done = std::move(done)](Attempt a) {
            if (a.outcome.Ok()) {
                // By now the body has committed. A sign-in refused here ends as Cancelled, but an
                // account or link that it created stays in the database.
                if (!core.AcceptSignIn(epoch, a.result.user, a.serial)) {
                    a = Fail(ErrorCode::Cancelled, "signed out before the sign-in completed");
                }
            } else {
                a.result = {};
                // Applies only while the epoch is unchanged: after a sign-out, a late failure must
                // not throw out a user who has signed in since.
                if (core.AuthEpoch() == epoch) core.DropUser("");
            }
            // The lambda refers to locals of this call, so it relies on Deliver running it before
            // returning.
            core.Deliver(issuer, [&] {
                if (done) done(a.outcome, a.result);
            });
        });
}

// A request about the current user as it was when issued.
template <class Body>
void RunForUser(ClientCore& core, std::string faultPath, Body body, Auth::SignInDone done) {
    Issuer issuer = detail::CaptureIssuer();
    // Read at the call, so a change of user while the job waits does not redirect the request: a
    // deletion issued for one user never hits the next.
    std::string uid = core.CurrentUid();
    Run(
        core, std::move(faultPath),
        [&core, uid, body = std::move(body)]() mutable -> Attempt {
            // Tested in the job and not at the call, so that this error also arrives through done.
            if (uid.empty()) return Fail(ErrorCode::NoSignedInUser);
            // Gone, or a later account of the same uid: not this session's account.
            bool gone = false;
            if (core.EffectiveUid(uid, gone).empty()) {
                core.DropUser(uid);
                return Fail(ErrorCode::UserNotFound);
            }
            return body(uid);
        },
        [&core, issuer, done = std::move(done)](Attempt a) {
            core.Deliver(issuer, [&] {
                if (done) done(a.outcome, a.result);
            });
        });
}

// Lets methods whose callback takes only an outcome use the same runners. The wrapper itself is
// never empty, even for an empty done, which is why SendPasswordResetEmail can call it without a
// test.
Auth::SignInDone Plain(Auth::Done done) {
    return [done = std::move(done)](const Outcome& o, const SignInResult&) {
        if (done) done(o);
    };
}

// The provider fields a new account starts from.
UserInfo InfoFromProfile(const std::string& provider, const std::string& subject,
                         const platform::Table& profile) {
    UserInfo info;
    info.providerId = provider;
    info.uid = subject;
    // Fields not found stay empty, which the account functions treat as "not known".
    if (auto* s = profile.GetString("name")) info.displayName = *s;
    if (auto* s = profile.GetString("email")) info.email = *s;
    if (auto* s = profile.GetString("picture")) {
        info.photoUrl = *s;
    } else {
        // A picture given as a nested record ("picture" -> "data" -> "url"): the first "url" text found,
        // no deeper than a provider's profile goes, so a hostile token cannot make the walk run long.
        constexpr int kMaxProfileDepth = 8;
        // A std::function, because the lambda has to call itself. The search starts at the whole
        // profile, so a "url" in a nested record other than "picture" counts as well.
        std::function<const std::string*(const platform::Table&, int)> findUrl =
            [&](const platform::Table& t, int depth) -> const std::string* {
            if (auto* u = t.GetString("url")) return u;
            // The profile is depth 1, "picture" 2 and its "data" 3. A record at depth 8 is still
            // asked for its own "url", but its children are not entered.
            if (depth >= kMaxProfileDepth) return nullptr;
            for (const auto& e : t) {
                if (auto* sub = e.value.AsTable()) {
                    if (auto* u = findUrl(*sub, depth + 1)) return u;
                }
            }
            return nullptr;
        };
        if (auto* u = findUrl(profile, 1)) info.photoUrl = *u;
    }
    return info;
}

// Finds or creates the account linked to (provider, subject).
Attempt SignInAsIdentity(ClientCore& core, const std::string& provider, const std::string& subject,
                         const platform::Table& profile) {
    auto& db = core.Db();
    UserInfo info = InfoFromProfile(provider, subject, profile);
    // Lookup, account and link share one write transaction, so two first sign-ins of the same
    // identity cannot create two accounts.
    SqliteTx tx(db, true);
    bool isNew = false;
    auto uid = detail::FindLinkedUid(db, provider, subject);
    if (!uid) {
        // loginEmail stays empty: the provider's address is only shown and opens no password
        // sign-in. It is not matched against existing accounts either, so two accounts may show
        // the same address.
        detail::AccountRow row;
        row.uid = NewUid(db);
        row.email = info.email;
        row.displayName = info.displayName;
        row.photoUrl = info.photoUrl;
        detail::InsertAccount(db, row, core.Backend().NowMs());
        uid = row.uid;
        isNew = true;
    }
    // Runs for a known identity too. The uid is then unchanged and only the link's address, name
    // and photo are refreshed; the account row keeps its own.
    detail::InsertLink(db, provider, subject, *uid, info);
    // Read back before the commit, so that the user, with the link just written, and the serial
    // describe the same state.
    auto user = detail::LoadUser(db, *uid);
    auto account = detail::FindAccount(db, *uid);
    tx.Commit();
    if (!user || !account) return Fail(ErrorCode::Internal, "linked account missing");
    Attempt a;
    a.serial = account->serial;
    a.result.user = std::move(*user);
    a.result.info.providerId = provider;
    a.result.info.profile = profile;
    a.result.info.isNewUser = isNew;
    return a;
}

struct ProviderClaim {
    std::string subject;
    platform::Table profile;
};

// All failures look alike to the callers, which report InvalidCredential without saying which
// check failed.
std::optional<ProviderClaim> VerifyProviderToken(ClientCore& core, const std::string& provider,
                                                 const std::string& token) {
    auto payload = core.Backend().signer->Verify(token);
    if (!payload) return std::nullopt;
    const Json& p = *payload;
    // Null for a missing key or a value that is not text. The pointer leads into payload and is
    // valid only as long as that lives.
    auto text = [&](const char* k) -> const std::string* {
        auto it = p.find(k);
        return it != p.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    auto* typ = text("typ");
    auto* prov = text("provider");
    auto* sub = text("sub");
    auto exp = p.find("exp");
    // Custom and ID tokens go through the same signer, so a good signature is not enough: typ
    // keeps one kind from being used as another, and provider keeps a token from being presented
    // under a different provider's name.
    if (!typ || *typ != "provider" || !prov || *prov != provider || !sub || sub->empty() ||
        sub->size() > 256) {
        return std::nullopt;
    }
    // Times are in milliseconds, and a token whose exp equals the present moment has already
    // expired.
    if (exp == p.end() || !exp->is_number_integer() || exp->get<int64_t>() <= core.Backend().NowMs()) {
        return std::nullopt;
    }
    ProviderClaim c;
    c.subject = *sub;
    auto prof = p.find("profile");
    // A token without a profile is accepted with an empty one; a profile that cannot be converted
    // refuses the whole token.
    if (prof != p.end()) {
        auto t = platform::TableFromJson(*prof);
        if (!t) return std::nullopt;
        c.profile = std::move(*t);
    }
    return c;
}

Attempt SignInEmail(ClientCore& core, const std::string& email, const std::string& password) {
    auto address = detail::NormalizeEmail(email);
    if (!address) return Fail(ErrorCode::InvalidEmail);
    auto& db = core.Db();
    auto row = detail::FindAccountByLoginEmail(db, *address);
    if (!row) return Fail(ErrorCode::UserNotFound);
    // The length is tested first, so an oversized password never reaches the slow hash. Both cases
    // give the same error.
    if (password.size() > detail::kMaxPasswordBytes || !detail::VerifyPassword(password, row->password)) {
        return Fail(ErrorCode::WrongPassword);
    }
    int64_t wanted = core.Backend().options.passwordIterations;
    // Raises the cost of old hashes at sign-in, when the clear password is at hand. With 50000
    // wanted, a row at 10000 is hashed again and one at 80000 is left alone. The hash is computed
    // before the transaction, which then covers only the update.
    if (row->password.iterations < wanted) {
        auto hash = detail::HashPassword(password, wanted);
        SqliteTx tx(db, true);
        detail::SetAccountPassword(db, row->uid, row->loginEmail, hash);
        tx.Commit();
    }
    auto user = detail::LoadUser(db, row->uid);
    if (!user) return Fail(ErrorCode::UserNotFound);
    Attempt a;
    a.serial = row->serial;
    a.result.user = std::move(*user);
    a.result.info.providerId = kPasswordProviderId;
    return a;
}

}  // namespace

// The token itself names the uid. An unknown uid gets an account with no address, name or photo,
// and no provider link is written: later sign-ins find it by uid alone. The claims are returned in
// the result but not stored.
void Auth::SignInWithCustomToken(std::string token, SignInDone done) {
    ClientCore& core = m_core;
    RunSignIn(
        core, "/auth/signin/custom",
        [&core, token = std::move(token)]() -> Attempt {
            auto payload = core.Backend().signer->Verify(token);
            if (!payload) return Fail(ErrorCode::InvalidCustomToken);
            const Json& p = *payload;
            auto typ = p.find("typ");
            auto uidIt = p.find("uid");
            auto iat = p.find("iat");
            auto exp = p.find("exp");
            auto ser = p.find("ser");
            if (typ == p.end() || *typ != "custom" || uidIt == p.end() || !uidIt->is_string() ||
                iat == p.end() || !iat->is_number_integer() || exp == p.end() || !exp->is_number_integer() ||
                ser == p.end() || !ser->is_number_integer()) {
                return Fail(ErrorCode::InvalidCustomToken);
            }
            std::string uid = uidIt->get<std::string>();
            // The uid becomes the account's key as it stands, so its form is checked even though
            // the token's signature is good.
            if (!detail::IsSafeId(uid)) return Fail(ErrorCode::InvalidCustomToken);
            if (exp->get<int64_t>() <= core.Backend().NowMs())
                return Fail(ErrorCode::InvalidCustomToken, "expired");
            platform::Table claims;
            if (auto c = p.find("claims"); c != p.end()) {
                auto t = platform::TableFromJson(*c);
                if (!t) return Fail(ErrorCode::InvalidCustomToken);
                claims = std::move(*t);
            }
            auto& db = core.Db();
            // The revocation check and the creation run under one write lock, so a deletion cannot
            // slip in between them.
            SqliteTx tx(db, true);
            // Revoked when minted before the account's deletion; the serial, unlike the clock, never
            // goes back.
            if (auto deleted = detail::AccountDeletedSerial(db, uid);
                deleted && ser->get<int64_t>() < *deleted) {
                // Only a smaller serial is refused. After a deletion at 7, a token with 6 is
                // revoked, while one with 7 was minted afterwards and may create the account
                // again, which then gets 8 or more.
                return Fail(ErrorCode::InvalidCustomToken, "revoked");
            }
            bool isNew = false;
            if (!detail::FindAccount(db, uid)) {
                detail::AccountRow row;
                row.uid = uid;
                detail::InsertAccount(db, row, core.Backend().NowMs());
                isNew = true;
            }
            auto user = detail::LoadUser(db, uid);
            auto account = detail::FindAccount(db, uid);
            tx.Commit();
            if (!user || !account) return Fail(ErrorCode::Internal, "account missing");
            Attempt a;
            a.serial = account->serial;
            a.result.user = std::move(*user);
            a.result.info.providerId = kCustomProviderId;
            a.result.info.profile = std::move(claims);
            a.result.info.isNewUser = isNew;
            return a;
        },
        std::move(done));
}

// Shares the credential path, including its fault path, which ends in the password provider's id.
void Auth::SignInWithEmailAndPassword(std::string email, std::string password, SignInDone done) {
    SignInWithCredential(Credential::EmailPassword(std::move(email), std::move(password)), std::move(done));
}

void Auth::CreateUserWithEmailAndPassword(std::string email, std::string password, SignInDone done) {
    ClientCore& core = m_core;
    RunSignIn(
        core, "/auth/create",
        [&core, email = std::move(email), password = std::move(password)]() -> Attempt {
            // The cheap checks come first, so a bad address or password is refused before any
            // hashing.
            auto address = detail::NormalizeEmail(email);
            if (!address) return Fail(ErrorCode::InvalidEmail);
            if (auto refused = detail::CheckNewPassword(password)) return {*refused, {}};
            auto& db = core.Db();
            // The slow hash is made before the write lock is taken.
            auto hash = detail::HashPassword(password, core.Backend().options.passwordIterations);
            SqliteTx tx(db, true);
            // Asked under the write lock: of two creations with the same address, the second gets
            // this error and not a UNIQUE violation reported as Internal. Addresses that differ
            // only in letter case count as the same.
            if (detail::FindAccountByLoginEmail(db, *address)) return Fail(ErrorCode::EmailAlreadyInUse);
            detail::AccountRow row;
            row.uid = NewUid(db);
            row.email = *address;
            row.loginEmail = *address;
            row.password = hash;
            detail::InsertAccount(db, row, core.Backend().NowMs());
            auto user = detail::LoadUser(db, row.uid);
            auto account = detail::FindAccount(db, row.uid);
            tx.Commit();
            if (!user || !account) return Fail(ErrorCode::Internal, "account missing");
            Attempt a;
            a.serial = account->serial;
            a.result.user = std::move(*user);
            a.result.info.providerId = kPasswordProviderId;
            a.result.info.isNewUser = true;
            return a;
        },
        std::move(done));
}

void Auth::SignInWithCredential(Credential credential, SignInDone done) {
    ClientCore& core = m_core;
    // Taken before the credential is moved into the job.
    std::string provider = credential.ProviderId();
    RunSignIn(
        core, "/auth/signin/" + provider,
        [&core, credential = std::move(credential)]() -> Attempt {
            if (credential.ProviderId() == kPasswordProviderId) {
                return SignInEmail(core, credential.Email(), credential.Secret());
            }
            auto claim = VerifyProviderToken(core, credential.ProviderId(), credential.Secret());
            if (!claim) return Fail(ErrorCode::InvalidCredential);
            return SignInAsIdentity(core, credential.ProviderId(), claim->subject, claim->profile);
        },
        std::move(done));
}

void Auth::SignInWithProvider(FederatedProviderRequest request, SignInDone done) {
    ClientCore& core = m_core;
    std::string provider = request.providerId;
    RunSignIn(
        core, "/auth/signin/" + provider,
        [&core, request = std::move(request)]() -> Attempt {
            // Limits what can end up in provider_links, where provider and subject form the key.
            if (request.providerId.empty() || request.providerId.size() > 64 ||
                !detail::IsValidUtf8(request.providerId)) {
                return Fail(ErrorCode::InvalidArgument, "no provider id");
            }
            // Recorded before the responder is asked, so requests that end up cancelled are
            // recorded as well.
            core.Backend().RecordFederatedRequest(request);
            auto responder = core.Backend().Responder();
            // A missing responder and one that returns nothing both end as Cancelled.
            std::optional<FederatedIdentity> id;
            if (responder) id = responder(request, core.Installation());
            if (!id) return Fail(ErrorCode::Cancelled, "the sign-in was cancelled at the provider");
            if (id->subject.empty() || id->subject.size() > 256 || !detail::IsValidUtf8(id->subject)) {
                return Fail(ErrorCode::InvalidCredential);
            }
            // Uses the keys that InfoFromProfile reads. Empty values are left out, so the profile
            // given to the caller holds only what the provider supplied.
            platform::Table profile;
            if (!id->displayName.empty()) profile.Set("name", id->displayName);
            if (!id->email.empty()) profile.Set("email", id->email);
            if (!id->photoUrl.empty()) profile.Set("picture", id->photoUrl);
            return SignInAsIdentity(core, request.providerId, id->subject, profile);
        },
        std::move(done));
}

// Adds a sign-in method to the account that was current at the call. A failure leaves that user
// signed in, unlike a failed sign-in, unless the account turns out to be gone.
void Auth::LinkWithCredential(Credential credential, SignInDone done) {
    ClientCore& core = m_core;
    RunForUser(
        core, "/auth/link",
        [&core, credential = std::move(credential)](const std::string& uid) -> Attempt {
            auto& db = core.Db();
            Attempt a;
            if (credential.ProviderId() == kPasswordProviderId) {
                auto address = detail::NormalizeEmail(credential.Email());
                if (!address) return Fail(ErrorCode::InvalidEmail);
                if (auto refused = detail::CheckNewPassword(credential.Secret())) return {*refused, {}};
                auto hash =
                    detail::HashPassword(credential.Secret(), core.Backend().options.passwordIterations);
                SqliteTx tx(db, true);
                // Looked up again under the lock, because the account may have been deleted while
                // the hash was being computed.
                auto account = detail::FindAccount(db, uid);
                if (!account) return Fail(ErrorCode::UserNotFound);
                // An account has one password sign-in, and linking never replaces it.
                if (!account->loginEmail.empty()) return Fail(ErrorCode::ProviderAlreadyLinked);
                if (detail::FindAccountByLoginEmail(db, *address)) return Fail(ErrorCode::EmailAlreadyInUse);
                detail::SetAccountPassword(db, uid, *address, hash);
                tx.Commit();
                a.result.info.providerId = kPasswordProviderId;
            } else {
                auto claim = VerifyProviderToken(core, credential.ProviderId(), credential.Secret());
                if (!claim) return Fail(ErrorCode::InvalidCredential);
                SqliteTx tx(db, true);
                if (!detail::FindAccount(db, uid)) return Fail(ErrorCode::UserNotFound);
                // An identity owned by another account is refused as in use. One that this account
                // already has, or a second identity of the same provider, is refused as already
                // linked. Only an unowned identity goes on, so InsertLink cannot move a link
                // between accounts.
                auto owner = detail::FindLinkedUid(db, credential.ProviderId(), claim->subject);
                if (owner && *owner != uid) return Fail(ErrorCode::CredentialAlreadyInUse);
                if (owner || detail::HasProviderLink(db, uid, credential.ProviderId())) {
                    return Fail(ErrorCode::ProviderAlreadyLinked);
                }
                UserInfo info = InfoFromProfile(credential.ProviderId(), claim->subject, claim->profile);
                detail::InsertLink(db, credential.ProviderId(), claim->subject, uid, info);
                detail::FillAccountProfile(db, uid, info);
                tx.Commit();
                a.result.info.providerId = credential.ProviderId();
                a.result.info.profile = claim->profile;
            }
            // Loaded after the commit, so the user given to the core and to the caller already
            // lists the new method.
            auto user = detail::LoadUser(db, uid);
            if (!user) return Fail(ErrorCode::UserNotFound);
            core.RefreshUser(*user);
            a.result.user = std::move(*user);
            return a;
        },
        std::move(done));
}

void Auth::SendPasswordResetEmail(std::string email, Done done) {
    ClientCore& core = m_core;
    Issuer issuer = detail::CaptureIssuer();
    // Uses Run directly, since someone who forgot the password is not signed in. A failure here
    // does not touch the current user.
    Run(
        core, "/auth/mail/reset",
        [&core, email = std::move(email)]() -> Attempt {
            auto address = detail::NormalizeEmail(email);
            if (!address) return Fail(ErrorCode::InvalidEmail);
            auto& db = core.Db();
            SqliteTx tx(db, true);
            auto row = detail::FindAccountByLoginEmail(db, *address);
            if (!row) return Fail(ErrorCode::UserNotFound);
            // Sixteen random bytes become a code of 32 hex digits. TakeMail finds the mail by kind
            // and code together; the 0 is an id that AddMail ignores.
            auto code = detail::RandomBytes(16);
            detail::AddMail(db, {0, "password_reset", *address, row->uid,
                                 detail::HexEncode(code.data(), code.size()), core.Backend().NowMs()});
            tx.Commit();
            return {};
        },
        [&core, issuer, done = Plain(std::move(done))](Attempt a) {
            core.Deliver(issuer, [&] { done(a.outcome, a.result); });
        });
}

void Auth::SendEmailVerification(Done done) {
    ClientCore& core = m_core;
    RunForUser(
        core, "/auth/mail/verify",
        [&core](const std::string& uid) -> Attempt {
            auto& db = core.Db();
            auto account = detail::FindAccount(db, uid);
            if (!account) {
                core.DropUser(uid);
                return Fail(ErrorCode::UserNotFound);
            }
            SqliteTx tx(db, true);
            // The mail goes to the shown address, not the login one, so an account with only
            // provider sign-ins can be verified too. Accounts made from a custom token start
            // without an address and end here until one is added.
            if (account->email.empty())
                return Fail(ErrorCode::InvalidArgument, "the user has no email address");
            auto code = detail::RandomBytes(16);
            detail::AddMail(db, {0, "verify_email", account->email, uid,
                                 detail::HexEncode(code.data(), code.size()), core.Backend().NowMs()});
            tx.Commit();
            return {};
        },
        Plain(std::move(done)));
}

void Auth::DeleteCurrentUser(Done done) {
    ClientCore& core = m_core;
    RunForUser(
        core, "/auth/delete",
        [&core](const std::string& uid) -> Attempt {
            auto& db = core.Db();
            {
                // The block ends the transaction before DropUser, so the session is dropped only
                // once the deletion is committed; an early return leaves both as they were.
                SqliteTx tx(db, true);
                if (!detail::FindAccount(db, uid)) return Fail(ErrorCode::UserNotFound);
                detail::DeleteAccount(db, uid, core.Backend().NowMs());
                tx.Commit();
            }
            core.DropUser(uid);
            return {};
        },
        Plain(std::move(done)));
}

void Auth::Reload(Done done) {
    ClientCore& core = m_core;
    RunForUser(
        core, "/auth/reload",
        [&core](const std::string& uid) -> Attempt {
            // Picks up changes made to the account elsewhere, such as a verified address, and
            // passes them to the core.
            auto user = detail::LoadUser(core.Db(), uid);
            if (!user) {
                core.DropUser(uid);
                return Fail(ErrorCode::UserNotFound);
            }
            core.RefreshUser(*user);
            return {};
        },
        Plain(std::move(done)));
}

void Auth::GetIdToken(IdTokenDone done) {
    ClientCore& core = m_core;
    // Attempt has no place for a token, so the body writes it to this shared string and the
    // callback reads it afterwards. Shared ownership keeps it alive after GetIdToken has returned.
    auto token = std::make_shared<std::string>();
    RunForUser(
        core, "/auth/token",
        [&core, token](const std::string& uid) -> Attempt {
            // One clock reading serves both iat and exp. The serial signed in is the counter's
            // present value, not the account's own: with the account at 3 and the counter at 9 it
            // is 9, and a later deletion takes at least 10.
            const int64_t now = core.Backend().NowMs();
            // "ser" as in custom tokens: a deletion of the account after it revokes the token.
            Json payload = {{"typ", "id"},
                            {"uid", uid},
                            {"iat", now},
                            {"exp", now + detail::kIdTokenLifetimeMs},
                            {"ser", detail::CurrentSerial(core.Db())}};
            *token = core.Backend().signer->Sign(payload);
            return {};
        },
        [token, done = std::move(done)](const Outcome& o, const SignInResult&) {
            // A failed request passes an empty token along with the error.
            if (done) done(o, o.Ok() ? *token : std::string());
        });
}

// Goes to the core directly and not through Run, so it can overtake a sign-in that is still
// queued, which then ends as Cancelled.
void Auth::SignOut() {
    m_core.SignOut();
}

std::optional<User> Auth::CurrentUser() const {
    return m_core.CurrentUser();
}

// The returned id is the handle that RemoveStateListener takes.
int Auth::AddStateListener(StateListener listener) {
    return m_core.AddListener(std::move(listener));
}

void Auth::RemoveStateListener(int id) {
    m_core.RemoveListener(id);
}

}  // namespace platform::cloud
