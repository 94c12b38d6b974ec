#pragma once
// A process-wide observer of faults that code reports and then goes on from: the error and exception
// lines of every engine log, and exceptions that a catch-all swallowed. A diagnostic facility: the
// test programs fail a test on what reaches it unless the test announced it; nothing the program
// itself does depends on it, and with no observer set a report costs one lock.

#include <functional>
#include <string_view>

namespace platform {

class Diagnostics {
public:
    Diagnostics() = delete;

    enum class Kind { ErrorLine, SwallowedException };
    struct Fault {
        Kind kind;
        std::string_view source;  // the log's owner, or the place that swallowed
        std::string_view text;
    };
    using Observer = std::function<void(const Fault&)>;

    // Replaces the observer (empty: none); returns the one before. Any thread.
    static Observer SetObserver(Observer observer);
    // Tells the observer, on the calling thread. Never throws (an observer that throws is ignored).
    static void Report(Kind kind, std::string_view source, std::string_view text);
    // Inside a catch block that drops what it caught: reports the exception in flight (its what(),
    // or a fixed text for one that is not a std::exception) as swallowed at `where`.
    static void ReportSwallowed(std::string_view where);

    static const char* KindName(Kind kind);
};

}  // namespace platform
