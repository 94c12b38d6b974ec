#pragma once
// Internal: a small RAII layer over one SQLite connection (WAL mode, busy timeout, cached statements).
// A connection is used by one thread at a time. Failures throw SqliteError.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::cloud::detail {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

class SqliteStmt {
public:
    SqliteStmt(sqlite3* db, const char* sql);
    ~SqliteStmt();
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;

    // Binds are 1-based, as in SQL.
    SqliteStmt& Bind(int i, std::string_view text);
    SqliteStmt& Bind(int i, int64_t v);
    // Binds without a copy: the text must stay alive and unchanged until the statement is reset.
    SqliteStmt& BindStatic(int i, std::string_view text);
    SqliteStmt& BindBlob(int i, const std::vector<uint8_t>& bytes);
    SqliteStmt& BindNull(int i);
    // true while a row is available; false when done.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    void Reset();

    std::string Text(int col) const;
    int64_t Int(int col) const;
    std::vector<uint8_t> Blob(int col) const;
    bool IsNull(int col) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteDb {
public:
    // Opens (creating when missing) with WAL journal, NORMAL sync and a busy timeout.
    explicit SqliteDb(const std::filesystem::path& file, int busyTimeoutMs = 10000);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void Exec(const char* sql);
    // A prepared statement kept for the life of the connection, reset and unbound. `sql` must live as
    // long as the program, a literal or a static text (its address is the cache key). Not for nested
    // use of the same text.
    SqliteStmt& Cached(const char* sql);
    int64_t Changes() const;
    // False in autocommit mode: no transaction is open (also after SQLite rolled one back itself, as it
    // does on some errors).
    bool InTransaction() const;
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<const char*, std::unique_ptr<SqliteStmt>> m_cache;
};

// BEGIN IMMEDIATE (writers) or BEGIN (readers) on construction; ROLLBACK unless committed.
class SqliteTx {
public:
    SqliteTx(SqliteDb& db, bool write);
    ~SqliteTx();
    SqliteTx(const SqliteTx&) = delete;
    SqliteTx& operator=(const SqliteTx&) = delete;
    void Commit();

private:
    SqliteDb& m_db;
    bool m_done = false;
};

// A savepoint inside an open transaction: what ran after it is undone unless released. Not nested.
class SqliteSavepoint {
public:
    explicit SqliteSavepoint(SqliteDb& db);
    ~SqliteSavepoint();
    SqliteSavepoint(const SqliteSavepoint&) = delete;
    SqliteSavepoint& operator=(const SqliteSavepoint&) = delete;
    // Keeps what ran after the savepoint (it commits with the transaction).
    void Release();

private:
    SqliteDb& m_db;
    bool m_done = false;
};

}  // namespace platform::cloud::detail
