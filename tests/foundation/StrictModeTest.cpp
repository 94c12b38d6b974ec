// Strict mode: a fault that code reports and goes on from fails the test, unless the test announced it.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Log.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

namespace {

using testing_support::ExpectErrors;

// Each macro catches the failure that strict mode raises and passes only if its text contains the
// given part, so this test succeeds when the inner code fails.
TEST(StrictMode, AnUnannouncedSwallowedExceptionFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(VORN_FormatHelper::LogException(std::runtime_error("boom"), "Unannounced"),
                            "swallowed exception (Unannounced: boom)");
    // Also one that is not a std::exception, and one on a worker thread.
    EXPECT_NONFATAL_FAILURE(VORN_FormatHelper::LogException("Unknown"), "swallowed exception (Unknown: ");
    // The plain macro sees failures of the current thread only, so a worker needs this variant.
    // Joining inside the statement makes sure the failure arrives before the macro checks.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        std::thread([] { VORN_FormatHelper::LogException(std::runtime_error("w"), "Worker"); }).join(),
        "swallowed exception (Worker: w)");
}

TEST(StrictMode, AnUnannouncedErrorLineOfAPlayerFailsTheTest) {
    testing_support::TestPlayer tp;
    EXPECT_NONFATAL_FAILURE(tp->LogError("the table is gone"), "error line (player: the table is gone)");
    EXPECT_NONFATAL_FAILURE(tp->LogException(std::logic_error("bad state"), "Update"),
                            "error line (player: Update: bad state)");
    // Outside any macro on purpose: if a warning counted as a fault, this line would fail the
    // test.
    tp->Log().LogWarning("a warning is no fault");
}

TEST(StrictMode, AnAnnouncedFaultPasses) {
    ExpectErrors expected("Announced");
    VORN_FormatHelper::LogException(std::runtime_error("boom"), "Announced");
    std::thread([] { VORN_FormatHelper::LogException(std::runtime_error("again"), "Announced"); }).join();
    // Both faults count towards the one announcement, the worker thread's included.
    EXPECT_EQ(expected.Seen(), 2);
}

TEST(StrictMode, TheInnermostMatchingAnnouncementTakesAFault) {
    // "Op" is also part of "Op.Inner", so outer could match every fault here. It gets two: the
    // "Op.Outer" line, and the last exception, logged once inner has gone out of scope.
    ExpectErrors outer("Op", 2);
    testing_support::TestPlayer tp;
    {
        ExpectErrors inner("Op.Inner");
        // A minimum of 0 makes the announcement optional, so ending unseen is no failure.
        ExpectErrors optional("never happens", 0);
        VORN_FormatHelper::LogException(std::runtime_error("x"), "Op.Inner");
        tp->LogError("Op.Outer failed");  // the inner one does not match: the outer takes it
        EXPECT_EQ(inner.Seen(), 1);
        EXPECT_EQ(optional.Seen(), 0);
    }
    VORN_FormatHelper::LogException(std::runtime_error("y"), "Op.Inner");
    EXPECT_EQ(outer.Seen(), 2);
}

TEST(StrictMode, AnAnnouncedFaultThatNeverComesFailsTheTest) {
    // The braces end the announcement's life inside the macro, because the missing fault is
    // reported when the object is destroyed.
    EXPECT_NONFATAL_FAILURE({ ExpectErrors expected("never happens"); },
                            "expected at least 1 fault(s) with \"never happens\", saw 0");
}

}  // namespace
