/*
 * Checks that several backends, in one process or in several, can work on one folder at once. Each
 * test opens its own Backend and Client on the shared path, writes through one and reads through
 * another. Forked children report only by exit code, and the parent waits for them before it looks
 * at the data.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

using platform::Table;
using platform::Value;

class SharedFileTest : public CloudTest {};

TEST_F(SharedFileTest, SecondBackendOnTheSameFolderSeesTheData) {
    auto phone = NewClient();
    ASSERT_TRUE(SignInCustom(*phone, backend(), "u1").first.Ok());
    ASSERT_TRUE(SetJson(*phone, "/users/u1", R"({"n":"Ann","pi":2})").Ok());
    ASSERT_TRUE(SignIn([&](auto cb) {
                    phone->auth().CreateUserWithEmailAndPassword("ann@example.com", "secret1", cb);
                }).first.Ok());

    Backend second(Options(m_dir.Path()));
    Client tablet(second);
    ASSERT_TRUE(SignInCustom(tablet, second, "u1").first.Ok());
    EXPECT_EQ(GetJson(tablet, "/users/u1"), R"({"n":"Ann","pi":2})");
    EXPECT_TRUE(SignIn([&](auto cb) {
                    tablet.auth().SignInWithEmailAndPassword("ann@example.com", "secret1", cb);
                }).first.Ok());
    // The address is taken even though another backend created the account, so a different
    // password does not help.
    EXPECT_TRUE(SignIn([&](auto cb) {
                    tablet.auth().CreateUserWithEmailAndPassword("ann@example.com", "x23456", cb);
                }).first.code == ErrorCode::EmailAlreadyInUse);
}

// Another process (a second app on the same machine) writes; this one reads what it wrote.
TEST_F(SharedFileTest, AnotherProcessOnTheSameFolderSharesTheData) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child starts from failure and sets 0 only when both calls succeed. It leaves by
        // _exit, so it neither returns into the test runner nor destroys the fixture it inherited.
        int rc = 1;
        try {
            Backend b(Options(m_dir.Path()));
            Client c(b);
            if (SignInCustom(c, b, "u7").first.Ok() && SetJson(c, "/users/u7", R"({"n":"Zed"})").Ok()) rc = 0;
        } catch (...) {
        }
        _exit(rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto c = NewClient();
    ASSERT_TRUE(SignInCustom(*c, backend(), "u7").first.Ok());
    EXPECT_EQ(GetJson(*c, "/users/u7"), R"({"n":"Zed"})");
}

// Two processes that start on a fresh folder at once both open it: the switch to the shared journal
// waits for the other one instead of failing with "database is locked", and both take the one token key
// that the first of them made.
TEST_F(SharedFileTest, TwoProcessesOpeningAFreshFolderAtOnceBothOpen) {
    // The clash depends on timing, so it is tried twenty times, each on a new folder.
    for (int round = 0; round < 20; ++round) {
        std::filesystem::path dir = m_dir.Path() / ("fresh" + std::to_string(round));
        BackendOptions o = Options(dir);
        o.tokenKeyHex.clear();  // the folder's own key
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 2; ++i) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The pipe is a starting gate: read returns 0 once every copy of the write end is
                // closed. A child that kept its own copy would wait for itself.
                close(go[1]);
                char c;
                int rc = read(go[0], &c, 1) == 0 ? 0 : 1;  // released when the parent closes its end
                try {
                    Backend b(o);
                    // The temporary stream closes at the end of this statement, so the token is in
                    // the file before _exit, which would not flush it.
                    std::ofstream(dir / ("token" + std::to_string(i))) << *b.MintCustomToken("u1");
                } catch (...) {
                    rc = 2;
                }
                _exit(rc);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
        }
        // One backend is given the tokens of both processes, so if each had kept a key of its own,
        // a sign-in below would fail.
        Backend b(o);
        Client c(b);
        for (int i = 0; i < 2; ++i) {
            std::string token;
            std::ifstream(dir / ("token" + std::to_string(i))) >> token;
            std::promise<Outcome> p;
            c.auth().SignInWithCustomToken(token,
                                           [&](const Outcome& r, const SignInResult&) { p.set_value(r); });
            EXPECT_TRUE(Await(p.get_future()).Ok()) << "round " << round << ", process " << i;
        }
    }
}

TEST_F(SharedFileTest, ConcurrentWritersOnTwoBackendsLoseNothing) {
    Backend second(Options(m_dir.Path()));
    const int perClient = 40;
    auto run = [&](Backend& b, const std::string& uid) {
        // Each thread has its own client and user, so the writers compete for the file but not for
        // the same nodes. An ASSERT that fails here only leaves the lambda; the counts below then
        // fail too.
        Client c(b);
        ASSERT_TRUE(SignInCustom(c, b, uid).first.Ok());
        for (int i = 0; i < perClient; ++i) {
            // One update adds a new log entry and overwrites current. After forty of them the logs
            // must number 40 and current must hold 39, which shows both that none was lost and
            // that the last one issued landed last.
            c.database().UpdateChildren(
                "/", Table{{"/chip/" + uid + "/logs/" + std::to_string(i), Value(Table{{"ca", i}})},
                           {"/chip/" + uid + "/current", Value(Table{{"chips", i}})}});
        }
        c.Flush();
    };
    std::thread t1([&] { run(backend(), "u1"); });
    std::thread t2([&] { run(second, "u2"); });
    t1.join();
    t2.join();
    for (const char* uid : {"u1", "u2"}) {
        Client reader(backend());
        ASSERT_TRUE(SignInCustom(reader, backend(), uid).first.Ok());
        auto [o, s] = Get(reader, std::string("/chip/") + uid);
        ASSERT_TRUE(o.Ok());
        EXPECT_EQ(s.Child("logs").ChildrenCount(), size_t(perClient)) << uid;
        EXPECT_EQ(s.Child("current/chips").Value().AsInt64(), perClient - 1) << uid;
    }
}

}  // namespace
}  // namespace cloudtest
