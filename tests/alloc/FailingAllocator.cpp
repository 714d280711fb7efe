/*
 * Replaces the global operator new and delete with forms built on malloc and free, so that a
 * chosen allocation can be made to fail. The throwing forms go through Allocate or
 * AllocateAligned, which ask FailHere before they take memory. Arm resets the shared counters and
 * starts the count, Disarm ends it, and the outcome stays readable through Failed until the next
 * Arm.
 */
#include "FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace xftest::alloc {
namespace {

bool gArmed = false;
long gFailAt = kNever;
long gCount = 0;
bool gFailed = false;

// True when this allocation is the one to fail.
bool FailHere() {
    // Allocations made while disarmed are not counted, so they cannot shift the number of the one
    // that fails.
    if (!gArmed) return false;
    // The old count is compared, so Arm(2) lets numbers 0 and 1 pass and fails the third. The
    // count moves on even then, so later allocations succeed, and kNever (-1) matches none.
    if (gCount++ != gFailAt) return false;
    gFailed = true;
    return true;
}

void* Allocate(std::size_t size) {
    if (FailHere()) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhausted memory; operator new owes a
    // non-null pointer even for size zero.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::size_t alignment) {
    if (FailHere()) throw std::bad_alloc();
    // posix_memalign rejects an alignment smaller than a pointer, so smaller requests are raised
    // to that size.
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) == 0) return p;
    throw std::bad_alloc();
}

}  // namespace

void Arm(long failAt) {
    gCount = 0;
    gFailAt = failAt;
    gFailed = false;
    gArmed = true;
}

long Disarm() {
    // gFailed is left alone, so Failed still answers for the run just ended.
    gArmed = false;
    return gCount;
}

bool Failed() { return gFailed; }

}  // namespace xftest::alloc

using xftest::alloc::Allocate;
using xftest::alloc::AllocateAligned;

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Catching the exception here lets the nothrow forms share the count and the failure point of the
// throwing ones.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}
// Memory from malloc and from posix_memalign both goes back through free, so the delete forms can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
