#include "platform/Pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/TestHooks.h"

namespace Vexlor::Platform {

namespace {

struct Spare {
    std::mutex mutex;
    void* pages = nullptr;
    std::size_t bytes = 0;
    std::size_t written = 0;
};

// Made at load time, so that releasing it never allocates.
constinit Spare theSpare;

Spare& TheSpare() { return theSpare; }

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t RoundToPages(std::size_t bytes) {
    const std::size_t page = PageSize();
    return bytes > SIZE_MAX - page ? 0 : (bytes + page - 1) / page * page;
}

}  // namespace

void* AllocatePages(std::size_t bytes, bool zero) {
    const std::size_t size = RoundToPages(bytes);
    if (size == 0) return nullptr;
    Spare& spare = TheSpare();
    {
        std::lock_guard lock(spare.mutex);
        if (spare.pages != nullptr) {
            void* pages = spare.pages;
            const std::size_t held = spare.bytes;
            const std::size_t written = spare.written;
            spare.pages = nullptr;
            spare.bytes = 0;
            spare.written = 0;
            void* run = held == size ? pages : mremap(pages, held, size, MREMAP_MAYMOVE);
            if (run != MAP_FAILED) {
                if (zero) std::memset(run, 0, written < size ? written : size);
                return run;
            }
            munmap(pages, held);
        }
    }
    void* run = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return run == MAP_FAILED ? nullptr : run;  // fresh pages are zero
}

void* ResizePages(void* pages, std::size_t oldBytes, std::size_t bytes) {
    const std::size_t size = RoundToPages(bytes);
    if (size == 0) return nullptr;
    const std::size_t old = RoundToPages(oldBytes);
    if (old == size) return pages;
    void* run = mremap(pages, old, size, MREMAP_MAYMOVE);
    return run == MAP_FAILED ? nullptr : run;
}

void FreePages(void* pages, std::size_t bytes) {
    if (pages != nullptr) munmap(pages, RoundToPages(bytes));
}

void KeepSparePages(void* pages, std::size_t bytes, std::size_t written) {
    if (pages == nullptr) return;
    Spare& spare = TheSpare();
    void* older = nullptr;
    std::size_t olderBytes = 0;
    {
        std::lock_guard lock(spare.mutex);
        older = spare.pages;
        olderBytes = spare.bytes;
        spare.pages = pages;
        spare.bytes = RoundToPages(bytes);
        spare.written = written < bytes ? written : bytes;
    }
    if (older != nullptr) munmap(older, olderBytes);
}

void ReleaseSparePages() {
    Spare& spare = TheSpare();
    void* pages = nullptr;
    std::size_t bytes = 0;
    {
        std::lock_guard lock(spare.mutex);
        pages = spare.pages;
        bytes = spare.bytes;
        spare.pages = nullptr;
        spare.bytes = 0;
        spare.written = 0;
    }
    if (pages != nullptr) munmap(pages, bytes);
}

namespace TestHooks {

std::size_t SparePageBytes() {
    Spare& spare = TheSpare();
    std::lock_guard lock(spare.mutex);
    return spare.bytes;
}

}  // namespace TestHooks

}  // namespace Vexlor::Platform
