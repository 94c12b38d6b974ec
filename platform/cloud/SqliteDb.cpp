/*
 * Wraps a SQLite connection, its prepared statements and its transaction scopes in objects that
 * clean up in their destructors and turn error codes into SqliteError. SqliteDb owns the
 * connection and a cache of statements; a cached statement is bound, stepped, read by column and
 * reset before its next use. SqliteTx brackets a transaction, and SqliteSavepoint brackets one
 * part of it, so it needs a transaction that is already open. Both undo their work when they go
 * out of scope unfinished.
 */
#include "platform/cloud/SqliteDb.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace platform::cloud::detail {

namespace {

// sqlite3_errmsg describes the latest call on the connection, so this must run before another call
// replaces the message.
[[noreturn]] void Throw(sqlite3* db, int rc, const char* what) {
    std::string msg = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    throw SqliteError(rc, msg);
}

}  // namespace

SqliteStmt::SqliteStmt(sqlite3* db, const char* sql) : m_db(db) {
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    // A throw here skips the destructor, but a failed prepare leaves m_stmt null, so there is
    // nothing to finalize.
    if (rc != SQLITE_OK) Throw(db, rc, "prepare");
}

SqliteStmt::~SqliteStmt() {
    sqlite3_finalize(m_stmt);
}

SqliteStmt& SqliteStmt::Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller may free it
    // straight away.
    int rc = sqlite3_bind_text64(m_stmt, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) Throw(m_db, rc, "bind");
    return *this;
}

SqliteStmt& SqliteStmt::BindStatic(int i, std::string_view text) {
    int rc = sqlite3_bind_text64(m_stmt, i, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) Throw(m_db, rc, "bind");
    return *this;
}

SqliteStmt& SqliteStmt::Bind(int i, int64_t v) {
    int rc = sqlite3_bind_int64(m_stmt, i, v);
    if (rc != SQLITE_OK) Throw(m_db, rc, "bind");
    return *this;
}

SqliteStmt& SqliteStmt::BindBlob(int i, const std::vector<uint8_t>& bytes) {
    int rc = sqlite3_bind_blob64(m_stmt, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Throw(m_db, rc, "bind");
    return *this;
}

SqliteStmt& SqliteStmt::BindNull(int i) {
    int rc = sqlite3_bind_null(m_stmt, i);
    if (rc != SQLITE_OK) Throw(m_db, rc, "bind");
    return *this;
}

bool SqliteStmt::Step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(m_db, rc, "step");
}

// Rows are stepped over and dropped. When Step throws, the reset below is skipped; for a cached
// statement, the next Cached call makes up for it.
void SqliteStmt::Run() {
    while (Step()) {
    }
    Reset();
}

void SqliteStmt::Reset() {
    // The result is ignored because it only repeats the error of the last step, which Step has
    // already thrown.
    sqlite3_reset(m_stmt);
    // A reset alone keeps the old bindings; clearing them turns unset parameters into NULL and
    // lets go of text bound by BindStatic.
    sqlite3_clear_bindings(m_stmt);
}

std::string SqliteStmt::Text(int col) const {
    const unsigned char* p = sqlite3_column_text(m_stmt, col);
    // Asked for after the text, so that it counts the bytes of the UTF-8 form; using it keeps
    // embedded zero bytes. SQL NULL comes back as "", which only IsNull tells apart from empty
    // text.
    int n = sqlite3_column_bytes(m_stmt, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

int64_t SqliteStmt::Int(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}

std::vector<uint8_t> SqliteStmt::Blob(int col) const {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, col));
    int n = sqlite3_column_bytes(m_stmt, col);
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

bool SqliteStmt::IsNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

SqliteDb::SqliteDb(const std::filesystem::path& file, int busyTimeoutMs) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.string().c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        // A failed open usually still yields a handle that has to be closed; the message was
        // copied first because it belongs to that handle.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(rc, "open " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // The switch to WAL answers "busy" at once, without the busy handler, while another connection is
    // making the same switch on a fresh file (two processes starting together): retry it within the
    // same time-out.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    while (true) {
        try {
            Exec("PRAGMA journal_mode=WAL");
            break;
        } catch (const SqliteError& e) {
            // The low byte of an extended code is its primary code: SQLITE_BUSY_RECOVERY is 261,
            // and 261 & 0xff is 5, SQLITE_BUSY.
            if ((e.Code() & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= giveUp) {
                // The destructor does not run when the constructor throws, so the connection is
                // closed by hand.
                sqlite3_close(m_db);
                m_db = nullptr;
                throw;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Exec("PRAGMA synchronous=NORMAL");
}

SqliteDb::~SqliteDb() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    m_cache.clear();
    sqlite3_close(m_db);
}

void SqliteDb::Exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqliteError(rc, std::string("exec: ") + msg);
    }
}

SqliteStmt& SqliteDb::Cached(const char* sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) it = m_cache.emplace(sql, std::make_unique<SqliteStmt>(m_db, sql)).first;
    it->second->Reset();
    return *it->second;
}

int64_t SqliteDb::Changes() const {
    return sqlite3_changes64(m_db);
}

bool SqliteDb::InTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

SqliteTx::SqliteTx(SqliteDb& db, bool write) : m_db(db) {
    // IMMEDIATE takes the write lock here, so waiting for another writer happens at the start and
    // not halfway through the work.
    m_db.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTx::~SqliteTx() {
    if (!m_done) {
        try {
            m_db.Exec("ROLLBACK");
        } catch (...) {
            // The transaction is gone already (the connection rolled it back itself).
        }
    }
}

void SqliteTx::Commit() {
    m_db.Exec("COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

SqliteSavepoint::SqliteSavepoint(SqliteDb& db) : m_db(db) {
    m_db.Cached("SAVEPOINT one_write").Run();
}

SqliteSavepoint::~SqliteSavepoint() {
    if (m_done || !m_db.InTransaction()) return;
    try {
        m_db.Cached("ROLLBACK TO one_write").Run();
        // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; RELEASE takes it
        // off.
        m_db.Cached("RELEASE one_write").Run();
    } catch (...) {
        // The connection dropped the transaction itself; the caller sees it gone (InTransaction).
    }
}

void SqliteSavepoint::Release() {
    m_db.Cached("RELEASE one_write").Run();
    m_done = true;
}

}  // namespace platform::cloud::detail
