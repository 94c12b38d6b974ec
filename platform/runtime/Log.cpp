/*
 * Stores log lines in a vector used as a ring, guarded by one mutex. The level-named methods all
 * end in Write, which numbers the line, echoes it if asked and stores it, then reports errors and
 * exceptions to Diagnostics once the mutex is free. Entries returns copies, so a caller can walk
 * them while other threads keep writing.
 */
#include "platform/runtime/Log.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Diagnostics.h"

namespace platform {

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Log:
            return "Log";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Exception:
            return "Exception";
    }
    return "?";
}

// A capacity of 0 becomes 1, because Write indexes the full ring and takes a remainder by the
// capacity.
EngineLog::EngineLog(size_t capacity, bool echo, std::string source)
    : m_capacity(std::max<size_t>(capacity, 1)), m_echo(echo), m_source(std::move(source)) {}

void EngineLog::Log(std::string_view text) {
    Write(LogLevel::Log, text);
}
void EngineLog::LogWarning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void EngineLog::LogError(std::string_view text) {
    Write(LogLevel::Error, text);
}
void EngineLog::LogException(std::string_view text) {
    Write(LogLevel::Exception, text);
}

void EngineLog::LogException(const std::exception_ptr& e) {
    // Rethrowing a null exception_ptr is undefined, so it is answered before the try.
    if (!e) return Write(LogLevel::Exception, "unknown exception");
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Write(LogLevel::Exception, ex.what());
    } catch (...) {
        Write(LogLevel::Exception, "non-standard exception");
    }
}

void EngineLog::Write(LogLevel level, std::string_view text) {
    {
        std::lock_guard lock(m_mutex);
        LogEntry entry{level, std::string(text), ++m_sequence};
        if (m_echo) {
            // The view need not end in a zero byte, so its length is passed as the precision.
            // Printing under the lock keeps echoed lines in sequence order.
            std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()),
                         text.data());
        }
        if (m_ring.size() < m_capacity) {
            m_ring.push_back(std::move(entry));
        } else {
            m_ring[m_head] = std::move(entry);
            m_head = (m_head + 1) % m_capacity;
        }
    }
    // Outside the lock: the observer may read this log.
    if (level == LogLevel::Error || level == LogLevel::Exception)
        Diagnostics::Report(Diagnostics::Kind::ErrorLine, m_source, text);
}

void EngineLog::SetEcho(bool echo) {
    std::lock_guard lock(m_mutex);
    m_echo = echo;
}

bool EngineLog::Echo() const {
    std::lock_guard lock(m_mutex);
    return m_echo;
}

std::vector<LogEntry> EngineLog::Entries() const {
    std::lock_guard lock(m_mutex);
    std::vector<LogEntry> out;
    out.reserve(m_ring.size());
    for (size_t i = 0; i < m_ring.size(); ++i) out.push_back(m_ring[(m_head + i) % m_ring.size()]);
    return out;
}

std::vector<LogEntry> EngineLog::Entries(LogLevel level) const {
    // Entries() takes the mutex itself; locking here as well would deadlock, as std::mutex is not
    // recursive.
    auto all = Entries();
    std::erase_if(all, [level](const LogEntry& e) { return e.level != level; });
    return all;
}

size_t EngineLog::Count(LogLevel level) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_ring.begin(), m_ring.end(), [level](const LogEntry& e) { return e.level == level; }));
}

uint64_t EngineLog::TotalWritten() const {
    std::lock_guard lock(m_mutex);
    return m_sequence;
}

bool EngineLog::Contains(std::string_view fragment) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_ring.begin(), m_ring.end(),
                       [fragment](const LogEntry& e) { return e.text.find(fragment) != std::string::npos; });
}

void EngineLog::Clear() {
    std::lock_guard lock(m_mutex);
    m_ring.clear();
    // An emptied ring grows from slot 0 again, so the head must return there. m_sequence is kept,
    // so numbering continues.
    m_head = 0;
}

}  // namespace platform
