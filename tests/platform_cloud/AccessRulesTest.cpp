// The access rules file: what a rules file grants is what the backend allows, and a file that does
// not load refuses every database and storage request.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cloud/AccessRules.h"
#include "tests/support/CloudFixture.h"

namespace cloudtest {
using namespace platform::cloud;
using namespace testing_support;
namespace {

using detail::AccessRules;

// A layout unlike the app's, so that a grant can only come from the file.
constexpr const char* kRules = R"({
  "comment": "test layout",
  "database": [
    {"path": "/notes/$owner/**", "read": "auth.uid == $owner", "write": "auth.uid == $owner"},
    {"path": "/board/**", "read": "auth != null"},
    {"path": "/inbox/$to/$msg", "write": "auth != null", "create_only": true},
    {"path": "/inbox/$to/**", "read": "auth.uid == $to"},
    {"path": "/shared/$a/$b", "write": "auth.uid == $a && auth != null"},
    {"path": "/shared/$a/$b", "write": "auth.uid == $b"}
  ],
  "storage": [
    {"path": "/docs/$owner-$name.txt", "write": "auth.uid == $owner", "read": "true"}
  ]
})";

// Builds backends on rules files written by the test itself, and wraps storage calls that answer
// through callbacks so that a test can use their outcome like a return value.
class AccessRulesTest : public CloudTest {
protected:
    // The unnamed stream is closed before the path is returned, so a backend made next reads the
    // whole text. Using the same name again replaces the earlier file.
    std::filesystem::path WriteRules(const std::string& text, const std::string& name = "test.rules.json") {
        std::filesystem::path file = m_dir.Path() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // All backends made here share one data folder, so a test keeps only one of them alive at a
    // time.
    std::unique_ptr<Backend> MakeBackend(const std::filesystem::path& rules) {
        BackendOptions o = Options(m_dir.Path() / "data");
        o.accessRules = rules;
        return std::make_unique<Backend>(o);
    }
    // The client is built on the caller's backend, so callers declare the backend first and it is
    // destroyed last. A failed sign-in is reported but does not stop the test, because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    static std::unique_ptr<Client> SignedIn(Backend& b, const std::string& uid) {
        auto c = std::make_unique<Client>(b, ClientOptions{});
        EXPECT_TRUE(SignInCustom(*c, b, uid).first.Ok());
        return c;
    }
    // The promise is a local that the callback holds by reference, so the wait has to happen
    // before the return. The three bytes are arbitrary; only the outcome matters.
    static Outcome Put(Client& c, const std::string& path) {
        std::promise<Outcome> p;
        c.storage().PutBytes(path, {1, 2, 3}, {},
                             [&](const Outcome& o, const StorageMetadata&) { p.set_value(o); });
        return Await(p.get_future());
    }
    // Drops the address itself: the tests only ask whether the request is granted, which the
    // storage rule's "read" condition decides.
    static Outcome UrlOf(Client& c, const std::string& path) {
        std::promise<Outcome> p;
        c.storage().GetDownloadUrl(path, [&](const Outcome& o, const std::string&) { p.set_value(o); });
        return Await(p.get_future());
    }
};

TEST_F(AccessRulesTest, TheFileDecidesWhatIsGranted) {
    auto backend = MakeBackend(WriteRules(kRules));
    ASSERT_EQ(backend->AccessRulesError(), "");
    auto me = SignedIn(*backend, "u1");
    auto other = SignedIn(*backend, "u2");
    // This uid contains the same hyphen that separates $owner from $name in the storage rule.
    auto dashed = SignedIn(*backend, "u-1");
    // Never signed in, so "auth != null" is false for it, while a "true" condition still grants.
    auto anon = std::make_unique<Client>(*backend, ClientOptions{});
    // These two give the refusals below something real to protect: a note of another user, and a
    // message that already exists. Without them the test would prove little, hence ASSERT.
    ASSERT_TRUE(SetJson(*other, "/notes/u2/a", "1").Ok());
    ASSERT_TRUE(SetJson(*other, "/inbox/u1/m1", R"({"t":"hi"})").Ok());

    struct Case {
        const char* what;
        Outcome outcome;
        ErrorCode code;
    };
    const Case cases[] = {
        {"own note", SetJson(*me, "/notes/u1/a/b", "1"), ErrorCode::None},
        {"read own note", Get(*me, "/notes/u1").first, ErrorCode::None},
        {"another's note", SetJson(*me, "/notes/u2/a", "2"), ErrorCode::PermissionDenied},
        {"read another's note", Get(*me, "/notes/u2/a").first, ErrorCode::PermissionDenied},
        {"the app's layout is not granted", SetJson(*me, "/users/u1", "1"), ErrorCode::PermissionDenied},
        {"read the board", Get(*me, "/board/x/y").first, ErrorCode::None},
        {"read the board's root", Get(*me, "/board").first, ErrorCode::None},
        {"write the board", SetJson(*me, "/board/x", "1"), ErrorCode::PermissionDenied},
        {"signed out read of the board", Get(*anon, "/board").first, ErrorCode::PermissionDenied},
        {"create a message", SetJson(*me, "/inbox/u2/m1", R"({"t":"yo"})"), ErrorCode::None},
        {"overwrite a message", SetJson(*me, "/inbox/u1/m1", "1"), ErrorCode::PermissionDenied},
        {"change inside a message", SetJson(*me, "/inbox/u1/m1/t", R"("x")"), ErrorCode::PermissionDenied},
        {"remove a message", Remove(*me, "/inbox/u1/m1"), ErrorCode::PermissionDenied},
        {"both clauses hold", SetJson(*me, "/shared/u1/x", "1"), ErrorCode::None},
        {"the second rule grants", SetJson(*me, "/shared/x/u1", "1"), ErrorCode::None},
        {"no rule grants", SetJson(*me, "/shared/x/y", "1"), ErrorCode::PermissionDenied},
        {"upload own doc", Put(*me, "docs/u1-cv.txt"), ErrorCode::None},
        {"upload another's doc", Put(*me, "docs/u2-cv.txt"), ErrorCode::PermissionDenied},
        {"upload without the suffix", Put(*me, "docs/u1-cv.png"), ErrorCode::PermissionDenied},
        {"a variable takes what the condition needs", Put(*dashed, "docs/u-1-cv.txt"), ErrorCode::None},
        {"upload the app's photo", Put(*me, "images/u1.png"), ErrorCode::PermissionDenied},
        {"signed out address of a doc", UrlOf(*anon, "docs/u1-cv.txt"), ErrorCode::None},
    };
    for (const Case& c : cases) EXPECT_EQ(c.outcome.code, c.code) << c.what << ": " << c.outcome.message;
    // An error code alone does not show that nothing was written. The message has outlived an
    // overwrite, a change inside it and a removal, and the note an overwrite.
    EXPECT_EQ(GetJson(*me, "/inbox/u1/m1"), R"({"t":"hi"})");
    EXPECT_EQ(GetJson(*other, "/notes/u2/a"), "1");
}

TEST_F(AccessRulesTest, AMalformedFileIsALoadErrorNamingTheItem) {
    struct Case {
        std::string text;
        std::string item;  // what the error names after the file
    };
    // Grants u1 the read of /a/u1, the very path asked for below. In the case where this rule
    // stands before a broken one, the refusal therefore shows that one bad rule discards the whole
    // file, good rules included.
    const std::string okRule = R"({"path": "/a/$x", "read": "auth.uid == $x"})";
    // Where the fault lies in a rule, the item gives the section, the index counted from 0 and, if
    // one is to blame, the field, as in database[0].path. Types are strict: the text "true" is a
    // condition, but the JSON value true is not. "create_only" needs a "write" condition beside it
    // and is unknown in storage rules.
    const std::vector<Case> cases = {
        {R"({"database": [)", "not valid JSON"},
        {R"([1])", "must be a JSON object"},
        {R"({"database": [], "storage": [], "extra": 1})", "unknown item \"extra\""},
        {R"({"storage": []})", "database: missing"},
        {R"({"database": [], "storage": {}})", "storage: must be an array"},
        {R"({"database": [7], "storage": []})", "database[0]: a rule must be an object"},
        {R"({"database": [)" + okRule + R"(, {"path": "/b", "red": "true"}], "storage": []})",
         "database[1]: unknown key \"red\""},
        {R"({"database": [{"read": "true"}], "storage": []})", "database[0].path: must be a text"},
        {R"({"database": [{"path": "a/b", "read": "true"}], "storage": []})",
         "database[0].path: a path starts"},
        {R"({"database": [{"path": "/a//b", "read": "true"}], "storage": []})",
         "database[0].path: empty path"},
        {R"({"database": [{"path": "/**/a", "read": "true"}], "storage": []})",
         "database[0].path: \"**\" must"},
        {R"({"database": [{"path": "/a*", "read": "true"}], "storage": []})", "database[0].path: \"*\""},
        {R"({"database": [{"path": "/$", "read": "true"}], "storage": []})", "database[0].path: \"$\""},
        {R"({"database": [{"path": "/$a$b", "read": "true"}], "storage": []})",
         "database[0].path: two variables"},
        {R"({"database": [{"path": "/$a/$a", "read": "true"}], "storage": []})",
         "database[0].path: variable $a"},
        {R"({"database": [{"path": "/a", "read": "auth.uid = $x"}], "storage": []})",
         "database[0].read: unknown condition"},
        {R"({"database": [{"path": "/a/$x", "write": "auth.uid == $y"}], "storage": []})",
         "database[0].write: $y is no variable"},
        {R"({"database": [{"path": "/a", "read": true}], "storage": []})",
         "database[0].read: must be a condition"},
        {R"({"database": [{"path": "/a", "write": "true", "create_only": 1}], "storage": []})",
         "database[0].create_only: must be true or false"},
        {R"({"database": [{"path": "/a", "read": "true", "create_only": true}], "storage": []})",
         "database[0].create_only: only a rule that grants writes"},
        {R"({"database": [{"path": "/a"}], "storage": []})", "database[0]: grants neither"},
        {R"({"database": [], "storage": [{"path": "/a", "write": "true", "create_only": true}]})",
         "storage[0]: unknown key \"create_only\""},
    };
    for (const Case& c : cases) {
        AccessRules rules = AccessRules::Parse(c.text, "my.rules.json");
        EXPECT_FALSE(rules.Loaded()) << c.text;
        // rfind with position 0 can match only at the very start, so this means "begins with the
        // file's name".
        EXPECT_EQ(rules.LoadError().rfind("my.rules.json: ", 0), 0u) << rules.LoadError();
        EXPECT_NE(rules.LoadError().find(c.item), std::string::npos) << c.item << " in " << rules.LoadError();
        // Refused, whatever the path and whoever asks.
        EXPECT_EQ(rules.DbReadAccess("u1", {"a", "u1"}), detail::Access::Deny);
        EXPECT_EQ(rules.DbWriteAccess("u1", {"a", "u1"}, false), detail::Access::Deny);
        EXPECT_FALSE(rules.StorageReadAllowed("u1", {"a"}));
        EXPECT_FALSE(rules.StorageWriteAllowed("u1", {"a"}));
    }
    // The control: the same good rule alone loads and allows the same read, so the refusals above
    // come from the load errors and not from the way the path is asked for.
    AccessRules good =
        AccessRules::Parse(R"({"database": [)" + okRule + R"(], "storage": []})", "my.rules.json");
    EXPECT_TRUE(good.Loaded()) << good.LoadError();
    EXPECT_EQ(good.DbReadAccess("u1", {"a", "u1"}), detail::Access::Allow);
}

// A Backend whose rules did not load still signs users in, and refuses every database and storage
// request, saying why.
TEST_F(AccessRulesTest, ABackendWithoutGoodRulesFailsClosed) {
    const std::filesystem::path bad =
        WriteRules(R"({"database": [{"path": "/x", "read": "maybe"}], "storage": []})");
    // Three ways to have no rules: a file with an unknown condition, a file that does not exist,
    // and no path at all.
    for (const std::filesystem::path& file :
         {bad, m_dir.Path() / "none.rules.json", std::filesystem::path()}) {
        SCOPED_TRACE(file.string());
        auto backend = MakeBackend(file);
        const std::string error = backend->AccessRulesError();
        EXPECT_FALSE(error.empty());
        // With an empty path there is no file name for the error to begin with.
        if (!file.empty()) {
            EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
        }
        auto me = SignedIn(*backend, "u1");
        // Atomic because the transaction function may run on a thread other than the test's.
        std::atomic<bool> functionRan{false};
        auto transacted = Transact(*me, "/users/u1", [&](const Snapshot&) {
            functionRan = true;
            return TransactionResult::Success(platform::Value(1));
        });
        // The refusal has to come before the function is called, so that the caller's code never
        // gets a snapshot of data it may not read.
        EXPECT_FALSE(functionRan.load());
        EXPECT_FALSE(transacted.committed);
        // Every request is made while this list is built, before the first check. Together they
        // cover reading, writing, removing, creating, compare-and-set, a transaction, an upload
        // and a download address, so that no route gets around the missing rules.
        for (const Outcome& o :
             {SetJson(*me, "/users/u1", "1"), Get(*me, "/users/u1").first, Remove(*me, "/users/u1"),
              Put(*me, "images/u1.png"), UrlOf(*me, "images/u1.png"), transacted.outcome,
              CompareAndSet(*me, "/users/u1", platform::Value(), platform::Value(1)).outcome,
              CreateJson(*me, "/users/u1", "1")}) {
            EXPECT_EQ(o.code, ErrorCode::PermissionDenied) << o.message;
            // Each refusal carries the load error, which tells a broken rules file apart from an
            // ordinary denial by a rule.
            EXPECT_NE(o.message.find("access rules not loaded: " + error), std::string::npos) << o.message;
        }
    }
    // The loop's backends are gone by now, so this one can use the data folder. It checks that the
    // error quotes the offending condition.
    EXPECT_NE(MakeBackend(bad)->AccessRulesError().find("database[0].read: unknown condition \"maybe\""),
              std::string::npos);
}

TEST_F(AccessRulesTest, TheDefaultIsTheSourceTreesFile) {
    EXPECT_EQ(BackendOptions{}.accessRules, DefaultAccessRulesPath());
    EXPECT_TRUE(std::filesystem::is_regular_file(DefaultAccessRulesPath()));
    // An empty error means that the base fixture's backend loaded its rules.
    EXPECT_EQ(backend().AccessRulesError(), "");
}

}  // namespace
}  // namespace cloudtest
