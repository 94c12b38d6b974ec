/*
 * Reads and writes the tables behind sign-in, sessions, mail and stored objects. A lookup or
 * change binds its arguments to a statement from db.Cached, runs it and copies the columns out.
 * CreateSchema must have run on the file first, since the queries name columns that it creates or
 * adds. Apart from CreateSchema nothing here opens a transaction, so a caller whose steps must
 * hold together, such as a lookup followed by an insert, wraps them in its own SqliteTx. Account
 * creation and deletion draw numbers from one counter row in serials, which orders them without a
 * clock.
 */
#include "platform/cloud/AccountStore.h"

#include <cctype>

namespace platform::cloud::detail {

namespace {

// SQLite has no "add column if not exists", so the column list is read first and the ALTER runs
// only when the name is not in it; a repeated call changes nothing. Identifiers cannot be bound as
// parameters and are pasted into the SQL, so both names must be fixed texts from this code.
void AddColumnIfMissing(SqliteDb& db, const std::string& table, const std::string& column) {
    std::string info = "PRAGMA table_info(" + table + ")";
    SqliteStmt st(db.Handle(), info.c_str());
    while (st.Step()) {
        // Column 1 of a table_info row is the column's name; column 0 is its position.
        if (st.Text(1) == column) return;
    }
    // A NOT NULL column can be added to an existing table only with a non-null default.
    std::string add = "ALTER TABLE " + table + " ADD COLUMN " + column + " INTEGER NOT NULL DEFAULT 0";
    db.Exec(add.c_str());
}

}  // namespace

void CreateSchema(SqliteDb& db) {
    // Tables and added columns are committed together, so a failure part way does not leave a
    // half-extended schema.
    SqliteTx tx(db, true);
    // login_email is UNIQUE but may be NULL: SQLite treats NULLs as distinct, so many accounts can
    // be without a password sign-in while no two share a login address. The key (provider,
    // subject) ties an outside identity to a single uid.
    db.Exec(
        "CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL DEFAULT '',"
        " login_email TEXT UNIQUE, email_verified INTEGER NOT NULL DEFAULT 0,"
        " display_name TEXT NOT NULL DEFAULT '', photo_url TEXT NOT NULL DEFAULT '',"
        " pw_salt BLOB, pw_hash BLOB, pw_iterations INTEGER NOT NULL DEFAULT 0, created_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS provider_links(provider TEXT NOT NULL, subject TEXT NOT NULL,"
        " uid TEXT NOT NULL, email TEXT NOT NULL DEFAULT '', display_name TEXT NOT NULL DEFAULT '',"
        " photo_url TEXT NOT NULL DEFAULT '', PRIMARY KEY(provider, subject));"
        "CREATE INDEX IF NOT EXISTS provider_links_uid ON provider_links(uid);"
        "CREATE TABLE IF NOT EXISTS deleted_accounts(uid TEXT PRIMARY KEY, deleted_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sessions(installation TEXT PRIMARY KEY, uid TEXT NOT NULL,"
        " updated_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
        " recipient TEXT NOT NULL, uid TEXT NOT NULL, code TEXT NOT NULL, created_ms INTEGER NOT NULL,"
        " used INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS storage_objects(path TEXT PRIMARY KEY, size INTEGER NOT NULL,"
        " token TEXT NOT NULL, updated_ms INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS serials(name TEXT PRIMARY KEY, value INTEGER NOT NULL);");
    // Files made before the serials: their accounts, deletions and sessions count as serial 0.
    AddColumnIfMissing(db, "accounts", "serial");
    AddColumnIfMissing(db, "deleted_accounts", "deleted_serial");
    AddColumnIfMissing(db, "sessions", "serial");
    tx.Commit();
}

namespace {

// ReadAccount reads this list by position, so the order here and the indexes there must change
// together. COALESCE turns a NULL login_email into the empty string that AccountRow uses for "no
// password sign-in".
constexpr const char* kAccountColumns =
    "uid, email, COALESCE(login_email, ''), email_verified, display_name, photo_url, pw_salt, pw_hash, "
    "pw_iterations, serial";

AccountRow ReadAccount(SqliteStmt& st) {
    AccountRow r;
    r.uid = st.Text(0);
    r.email = st.Text(1);
    r.loginEmail = st.Text(2);
    r.emailVerified = st.Int(3) != 0;
    r.displayName = st.Text(4);
    r.photoUrl = st.Text(5);
    r.password.salt = st.Blob(6);
    r.password.hash = st.Blob(7);
    r.password.iterations = st.Int(8);
    r.serial = st.Int(9);
    return r;
}

// The statement is reset after the row is copied, because it is shared by later calls and a SELECT
// left in mid-step would keep its read open. Both callers filter on a unique column, so there is
// no second row to miss.
std::optional<AccountRow> QueryOne(SqliteStmt& st) {
    std::optional<AccountRow> r;
    if (st.Step()) r = ReadAccount(st);
    st.Reset();
    return r;
}

}  // namespace

std::optional<AccountRow> FindAccount(SqliteDb& db, const std::string& uid) {
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE uid = ?1";
    auto& st = db.Cached(sql.c_str());
    st.Bind(1, uid);
    return QueryOne(st);
}

// The comparison is exact, so the address has to be in the form NormalizeEmail returns. The shown
// address in the email column is not searched.
std::optional<AccountRow> FindAccountByLoginEmail(SqliteDb& db, const std::string& loginEmail) {
    static const std::string sql =
        std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE login_email = ?1";
    auto& st = db.Cached(sql.c_str());
    st.Bind(1, loginEmail);
    return QueryOne(st);
}

// Before the first account creation or deletion the row does not exist and the serial reads as 0.
int64_t CurrentSerial(SqliteDb& db) {
    auto& st = db.Cached("SELECT value FROM serials WHERE name = 'auth'");
    int64_t v = st.Step() ? st.Int(0) : 0;
    st.Reset();
    return v;
}

// The first call stores 1 and later calls add one. The value is read back by a second statement,
// so the caller must hold a write transaction: otherwise two connections could both step the
// counter and then both read the higher number.
int64_t NextSerial(SqliteDb& db) {
    auto& up = db.Cached(
        "INSERT INTO serials(name, value) VALUES('auth', 1) ON CONFLICT(name) DO UPDATE SET value = value + "
        "1");
    up.Run();
    return CurrentSerial(db);
}

void InsertAccount(SqliteDb& db, const AccountRow& row, int64_t nowMs) {
    int64_t serial = NextSerial(db);
    auto& st = db.Cached(
        "INSERT INTO accounts(uid, email, login_email, email_verified, display_name, photo_url, pw_salt, "
        "pw_hash,"
        " pw_iterations, created_ms, serial) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    st.Bind(1, row.uid).Bind(2, row.email);
    // An empty login address must become NULL: stored as '' it would collide with the next account
    // that has none.
    if (row.loginEmail.empty())
        st.BindNull(3);
    else
        st.Bind(3, row.loginEmail);
    st.Bind(4, int64_t{row.emailVerified ? 1 : 0}).Bind(5, row.displayName).Bind(6, row.photoUrl);
    if (row.password.hash.empty())
        st.BindNull(7).BindNull(8);
    else
        st.BindBlob(7, row.password.salt).BindBlob(8, row.password.hash);
    st.Bind(9, row.password.iterations).Bind(10, nowMs).Bind(11, serial);
    st.Run();
}

// Serves a first password as well as a new hash for an existing one. The shown address is filled
// only when it is empty, so an account that already shows a provider's address keeps it and signs
// in with the other. A login address held by another account breaks the UNIQUE rule, so callers
// adding one look it up first.
void SetAccountPassword(SqliteDb& db, const std::string& uid, const std::string& loginEmail,
                        const PasswordHash& password) {
    auto& st = db.Cached(
        "UPDATE accounts SET login_email = ?2, pw_salt = ?3, pw_hash = ?4, pw_iterations = ?5,"
        " email = CASE WHEN email = '' THEN ?2 ELSE email END WHERE uid = ?1");
    st.Bind(1, uid).Bind(2, loginEmail).BindBlob(3, password.salt).BindBlob(4, password.hash);
    st.Bind(5, password.iterations);
    st.Run();
}

void SetAccountEmailVerified(SqliteDb& db, const std::string& uid) {
    auto& st = db.Cached("UPDATE accounts SET email_verified = 1 WHERE uid = ?1");
    st.Bind(1, uid);
    st.Run();
}

// Each field is decided on its own: an account with a name but no photo keeps its name and takes
// the photo.
void FillAccountProfile(SqliteDb& db, const std::string& uid, const UserInfo& info) {
    auto& st = db.Cached(
        "UPDATE accounts SET email = CASE WHEN email = '' THEN ?2 ELSE email END,"
        " display_name = CASE WHEN display_name = '' THEN ?3 ELSE display_name END,"
        " photo_url = CASE WHEN photo_url = '' THEN ?4 ELSE photo_url END WHERE uid = ?1");
    st.Bind(1, uid).Bind(2, info.email).Bind(3, info.displayName).Bind(4, info.photoUrl);
    st.Run();
}

// Needs the caller's transaction, so that links or sessions cannot outlive the account after a
// failure. If the deletion takes serial 7, whatever carries 6 or less came before it, and an
// account made later under the same uid gets 8 or more.
void DeleteAccount(SqliteDb& db, const std::string& uid, int64_t nowMs) {
    auto& a = db.Cached("DELETE FROM accounts WHERE uid = ?1");
    a.Bind(1, uid);
    a.Run();
    auto& l = db.Cached("DELETE FROM provider_links WHERE uid = ?1");
    l.Bind(1, uid);
    l.Run();
    auto& s = db.Cached("DELETE FROM sessions WHERE uid = ?1");
    s.Bind(1, uid);
    s.Run();
    int64_t serial = NextSerial(db);
    // A uid deleted more than once keeps one row with the latest serial, which is also the
    // highest.
    auto& d = db.Cached(
        "INSERT OR REPLACE INTO deleted_accounts(uid, deleted_ms, deleted_serial) VALUES(?1, ?2, ?3)");
    d.Bind(1, uid).Bind(2, nowMs).Bind(3, serial);
    d.Run();
}

std::optional<int64_t> AccountDeletedSerial(SqliteDb& db, const std::string& uid) {
    auto& st = db.Cached("SELECT deleted_serial FROM deleted_accounts WHERE uid = ?1");
    st.Bind(1, uid);
    std::optional<int64_t> r;
    if (st.Step()) r = st.Int(0);
    st.Reset();
    return r;
}

std::optional<std::string> FindLinkedUid(SqliteDb& db, const std::string& provider,
                                         const std::string& subject) {
    auto& st = db.Cached("SELECT uid FROM provider_links WHERE provider = ?1 AND subject = ?2");
    st.Bind(1, provider).Bind(2, subject);
    std::optional<std::string> r;
    if (st.Step()) r = st.Text(0);
    st.Reset();
    return r;
}

// Matches whatever the subject is, unlike FindLinkedUid, and so finds an account that already has
// another identity of the same provider.
bool HasProviderLink(SqliteDb& db, const std::string& uid, const std::string& provider) {
    auto& st = db.Cached("SELECT 1 FROM provider_links WHERE uid = ?1 AND provider = ?2 LIMIT 1");
    st.Bind(1, uid).Bind(2, provider);
    bool r = st.Step();
    st.Reset();
    return r;
}

// Replacing an existing (provider, subject) row refreshes its address, name and photo, but would
// also move the link to another uid without an error. Callers therefore look up the owner first.
void InsertLink(SqliteDb& db, const std::string& provider, const std::string& subject, const std::string& uid,
                const UserInfo& info) {
    auto& st = db.Cached(
        "INSERT OR REPLACE INTO provider_links(provider, subject, uid, email, display_name, photo_url)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    st.Bind(1, provider).Bind(2, subject).Bind(3, uid).Bind(4, info.email).Bind(5, info.displayName);
    st.Bind(6, info.photoUrl);
    st.Run();
}

std::optional<User> LoadUser(SqliteDb& db, const std::string& uid) {
    auto row = FindAccount(db, uid);
    if (!row) return std::nullopt;
    User u;
    u.uid = row->uid;
    u.email = row->email;
    u.displayName = row->displayName;
    u.photoUrl = row->photoUrl;
    u.emailVerified = row->emailVerified;
    // A password sign-in has no row in provider_links, so its entry is built from the account,
    // with the login address as both the id at the provider and the email.
    if (!row->loginEmail.empty()) {
        u.providerData.push_back(
            {kPasswordProviderId, row->loginEmail, row->loginEmail, row->displayName, ""});
    }
    auto& st = db.Cached(
        "SELECT provider, subject, email, display_name, photo_url FROM provider_links WHERE uid = ?1"
        " ORDER BY provider");
    st.Bind(1, uid);
    while (st.Step()) u.providerData.push_back({st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4)});
    st.Reset();
    return u;
}

// An installation has one row, so a new sign-in replaces the previous one. The serial is kept
// beside the uid to tell a deleted account from a later one with the same uid.
void SaveSession(SqliteDb& db, const std::string& installation, const std::string& uid, int64_t serial,
                 int64_t nowMs) {
    if (uid.empty()) {
        auto& st = db.Cached("DELETE FROM sessions WHERE installation = ?1");
        st.Bind(1, installation);
        st.Run();
        return;
    }
    auto& st = db.Cached(
        "INSERT OR REPLACE INTO sessions(installation, uid, updated_ms, serial) VALUES(?1, ?2, ?3, ?4)");
    st.Bind(1, installation).Bind(2, uid).Bind(3, nowMs).Bind(4, serial);
    st.Run();
}

std::optional<SessionRow> LoadSession(SqliteDb& db, const std::string& installation) {
    auto& st = db.Cached("SELECT uid, serial FROM sessions WHERE installation = ?1");
    st.Bind(1, installation);
    std::optional<SessionRow> r;
    if (st.Step()) r = SessionRow{st.Text(0), st.Int(1)};
    st.Reset();
    return r;
}

// mail.id is ignored and the database assigns the id. last_insert_rowid belongs to the connection,
// so it is read before anything else can insert there.
int64_t AddMail(SqliteDb& db, const MailRecord& mail) {
    auto& st =
        db.Cached("INSERT INTO outbox(kind, recipient, uid, code, created_ms) VALUES(?1, ?2, ?3, ?4, ?5)");
    st.Bind(1, mail.kind)
        .Bind(2, mail.recipient)
        .Bind(3, mail.uid)
        .Bind(4, mail.code)
        .Bind(5, mail.createdMs);
    st.Run();
    auto& id = db.Cached("SELECT last_insert_rowid()");
    int64_t r = id.Step() ? id.Int(0) : 0;
    id.Reset();
    return r;
}

// Oldest first, and used mails are listed too.
std::vector<MailRecord> ListMails(SqliteDb& db) {
    auto& st = db.Cached("SELECT id, kind, recipient, uid, code, created_ms FROM outbox ORDER BY id");
    std::vector<MailRecord> out;
    while (st.Step()) out.push_back({st.Int(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Int(5)});
    st.Reset();
    return out;
}

std::optional<MailRecord> TakeMail(SqliteDb& db, const std::string& kind, const std::string& code,
                                   int64_t nowMs, int64_t maxAgeMs) {
    auto& st = db.Cached(
        "SELECT id, kind, recipient, uid, code, created_ms FROM outbox WHERE kind = ?1 AND code = ?2 AND "
        "used = 0");
    st.Bind(1, kind).Bind(2, code);
    std::optional<MailRecord> r;
    if (st.Step()) r = MailRecord{st.Int(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Int(5)};
    st.Reset();
    // The limit itself still counts: with a creation time of 5000 and maxAgeMs 1000, 6000 is
    // accepted and 6001 is not. A mail that is too old is left unmarked.
    if (!r || nowMs - r->createdMs > maxAgeMs) return std::nullopt;
    // Lookup and marking are two statements, so a code is single-use across connections only when
    // the caller holds a write transaction around both.
    auto& used = db.Cached("UPDATE outbox SET used = 1 WHERE id = ?1");
    used.Bind(1, r->id);
    used.Run();
    return r;
}

std::optional<StoredObject> FindObject(SqliteDb& db, const std::string& path) {
    auto& st = db.Cached("SELECT size, token FROM storage_objects WHERE path = ?1");
    st.Bind(1, path);
    std::optional<StoredObject> r;
    if (st.Step()) r = StoredObject{st.Int(0), st.Text(1)};
    st.Reset();
    return r;
}

void PutObject(SqliteDb& db, const std::string& path, const StoredObject& obj, int64_t nowMs) {
    auto& st = db.Cached(
        "INSERT OR REPLACE INTO storage_objects(path, size, token, updated_ms) VALUES(?1, ?2, ?3, ?4)");
    st.Bind(1, path).Bind(2, obj.size).Bind(3, obj.token).Bind(4, nowMs);
    st.Run();
}

// Checks the rough shape, not the full address grammar. Login addresses are compared by exact
// text, so storing and searching must both go through here.
std::optional<std::string> NormalizeEmail(const std::string& email) {
    size_t b = 0, e = email.size();
    while (b < e && std::isspace(static_cast<unsigned char>(email[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(email[e - 1]))) --e;
    // Input of nothing but spaces leaves b equal to e and is refused as empty. The length limit
    // applies to bytes after trimming.
    std::string s = email.substr(b, e - b);
    if (s.empty() || s.size() > 254) return std::nullopt;
    size_t at = s.find('@');
    if (at == std::string::npos || at == 0 || s.find('@', at + 1) != std::string::npos) return std::nullopt;
    std::string domain = s.substr(at + 1);
    // The last dot of the domain needs text on both sides: "a.b" passes, while "localhost", ".com"
    // and "a." are refused.
    size_t dot = domain.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == domain.size()) return std::nullopt;
    for (char& c : s) {
        // The unsigned value is needed because tolower is undefined for negative char values; it
        // also lets bytes from 0x80 up pass the control character test.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == ',' || c == ';' || c == '<' || c == '>' || c == '"')
            return std::nullopt;
        c = static_cast<char>(std::tolower(u));
    }
    return s;
}

}  // namespace platform::cloud::detail
