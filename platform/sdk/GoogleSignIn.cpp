/*
 * Answers each sign-in with a scripted outcome, using a background worker so the caller never
 * waits for it. SignIn notes the answer and the sign-out epoch, then queues a job; on the worker
 * thread Complete turns these, the configuration and the person into a result, which goes to the
 * callback. One mutex guards the shared state. SignOut moves the epoch on, which is how a job
 * still under way learns that it is stale.
 */
#include "platform/sdk/GoogleSignIn.h"

#include <utility>

#include "platform/sdk/SdkWorker.h"

namespace platform::sdk {

GoogleSignIn::GoogleSignIn(TokenMinter minter)
    : m_minter(std::move(minter)), m_worker(std::make_unique<detail::SdkWorker>()) {}

GoogleSignIn::~GoogleSignIn() {
    // Joins the worker thread first, as queued jobs still use this object's mutex and fields.
    m_worker.reset();
}

void GoogleSignIn::SetConfiguration(GoogleSignInConfiguration configuration) {
    std::lock_guard lock(m_mutex);
    m_configuration = std::move(configuration);
}

std::optional<GoogleSignInConfiguration> GoogleSignIn::Configuration() const {
    std::lock_guard lock(m_mutex);
    return m_configuration;
}

void GoogleSignIn::SignIn(SignInDone done) {
    Answer answer;
    uint64_t epoch;
    {
        std::lock_guard lock(m_mutex);
        // Answer and epoch are fixed at the call, so a later SetAnswer does not alter this
        // sign-in. The configuration and person are read only when the job runs.
        answer = m_answer;
        epoch = m_signOutEpoch;
    }
    auto job = [this, answer, epoch, done = std::move(done)] {
        GoogleSignInResult r = Complete(answer, epoch);
        // Runs with m_mutex released, so the callback may call back into this object, for example
        // CurrentUser or SignOut.
        if (done) done(r);
    };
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

GoogleSignInResult GoogleSignIn::Complete(Answer answer, uint64_t epoch) {
    GoogleSignInResult r;
    std::optional<GoogleSignInConfiguration> config;
    GooglePerson person;
    {
        std::lock_guard lock(m_mutex);
        // A sign-in issued at epoch 0 and followed by one SignOut finds epoch 1 here and ends as
        // cancelled.
        if (epoch != m_signOutEpoch) {
            r.status = TaskStatus::Canceled;
            return r;
        }
        config = m_configuration;
        person = m_person;
    }
    if (!config) {
        // The status stays at its default, Faulted, so the error paths set only the text.
        r.error = "DEVELOPER_ERROR: no configuration was set";
        return r;
    }
    if (config->requestIdToken && config->webClientId.empty()) {
        r.error = "DEVELOPER_ERROR: an ID token needs the web client id";
        return r;
    }
    // Tested after the configuration, so a bad setup faults even when the scripted answer is
    // Cancel. Accept and Late both pass on to the success path.
    if (answer == Answer::Cancel) {
        r.status = TaskStatus::Canceled;
        return r;
    }
    if (answer == Answer::Fail) {
        r.error = "NETWORK_ERROR: the sign-in could not reach the provider";
        return r;
    }
    GoogleSignInUser user;
    user.userId = person.userId;
    platform::Table profile;
    if (config->requestProfile) {
        user.displayName = person.displayName;
        if (!person.imageUrl.empty()) user.imageUrl = person.imageUrl;
        if (!person.displayName.empty()) profile.Set("name", person.displayName);
        if (!person.imageUrl.empty()) profile.Set("picture", person.imageUrl);
    }
    if (config->requestEmail) {
        user.email = person.email;
        if (!person.email.empty()) profile.Set("email", person.email);
    }
    if (config->requestIdToken) {
        profile.Set("aud", config->webClientId);
        // The minter is called without the lock. An empty minter counts as one that returned no
        // token.
        std::optional<std::string> token =
            m_minter ? m_minter(kGoogleProvider, person.userId, profile) : std::nullopt;
        if (!token) {
            r.error = "INTERNAL_ERROR: no ID token could be issued";
            return r;
        }
        user.idToken = std::move(*token);
    }
    std::lock_guard lock(m_mutex);
    // SignOut may have run while the token was minted. Checking again under the same lock that
    // stores the user keeps a signed-out person from reappearing in m_user.
    if (epoch != m_signOutEpoch) {
        r.status = TaskStatus::Canceled;
        return r;
    }
    m_user = user;
    r.status = TaskStatus::RanToCompletion;
    r.user = std::move(user);
    return r;
}

void GoogleSignIn::SignOut() {
    std::lock_guard lock(m_mutex);
    m_user.reset();
    // Advances even when nobody is signed in, so a first sign-in still pending is cancelled too.
    ++m_signOutEpoch;
    ++m_signOuts;
}

std::optional<GoogleSignInUser> GoogleSignIn::CurrentUser() const {
    std::lock_guard lock(m_mutex);
    return m_user;
}

void GoogleSignIn::SetPerson(GooglePerson person) {
    std::lock_guard lock(m_mutex);
    m_person = std::move(person);
}

void GoogleSignIn::SetAnswer(Answer answer) {
    std::lock_guard lock(m_mutex);
    m_answer = answer;
}

void GoogleSignIn::ReleaseHeld() {
    m_worker->ReleaseHeld();
}

int GoogleSignIn::HeldCount() const {
    return m_worker->HeldCount();
}

void GoogleSignIn::Flush() {
    m_worker->Flush();
}

int GoogleSignIn::SignOutCount() const {
    std::lock_guard lock(m_mutex);
    return m_signOuts;
}

}  // namespace platform::sdk
