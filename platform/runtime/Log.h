#pragma once
// The player's log: plain lines, warnings, errors and exceptions, kept in memory in a bounded
// ring (the oldest entries go first) and optionally echoed to stderr. Thread-safe. Error and
// exception lines are also told to the process' fault observer (platform/core/Diagnostics.h), with
// the log's source name, so a test fails on them unless it expects them.
//
// Callers must never pass secrets (tokens, passwords, keys): the log is kept, printed and read
// by tests, and nothing here can tell a secret from other text.

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Log, Warning, Error, Exception };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string text;
    uint64_t sequence;  // 1, 2, ... over the life of the log, also across dropped entries
};

class EngineLog {
public:
    // `source` names the log's owner in fault reports (the Player's name).
    explicit EngineLog(size_t capacity = 1000, bool echo = false, std::string source = {});

    void Log(std::string_view text);
    void LogWarning(std::string_view text);
    void LogError(std::string_view text);
    void LogException(std::string_view text);
    // The exception's what(), or a fixed text for a non-standard exception.
    void LogException(const std::exception_ptr& e);
    void Write(LogLevel level, std::string_view text);

    void SetEcho(bool echo);
    bool Echo() const;

    // Oldest first.
    std::vector<LogEntry> Entries() const;
    std::vector<LogEntry> Entries(LogLevel level) const;
    size_t Count(LogLevel level) const;
    // Entries written over the whole life of the log (dropped ones too).
    uint64_t TotalWritten() const;
    bool Contains(std::string_view fragment) const;
    size_t Capacity() const { return m_capacity; }
    const std::string& Source() const { return m_source; }
    void Clear();

private:
    mutable std::mutex m_mutex;
    size_t m_capacity;
    bool m_echo;
    const std::string m_source;
    std::vector<LogEntry> m_ring;  // grows to capacity, then m_head is the oldest entry
    size_t m_head = 0;
    uint64_t m_sequence = 0;
};

}  // namespace platform
