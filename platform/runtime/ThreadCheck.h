#pragma once
// Main-thread discipline. A Player's scene, registry, widgets, routines and input belong to the
// thread that made it (the one that runs its Step); other threads hand work over through the
// app's main-thread queue. Built with VORN_THREAD_CHECKS (test builds), the choke points assert
// it: a call from another thread writes what was touched, by which thread, to stderr and aborts
// (a throw could be swallowed by the catch-alls around completions). Without it the checks cost
// nothing.

namespace platform {

class Component;
class Player;

// Report and abort unless the calling thread is `player`'s main thread (for a component: its
// object's Player; a component on no object belongs to no thread yet).
void CheckMainThread(const Player& player, const char* what);
void CheckMainThread(const Component& component, const char* what);

// Whether this build asserts the discipline.
#if defined(VORN_THREAD_CHECKS) && VORN_THREAD_CHECKS
inline constexpr bool kThreadChecks = true;
#else
inline constexpr bool kThreadChecks = false;
#endif

}  // namespace platform

#if defined(VORN_THREAD_CHECKS) && VORN_THREAD_CHECKS
#define VORN_MAIN_THREAD_ONLY(owner, what) ::platform::CheckMainThread((owner), (what))
#else
#define VORN_MAIN_THREAD_ONLY(owner, what) ((void)0)
#endif
