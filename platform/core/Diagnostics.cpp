/*
 * Keeps one process-wide observer behind a mutex and passes fault reports to it on the reporting
 * thread. SetObserver swaps it, Report calls it, and ReportSwallowed turns the exception in flight
 * into text before going through Report.
 */
#include "platform/core/Diagnostics.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

namespace {

std::mutex g_mutex;
std::shared_ptr<const Diagnostics::Observer> g_observer;

}  // namespace

Diagnostics::Observer Diagnostics::SetObserver(Observer observer) {
    auto next = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
    std::lock_guard lock(g_mutex);
    // A report already under way holds its own reference, so the old observer may still be called
    // shortly after this returns.
    std::shared_ptr<const Observer> previous = std::exchange(g_observer, std::move(next));
    return previous ? *previous : Observer();
}

void Diagnostics::Report(Kind kind, std::string_view source, std::string_view text) {
    std::shared_ptr<const Observer> observer;
    {
        std::lock_guard lock(g_mutex);
        // Only the pointer is copied under the lock; calling the observer outside it lets the
        // observer itself call Report or SetObserver without deadlock.
        observer = g_observer;
    }
    if (!observer) return;
    try {
        (*observer)(Fault{kind, source, text});
    } catch (...) {
        // Reporting must not add a fault of its own to the code that reports.
    }
}

void Diagnostics::ReportSwallowed(std::string_view where) {
    std::string text = "unknown exception";
    try {
        // Rethrowing is how the type of the current exception is found. Outside a catch block
        // there is none, and the initial text stays.
        if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "non-standard exception";
    }
    Report(Kind::SwallowedException, where, text);
}

const char* Diagnostics::KindName(Kind kind) {
    switch (kind) {
        case Kind::ErrorLine:
            return "error line";
        case Kind::SwallowedException:
            return "swallowed exception";
    }
    return "?";
}

}  // namespace platform
