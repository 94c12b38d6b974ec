#pragma once
// The player's log: plain lines, warnings, errors and exceptions, kept in memory in a bounded
// ring (the oldest entries go first) and optionally echoed to stderr. Thread-safe.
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
    explicit EngineLog(size_t capacity = 1000, bool echo = false);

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
    void Clear();

private:
    mutable std::mutex m_mutex;
    size_t m_capacity;
    bool m_echo;
    std::vector<LogEntry> m_ring;  // grows to capacity, then m_head is the oldest entry
    size_t m_head = 0;
    uint64_t m_sequence = 0;
};

}  // namespace platform
