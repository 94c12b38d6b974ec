#pragma once
// Strict mode, on in every test program: a test fails when code reports a fault and goes on, that is
// when any Player's engine log takes an error or exception line, or a catch-all swallows an exception
// (the app's failure hook VORN_FormatHelper::LogException, the cloud stand-in's workers). A test that
// provokes such a fault on purpose announces it for a scope:
//
//     testing_support::ExpectErrors expected("DateTimeFromSimpleStampString");
//     ... code that must report it ...
//
// Faults reach the check on the thread that reports them (a worker's too), and fail the test at once
// with their text, so EXPECT_NONFATAL_FAILURE sees them.

#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// While it lives, faults whose source or text contains `fragment` are expected and do not fail the
// test; the innermost announcement that matches takes a fault. At its end at least `atLeast` of them
// must have come (0: any number, for a fault that may or may not happen). Any thread.
class ExpectErrors {
public:
    explicit ExpectErrors(std::string fragment, int atLeast = 1);
    ~ExpectErrors();
    ExpectErrors(const ExpectErrors&) = delete;
    ExpectErrors& operator=(const ExpectErrors&) = delete;

    // The faults this announcement took so far.
    int Seen() const;

private:
    friend class StrictMode;
    std::string m_fragment;
    int m_atLeast;
    int m_seen = 0;  // under the strict mode's lock
};

// The GoogleTest environment that observes faults for the whole test program (the test main adds it).
class StrictMode : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace testing_support
