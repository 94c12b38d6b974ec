#pragma once
// Internal: the tables of the auth side (accounts, provider links, revocations, sessions, the outbox)
// and the storage metadata; the schema of the whole backend file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/CloudTypes.h"
#include "platform/cloud/PasswordHasher.h"
#include "platform/cloud/SqliteDb.h"

namespace platform::cloud::detail {

void CreateSchema(SqliteDb& db);

struct AccountRow {
    std::string uid;
    std::string email;       // shown address (any provider)
    std::string loginEmail;  // lower-case address of the password sign-in; empty without one
    bool emailVerified = false;
    std::string displayName;
    std::string photoUrl;
    PasswordHash password;  // empty hash without a password sign-in
    // The auth serial at the account's creation: a later account of the same uid has another one.
    int64_t serial = 0;
};

// The auth serial: a counter of the backend file that only goes up (account creations and deletions
// take the next value), so that "before" and "after" do not depend on the clock.
int64_t CurrentSerial(SqliteDb& db);

std::optional<AccountRow> FindAccount(SqliteDb& db, const std::string& uid);
std::optional<AccountRow> FindAccountByLoginEmail(SqliteDb& db, const std::string& loginEmail);
// Gives the account the next auth serial (row.serial is not used).
void InsertAccount(SqliteDb& db, const AccountRow& row, int64_t nowMs);
void SetAccountPassword(SqliteDb& db, const std::string& uid, const std::string& loginEmail,
                        const PasswordHash& password);
void SetAccountEmailVerified(SqliteDb& db, const std::string& uid);
// Fills the account's empty address, name and photo from a newly linked provider.
void FillAccountProfile(SqliteDb& db, const std::string& uid, const UserInfo& info);
// Removes the account, its links and sessions, and records when it was deleted (time and the next
// auth serial).
void DeleteAccount(SqliteDb& db, const std::string& uid, int64_t nowMs);
// The auth serial of the uid's last account deletion; none when never deleted.
std::optional<int64_t> AccountDeletedSerial(SqliteDb& db, const std::string& uid);

std::optional<std::string> FindLinkedUid(SqliteDb& db, const std::string& provider,
                                         const std::string& subject);
bool HasProviderLink(SqliteDb& db, const std::string& uid, const std::string& provider);
void InsertLink(SqliteDb& db, const std::string& provider, const std::string& subject, const std::string& uid,
                const UserInfo& info);
// The user object of an account: its fields and one provider entry per sign-in method.
std::optional<User> LoadUser(SqliteDb& db, const std::string& uid);

// The signed-in account of an installation: its uid and the account's serial.
struct SessionRow {
    std::string uid;
    int64_t serial = 0;
};
// An empty uid removes the installation's session.
void SaveSession(SqliteDb& db, const std::string& installation, const std::string& uid, int64_t serial,
                 int64_t nowMs);
std::optional<SessionRow> LoadSession(SqliteDb& db, const std::string& installation);

int64_t AddMail(SqliteDb& db, const MailRecord& mail);
std::vector<MailRecord> ListMails(SqliteDb& db);
// The unused mail of that kind with the code, marked used; none when unknown, used or older than maxAgeMs.
std::optional<MailRecord> TakeMail(SqliteDb& db, const std::string& kind, const std::string& code,
                                   int64_t nowMs, int64_t maxAgeMs);

struct StoredObject {
    int64_t size = 0;
    std::string token;
};
std::optional<StoredObject> FindObject(SqliteDb& db, const std::string& path);
void PutObject(SqliteDb& db, const std::string& path, const StoredObject& obj, int64_t nowMs);

// Lower-case, trimmed address; none when it is not of the form local@domain.tld.
std::optional<std::string> NormalizeEmail(const std::string& email);

}  // namespace platform::cloud::detail
