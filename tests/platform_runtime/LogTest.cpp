/*
 * Checks a log of limited size that numbers its lines from 1, drops the oldest and may be written
 * from several threads. Error and exception lines are also reported as faults, which count as test
 * failures, so the tests that write them announce them with ExpectErrors or catch them with the
 * gtest-spi macros.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/Log.h"
#include "tests/support/StrictMode.h"

using platform::EngineLog;
using platform::LogLevel;

TEST(EngineLog, KeepsTheNewestEntriesInOrder) {
    testing_support::ExpectErrors errors("", 2);  // the error and the exception line
    // Room for three entries: after five lines "a" and "b" are gone, and "c", "d" and "e" keep
    // their numbers 3, 4 and 5.
    EngineLog log(3);
    log.Log("a");
    log.LogWarning("b");
    log.LogError("c");
    log.LogException("d");
    log.Log("e");
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "c");
    EXPECT_EQ(entries[1].level, LogLevel::Exception);
    EXPECT_EQ(entries[2].text, "e");
    EXPECT_EQ(entries[2].sequence, 5u);
    EXPECT_EQ(log.TotalWritten(), 5u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);  // dropped with the oldest
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("d"));
    EXPECT_FALSE(log.Contains("a"));
    log.Clear();
    EXPECT_TRUE(log.Entries().empty());
    // Clear removes the entries but does not restart the numbering, so the sixth line written gets
    // 6.
    log.Log("f");
    EXPECT_EQ(log.Entries()[0].sequence, 6u);
}

TEST(EngineLog, LogsCaughtExceptions) {
    testing_support::ExpectErrors boom("boom");
    testing_support::ExpectErrors other("non-standard exception");
    EngineLog log;
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        log.LogException(std::current_exception());
    }
    try {
        // An int carries no message, so the log puts a fixed text in its place.
        throw 42;
    } catch (...) {
        log.LogException(std::current_exception());
    }
    auto ex = log.Entries(LogLevel::Exception);
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(ex[0].text, "boom");
    EXPECT_EQ(ex[1].text, "non-standard exception");
}

// Four threads write 500 lines each, 2000 in total, and the newest 1000 stay. Numbers without gaps
// or repeats show that the writes did not disturb one another.
TEST(EngineLog, ManyThreadsMayWrite) {
    EngineLog log(1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) log.Log("x");
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(log.TotalWritten(), 2000u);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1000u);
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i].sequence, entries[i - 1].sequence + 1);
}

// Error and exception lines reach the process' fault observer with the log's source; the others not.
TEST(EngineLog, ErrorLinesAreToldAsFaults) {
    EngineLog log(10, false, "phone-2");
    log.Log("plain");
    log.LogWarning("warned");
    EXPECT_NONFATAL_FAILURE(log.LogError("it broke"), "error line (phone-2: it broke)");
    EXPECT_NONFATAL_FAILURE(log.LogException("thrown"), "error line (phone-2: thrown)");
    // This failure is raised on a worker, and the plain macro sees failures of the calling thread
    // alone. The join keeps the worker's run inside the macro.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([&] { log.LogError("from a worker"); }).join(),
                                           "error line (phone-2: from a worker)");
    EXPECT_EQ(log.TotalWritten(), 5u);
}
