// The main of every test program: GoogleTest with strict mode on.

#include <gtest/gtest.h>

#include "tests/support/StrictMode.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new testing_support::StrictMode);
    return RUN_ALL_TESTS();
}
