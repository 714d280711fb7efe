#include "FailingAllocator.h"

#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
}

namespace xftest::alloc {
namespace {

bool gArmed = false;
long gFailAt = kNever;
long gCount = 0;
bool gFailed = false;

// True when this allocation is the one to fail.
bool FailHere() {
    if (!gArmed) return false;
    if (gCount++ != gFailAt) return false;
    gFailed = true;
    return true;
}

void* Allocate(std::size_t size) {
    if (FailHere()) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::size_t alignment) {
    if (FailHere()) throw std::bad_alloc();
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) == 0) return p;
    throw std::bad_alloc();
}

}  // namespace

void FindCallerRanges();

void Arm(long failAt) {
    FindCallerRanges();
    gCount = 0;
    gFailAt = failAt;
    gFailed = false;
    gArmed = true;
}

long Disarm() {
    gArmed = false;
    return gCount;
}

bool Failed() { return gFailed; }

}  // namespace xftest::alloc

using xftest::alloc::Allocate;
using xftest::alloc::AllocateAligned;

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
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

#if defined(XF_SANITIZE)

namespace xftest::alloc {
void FindCallerRanges() {}
bool CountsCAllocations() { return false; }
}  // namespace xftest::alloc

#else

// The C allocations of zlib and expat are told apart by the caller's
// address: the text segments of the two libraries are found once.
namespace xftest::alloc {
namespace {

struct Range {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};
Range gRanges[2];
bool gRangesFound = false;

int FindRange(dl_phdr_info* info, std::size_t, void*) {
    const char* name = info->dlpi_name;
    if (!name) return 0;
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    int slot = -1;
    if (std::strncmp(base, "libz.so", 7) == 0) slot = 0;
    if (std::strncmp(base, "libexpat.so", 11) == 0) slot = 1;
    if (slot < 0) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
        gRanges[slot].begin = info->dlpi_addr + header.p_vaddr;
        gRanges[slot].end = gRanges[slot].begin + header.p_memsz;
    }
    return 0;
}

bool FromZlibOrExpat(const void* caller) {
    if (!gArmed) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    for (const Range& range : gRanges)
        if (at >= range.begin && at < range.end) return true;
    return false;
}

}  // namespace

void FindCallerRanges() {
    if (gRangesFound) return;
    gRangesFound = true;
    dl_iterate_phdr(FindRange, nullptr);
}

bool CountsCAllocations() { return true; }

}  // namespace xftest::alloc

extern "C" {

void* malloc(std::size_t size) {
    if (xftest::alloc::FromZlibOrExpat(__builtin_return_address(0)) && xftest::alloc::FailHere())
        return nullptr;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    if (xftest::alloc::FromZlibOrExpat(__builtin_return_address(0)) && xftest::alloc::FailHere())
        return nullptr;
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
    if (xftest::alloc::FromZlibOrExpat(__builtin_return_address(0)) && xftest::alloc::FailHere())
        return nullptr;
    return __libc_realloc(p, size);
}

}  // extern "C"

#endif
