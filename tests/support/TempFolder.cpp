/*
 * Builds each path from the process ID and a process-wide counter, so test programs running side
 * by side and several objects in one program get different folders.
 */
#include "tests/support/TempFolder.h"

#include <unistd.h>

#include <atomic>

namespace testing_support {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("vorn-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace testing_support
