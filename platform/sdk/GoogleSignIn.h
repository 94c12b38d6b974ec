#pragma once
// Stand-in of the Google sign-in plugin: its configuration, a sign-in task with its result (the
// signed-in person with an ID token, cancelled, or faulted) and sign-out.
//
// The completion comes on the plugin's worker thread, with the Player that issued the sign-in
// current; callers hand it to their main thread. The person and the answer are scripted (SetPerson,
// SetAnswer); the ID token is minted by the injected TokenMinter, so the cloud backend accepts it as
// that person's Google credential, from a profile with "name", "email" and "picture" as configured.
//
// A sign-in issued before a later SignOut ends as cancelled and changes nothing. Calls are safe from
// any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sdk/SdkTypes.h"

namespace platform::sdk {

namespace detail {
class SdkWorker;
}

struct GoogleSignInConfiguration {
    bool requestEmail = false;
    bool requestIdToken = false;
    bool requestProfile = false;
    std::string webClientId;  // needed for an ID token
};

// The person signed in at Google.
struct GooglePerson {
    std::string userId = "g-1";
    std::string displayName;
    std::string email;
    std::string imageUrl;  // empty: no image
};

struct GoogleSignInUser {
    std::string userId;
    std::string displayName;              // empty unless the profile was asked for
    std::string email;                    // empty unless the e-mail was asked for
    std::optional<std::string> imageUrl;  // none without an image or without the profile
    std::string idToken;                  // a secret: never log it; empty unless asked for
};

enum class TaskStatus { RanToCompletion, Canceled, Faulted };

struct GoogleSignInResult {
    TaskStatus status = TaskStatus::Faulted;
    std::string error;  // why it faulted
    GoogleSignInUser user;
    bool IsCanceled() const { return status == TaskStatus::Canceled; }
    bool IsFaulted() const { return status == TaskStatus::Faulted; }
};

class GoogleSignIn {
public:
    using SignInDone = std::function<void(const GoogleSignInResult&)>;

    explicit GoogleSignIn(TokenMinter minter);
    ~GoogleSignIn();
    GoogleSignIn(const GoogleSignIn&) = delete;
    GoogleSignIn& operator=(const GoogleSignIn&) = delete;

    // ---- the plugin ----
    void SetConfiguration(GoogleSignInConfiguration configuration);
    std::optional<GoogleSignInConfiguration> Configuration() const;
    // Faults without a configuration, or when an ID token is asked for without a web client id.
    void SignIn(SignInDone done);
    void SignOut();
    std::optional<GoogleSignInUser> CurrentUser() const;

    // ---- scripting, for tests ----
    void SetPerson(GooglePerson person);
    void SetAnswer(Answer answer);
    // Answers every Late sign-in so far (as Accept).
    void ReleaseHeld();
    int HeldCount() const;
    // Waits until every completion issued before the call has run. Not from a completion.
    void Flush();
    int SignOutCount() const;

private:
    GoogleSignInResult Complete(Answer answer, uint64_t epoch);

    TokenMinter m_minter;
    mutable std::mutex m_mutex;
    std::optional<GoogleSignInConfiguration> m_configuration;
    GooglePerson m_person;
    Answer m_answer = Answer::Accept;
    uint64_t m_signOutEpoch = 0;
    int m_signOuts = 0;
    std::optional<GoogleSignInUser> m_user;
    std::unique_ptr<detail::SdkWorker> m_worker;  // last: its jobs use the members above
};

}  // namespace platform::sdk
