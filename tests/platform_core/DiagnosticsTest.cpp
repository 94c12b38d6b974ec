/*
 * Checks that reported faults reach the installed observer and that a throwing or absent observer
 * does no harm to the reporter. The observer is shared by the whole process, so each test swaps in
 * its own and puts the earlier one back.
 */
#include "platform/core/Diagnostics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Diagnostics;

// Puts an observer of its own in place of the test program's for its life.
class Observing {
public:
    // Members are built in declaration order, so seen exists before the observer that fills it is
    // installed. The observer holds this object's address, so the object must stay where it is.
    Observing()
        : m_previous(Diagnostics::SetObserver([this](const Diagnostics::Fault& f) {
              seen.push_back(std::string(Diagnostics::KindName(f.kind)) + "|" + std::string(f.source) + "|" +
                             std::string(f.text));
          })) {}
    ~Observing() { Diagnostics::SetObserver(m_previous); }
    std::vector<std::string> seen;

private:
    Diagnostics::Observer m_previous;
};

TEST(Diagnostics, ReportsReachTheObserverOnTheReportingThread) {
    Observing observing;
    Diagnostics::Report(Diagnostics::Kind::ErrorLine, "app0", "no table");
    try {
        throw std::runtime_error("lost write");
    } catch (...) {
        // Only the source is passed; the text comes from the exception being handled, so the call
        // belongs inside the catch block.
        Diagnostics::ReportSwallowed("worker");
    }
    try {
        throw 7;
    } catch (...) {
        Diagnostics::ReportSwallowed("hook");
    }
    std::thread([] { Diagnostics::Report(Diagnostics::Kind::ErrorLine, "app1", "late"); }).join();
    EXPECT_EQ(observing.seen,
              (std::vector<std::string>{"error line|app0|no table", "swallowed exception|worker|lost write",
                                        "swallowed exception|hook|non-standard exception",
                                        "error line|app1|late"}));
}

TEST(Diagnostics, AThrowingObserverDoesNotReachTheReporter) {
    const Diagnostics::Observer previous =
        Diagnostics::SetObserver([](const Diagnostics::Fault&) { throw std::logic_error("observer"); });
    EXPECT_NO_THROW(Diagnostics::Report(Diagnostics::Kind::ErrorLine, "x", "y"));
    Diagnostics::SetObserver(nullptr);
    // A null observer is allowed, and the report simply returns.
    EXPECT_NO_THROW(Diagnostics::Report(Diagnostics::Kind::ErrorLine, "x", "y"));  // no observer
    Diagnostics::SetObserver(previous);
}

}  // namespace
