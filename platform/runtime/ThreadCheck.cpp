/*
 * Compares the calling thread with the Player's main thread and ends the process with a report on
 * stderr when they differ. The component overload finds the Player through its game object, and
 * checks nothing while there is none.
 */
#include "platform/runtime/ThreadCheck.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "platform/runtime/Component.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"

namespace platform {

namespace {
// The message is built first and written in one call, so output from other threads is less likely
// to split it.
[[noreturn]] void Violation(const Player& player, const char* what) {
    std::ostringstream out;
    out << "vorn: main-thread violation: " << what << " on Player '" << player.options().name
        << "' from thread " << std::this_thread::get_id() << ", its main thread is " << player.MainThread()
        << '\n';
    std::fputs(out.str().c_str(), stderr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    __sanitizer_print_stack_trace();
#endif
    // Flushed explicitly because abort need not flush streams.
    std::fflush(stderr);
    std::abort();
}
}  // namespace

void CheckMainThread(const Player& player, const char* what) {
    if (std::this_thread::get_id() == player.MainThread()) [[likely]]
        return;
    Violation(player, what);
}

void CheckMainThread(const Component& component, const char* what) {
    if (GameObject* owner = component.gameObject()) CheckMainThread(owner->player(), what);
}

}  // namespace platform
