/*
 * Checks an encrypted key-value store whose key lies in a separate file beside it. Set and Delete
 * write at once, with no save call, so a second SecureStorage on the same path shows what reached
 * the disk. The tests cover file modes, damaged or foreign content and failed writes; a store that
 * cannot be opened reads as empty, reports LoadFailed and takes new values again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/SecureStorage.h"
#include "tests/support/TempFolder.h"

using platform::SecureStorage;
using testing_support::TempFolder;

namespace {

mode_t PermissionBits(const std::filesystem::path& p) {
    // Zeroed first, so a failed stat reports 0 instead of stray bits; the mask below drops the
    // file type and keeps the permission bits.
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// Runs the body with a wide-open umask, so only the store's own mode choice counts.
struct OpenUmask {
    // The umask belongs to the whole process, so the old one has to be put back for the tests that
    // follow.
    mode_t old = ::umask(0);
    ~OpenUmask() { ::umask(old); }
};

}  // namespace

TEST(SecureStorage, ValuesSurviveARestart) {
    TempFolder dir;
    auto file = dir / "secure.bin";
    {
        SecureStorage store(file);
        EXPECT_FALSE(store.Has("guest_token"));
        EXPECT_EQ(store.Get("guest_token"), std::nullopt);
        ASSERT_TRUE(store.Set("guest_token", "tok-123"));
        ASSERT_TRUE(store.Set("other", ""));
    }
    SecureStorage again(file);
    EXPECT_FALSE(again.LoadFailed());
    EXPECT_EQ(again.Get("guest_token"), "tok-123");
    EXPECT_TRUE(again.Has("other"));
    // An empty value is still a stored value, unlike the missing key above, which gives nullopt.
    EXPECT_EQ(again.Get("other"), "");

    ASSERT_TRUE(again.Delete("guest_token"));
    EXPECT_TRUE(again.Delete("never-there"));
    EXPECT_FALSE(SecureStorage(file).Has("guest_token"));
    EXPECT_TRUE(SecureStorage(file).Has("other"));
}

TEST(SecureStorage, FilesAreOwnerOnlyAndHoldNothingInTheClear) {
    OpenUmask umask;
    TempFolder dir;
    auto file = dir / "secure.bin";
    SecureStorage store(file);
    const std::string secret = "very-secret-token-value";
    ASSERT_TRUE(store.Set("guest_token", secret));
    EXPECT_EQ(PermissionBits(file), 0600u);
    EXPECT_EQ(PermissionBits(store.KeyFile()), 0600u);
    auto bytes = platform::ReadWholeFile(file).value();
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    // Key names must be unreadable too, not just the values.
    EXPECT_EQ(bytes.find("guest_token"), std::string::npos);
    // A fresh nonce per write: the same content never gives the same file twice.
    ASSERT_TRUE(store.Set("guest_token", secret));
    EXPECT_NE(platform::ReadWholeFile(file).value(), bytes);
}

TEST(SecureStorage, WidenedPermissionsAreNarrowedAgain) {
    OpenUmask umask;
    TempFolder dir;
    auto file = dir / "secure.bin";
    ASSERT_TRUE(SecureStorage(file).Set("k", "v"));
    // Opened before the modes are widened, only to learn the key file's path; opening it later
    // could narrow them before the store under test does.
    SecureStorage probe(file);
    ::chmod(file.c_str(), 0644);
    ::chmod(probe.KeyFile().c_str(), 0644);
    SecureStorage reopened(file);
    EXPECT_EQ(reopened.Get("k"), "v");
    EXPECT_EQ(PermissionBits(file), 0600u);
    EXPECT_EQ(PermissionBits(reopened.KeyFile()), 0600u);
}

TEST(SecureStorage, ATamperedOrUnkeyedStoreReadsEmptyAndCanBeRewritten) {
    TempFolder dir;
    auto file = dir / "secure.bin";
    ASSERT_TRUE(SecureStorage(file).Set("k", "v"));

    auto bytes = platform::ReadWholeFile(file).value();
    // A single flipped bit is enough for the whole store to be refused, not just one entry.
    bytes[bytes.size() / 2] ^= 0x01;
    ASSERT_TRUE(platform::WriteFileAtomically(file, bytes, 0600));
    SecureStorage tampered(file);
    EXPECT_TRUE(tampered.LoadFailed());
    EXPECT_FALSE(tampered.Has("k"));
    ASSERT_TRUE(tampered.Set("k2", "v2"));
    EXPECT_EQ(SecureStorage(file).Get("k2"), "v2");

    // Without its key the store cannot be read; a new key is made for the next write.
    std::filesystem::remove(tampered.KeyFile());
    SecureStorage unkeyed(file);
    EXPECT_TRUE(unkeyed.LoadFailed());
    EXPECT_FALSE(unkeyed.Has("k2"));
    ASSERT_TRUE(unkeyed.Set("k3", "v3"));
    // A clean load here shows that the new key was itself written to disk, not only held by the
    // store that made it.
    SecureStorage rekeyed(file);
    EXPECT_FALSE(rekeyed.LoadFailed());
    EXPECT_EQ(rekeyed.Get("k3"), "v3");
}

TEST(SecureStorage, InstallsHaveTheirOwnKeys) {
    TempFolder a, b;
    ASSERT_TRUE(SecureStorage(a / "s.bin").Set("k", "v"));
    ASSERT_TRUE(SecureStorage(b / "s.bin").Set("k", "v"));
    // The results are optionals, and two missing key files would compare equal, so this also fails
    // if neither key was written.
    EXPECT_NE(platform::ReadWholeFile(a / "s.bin.key"), platform::ReadWholeFile(b / "s.bin.key"));
    // b's store under a's key does not open.
    std::filesystem::copy_file(b / "s.bin", a / "s.bin", std::filesystem::copy_options::overwrite_existing);
    SecureStorage mixed(a / "s.bin");
    EXPECT_TRUE(mixed.LoadFailed());
}

TEST(SecureStorage, AFailedWriteKeepsTheOldState) {
    TempFolder dir;
    std::ofstream(dir / "blocked") << "";
    SecureStorage store(dir / "blocked" / "s.bin");
    EXPECT_FALSE(store.Set("k", "v"));
    // Unlike Preferences, which keeps an unsaved value and stays dirty, a failed Set leaves
    // nothing behind in memory.
    EXPECT_FALSE(store.Has("k"));
}
