/*
 * Hands out, resizes and unmaps anonymous page runs, and holds at most one finished run for reuse.
 * KeepSparePages puts a run into a mutex-guarded slot; the next AllocatePages takes it out and
 * remaps it to the size needed, or maps a new run when the slot is empty. Lengths are rounded to
 * whole pages by one shared function, so a caller may pass the byte count it asked for.
 */
#include "platform/Pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "base/EnvironmentSwitch.h"
#include "platform/TestHooks.h"

namespace Vexlor::Platform {

namespace {

struct Run {
    void* pages = nullptr;
    std::size_t bytes = 0;
};

struct Spare {
    std::mutex mutex;
    Run run;
};

// Made at load time, so that releasing it never allocates.
constinit Spare theSpare;

constinit EnvironmentSwitch reuse("XF_PAGE_REUSE");

bool ReusesPages() { return reuse.On(); }

// Takes the spare run out (none: a run of no pages), leaving run, if any,
// in its place.
Run SwapSpare(const Run& run = {}) {
    std::lock_guard lock(theSpare.mutex);
    const Run taken = theSpare.run;
    theSpare.run = run;
    return taken;
}

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t RoundToPages(std::size_t bytes) {
    const std::size_t page = PageSize();
    // With 4096-byte pages, 5000 bytes become 8192. A count too near SIZE_MAX gives 0, as 0 itself
    // does, and AllocatePages and ResizePages answer that with null.
    return bytes > SIZE_MAX - page ? 0 : (bytes + page - 1) / page * page;
}

}  // namespace

void* AllocatePages(std::size_t bytes, bool zero) {
    const std::size_t size = RoundToPages(bytes);
    if (size == 0) return nullptr;
    // Once taken out, the run belongs to this call alone, so no other thread can be given it.
    if (const Run spare = SwapSpare(); spare.pages != nullptr) {
        void* run =
            spare.bytes == size ? spare.pages : mremap(spare.pages, spare.bytes, size, MREMAP_MAYMOVE);
        if (run != MAP_FAILED) {
            // Pages past the spare's run are fresh; all of the run may
            // hold bytes of any owner it had.
            if (zero) std::memset(run, 0, spare.bytes < size ? spare.bytes : size);
            return run;
        }
        // A failed mremap leaves the spare mapped, and the slot no longer refers to it, so it
        // would leak without this.
        munmap(spare.pages, spare.bytes);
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

void PreparePages(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const std::size_t page = PageSize();
    // The start rounds up and the end rounds down, so partly covered pages are left out: with
    // 4096-byte pages, 10000 bytes at 4196 give only 8192 to 12288.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void KeepSparePages(void* pages, std::size_t bytes) {
    if (pages == nullptr) return;
    if (!ReusesPages()) {
        FreePages(pages, bytes);
        return;
    }
    const std::size_t size = RoundToPages(bytes);
    if constexpr (kPoisonsKeptPages) std::memset(pages, kKeptPagesPattern, size);
    const Run older = SwapSpare({pages, size});
    if (older.pages != nullptr) munmap(older.pages, older.bytes);
}

void ReleaseSparePages() {
    const Run spare = SwapSpare();
    if (spare.pages != nullptr) munmap(spare.pages, spare.bytes);
}

namespace TestHooks {

std::size_t SparePageBytes() {
    std::lock_guard lock(theSpare.mutex);
    return theSpare.run.bytes;
}

bool SetPageReuse(bool on) {
    const bool was = reuse.Set(on);
    // AllocatePages takes a spare without asking the switch, so one left here would still be
    // reused.
    if (!on) ReleaseSparePages();
    return was;
}

}  // namespace TestHooks

}  // namespace Vexlor::Platform
