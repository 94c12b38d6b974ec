/*
 * Fails the running test on a reported fault unless a live ExpectErrors claims it. Announcements
 * register themselves in a shared list, the observer set in SetUp searches that list for each
 * fault, and an announcement checks its count when it ends. One mutex guards both the list and the
 * counts.
 */
#include "tests/support/StrictMode.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/Diagnostics.h"

namespace testing_support {

namespace {

std::mutex g_mutex;
std::vector<ExpectErrors*> g_expected;  // innermost last

}  // namespace

ExpectErrors::ExpectErrors(std::string fragment, int atLeast)
    : m_fragment(std::move(fragment)), m_atLeast(atLeast) {
    std::lock_guard lock(g_mutex);
    g_expected.push_back(this);
}

ExpectErrors::~ExpectErrors() {
    int seen;
    {
        std::lock_guard lock(g_mutex);
        // Removed by address rather than popped, so announcements may end in any order.
        std::erase(g_expected, this);
        // The count is copied under the lock, so the failure below is reported with the mutex
        // released.
        seen = m_seen;
    }
    if (seen < m_atLeast)
        ADD_FAILURE() << "strict mode: expected at least " << m_atLeast << " fault(s) with \"" << m_fragment
                      << "\", saw " << seen;
}

int ExpectErrors::Seen() const {
    std::lock_guard lock(g_mutex);
    return m_seen;
}

void StrictMode::SetUp() {
    platform::Diagnostics::SetObserver([](const platform::Diagnostics::Fault& fault) {
        // Source and text are joined first, so a fragment may match either one or span the ": "
        // between them.
        const std::string line = std::string(fault.source) + ": " + std::string(fault.text);
        {
            std::lock_guard lock(g_mutex);
            // The search runs from the newest and stops at the first match: with "Date" outside
            // and "DateTime" inside, a DateTime fault counts for the inner one only.
            for (auto it = g_expected.rbegin(); it != g_expected.rend(); ++it) {
                if (line.find((*it)->m_fragment) != std::string::npos) {
                    ++(*it)->m_seen;
                    return;
                }
            }
        }
        ADD_FAILURE() << "strict mode: " << platform::Diagnostics::KindName(fault.kind) << " (" << line
                      << ")\nA test that provokes this on purpose announces it: "
                         "testing_support::ExpectErrors expected(\"...\");";
    });
}

void StrictMode::TearDown() {
    platform::Diagnostics::SetObserver(nullptr);
}

}  // namespace testing_support
