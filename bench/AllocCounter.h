#pragma once
// Counts heap allocations for the benchmarks that report "allocs per ..." (the goal is none).
// Include it in exactly one file of a benchmark program: it replaces the global operator new.
// Allocations are counted only while g_counting is set.

#include <atomic>
#include <cstdlib>
#include <new>

// The replaced operators pair malloc with free; gcc cannot see that through inlined frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

inline std::atomic<bool> g_counting{false};
inline std::atomic<long long> g_allocations{0};

namespace alloc_counter {
inline void* Alloc(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
inline void* AlignedAlloc(std::size_t size, std::align_val_t align) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
inline void* NoThrow(std::size_t size) noexcept {
    try {
        return Alloc(size);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace alloc_counter

void* operator new(std::size_t size) {
    return alloc_counter::Alloc(size);
}
void* operator new[](std::size_t size) {
    return alloc_counter::Alloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return alloc_counter::NoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return alloc_counter::NoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return alloc_counter::AlignedAlloc(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return alloc_counter::AlignedAlloc(size, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
