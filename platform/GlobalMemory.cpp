#include "platform/GlobalMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/Pages.h"
#include "platform/TestHooks.h"

namespace {

struct Block {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    unsigned locks = 0;
    bool movable = false;
    bool zeroInit = false;
    bool paged = false;  // data is a run of its own pages, of capacity bytes
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<void*, Block*> blocks;  // by handle
    bool failAlloc = false;
    bool failLock = false;
    bool failReAlloc = false;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every static destructor
    return *registry;
}

// A fixed block needs a distinct non-NULL pointer even when empty. A large
// one has pages of its own (perhaps ones a finished step left), so that the
// system takes them back when it is freed.
unsigned char* AllocateBytes(std::size_t capacity, bool zero, bool& paged) {
    paged = capacity >= Vexlor::Platform::kPagedBlockBytes;
    if (paged) return static_cast<unsigned char*>(Vexlor::Platform::AllocatePages(capacity, zero));
    std::size_t n = capacity == 0 ? 1 : capacity;
    void* p = zero ? std::calloc(n, 1) : std::malloc(n);
    return static_cast<unsigned char*>(p);
}

void FreeBytes(unsigned char* data, std::size_t capacity, bool paged) {
    if (paged)
        Vexlor::Platform::FreePages(data, capacity);
    else
        std::free(data);
}

Block* Find(Registry& r, HGLOBAL mem) {
    if (!mem) return nullptr;
    auto it = r.blocks.find(mem);
    return it == r.blocks.end() ? nullptr : it->second;
}

}  // namespace

XF_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (r.failAlloc) {
        r.failAlloc = false;
        return nullptr;
    }
    if (bytes > (SIZE_T(1) << 47)) return nullptr;
    auto* block = new (std::nothrow) Block;
    if (!block) return nullptr;
    block->movable = (flags & GMEM_MOVEABLE) != 0;
    block->zeroInit = (flags & GMEM_ZEROINIT) != 0;
    block->size = bytes;
    block->capacity = bytes;
    // A movable block of size zero has no data yet, as on the platform.
    if (!block->movable || bytes != 0) {
        block->data = AllocateBytes(bytes, block->zeroInit, block->paged);
        if (!block->data) {
            delete block;
            return nullptr;
        }
    }
    void* handle = block->movable ? static_cast<void*>(block) : static_cast<void*>(block->data);
    try {
        r.blocks.emplace(handle, block);
    } catch (...) {
        FreeBytes(block->data, block->capacity, block->paged);
        delete block;
        return nullptr;
    }
    return handle;
}

XF_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Block* block = Find(r, mem);
    if (!block) return nullptr;
    if (r.failReAlloc) {
        r.failReAlloc = false;
        return nullptr;
    }
    if (bytes > (SIZE_T(1) << 47)) return nullptr;
    bool zero = block->zeroInit || (flags & GMEM_ZEROINIT) != 0;
    if (bytes <= block->capacity && block->data) {
        if (zero && bytes > block->size) std::memset(block->data + block->size, 0, bytes - block->size);
        block->size = bytes;
        return mem;
    }
    // The data must move. A fixed block moves only when the caller allows it
    // (its handle changes); a movable one only while it is unlocked or when
    // allowed.
    bool mayMove = (flags & GMEM_MOVEABLE) != 0 || (block->movable && block->locks == 0);
    if (block->data && !mayMove) return nullptr;
    std::size_t capacity = bytes;
    if (block->data && bytes > block->capacity) {
        std::size_t grown = block->capacity + block->capacity / 2;
        if (grown > capacity) capacity = grown;
    }
    // A movable block with pages of its own keeps them, moved as a whole
    // (its handle stays); pages past its old run come zero-filled.
    const bool resized = block->paged && block->movable && capacity >= Vexlor::Platform::kPagedBlockBytes;
    bool paged = resized;
    unsigned char* data = resized ? static_cast<unsigned char*>(
                                        Vexlor::Platform::ResizePages(block->data, block->capacity, capacity))
                                  : AllocateBytes(capacity, zero, paged);
    if (!data) return nullptr;
    if (!resized && block->data) std::memcpy(data, block->data, block->size < bytes ? block->size : bytes);
    if (resized && zero && bytes > block->size) {
        // A zero-filled block's run is all zeros past its content, whatever
        // pages it was given (a new run is asked for zeros), so only up to
        // its capacity can hold what it held; any other block's may hold
        // anything.
        const std::size_t end = block->zeroInit ? std::min(bytes, block->capacity) : bytes;
        if (end > block->size) std::memset(data + block->size, 0, end - block->size);
    }
    void* handle = mem;
    if (!block->movable) {
        handle = data;
        try {
            r.blocks.emplace(handle, block);
        } catch (...) {
            FreeBytes(data, capacity, paged);
            return nullptr;
        }
        r.blocks.erase(mem);
    }
    if (!resized) FreeBytes(block->data, block->capacity, block->paged);
    block->paged = paged;
    block->data = data;
    block->size = bytes;
    block->capacity = capacity;
    return handle;
}

XF_API LPVOID GlobalLock(HGLOBAL mem) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Block* block = Find(r, mem);
    if (!block) return nullptr;
    if (r.failLock) {
        r.failLock = false;
        return nullptr;
    }
    if (!block->data) return nullptr;
    if (block->movable) ++block->locks;
    return block->data;
}

XF_API BOOL GlobalUnlock(HGLOBAL mem) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Block* block = Find(r, mem);
    if (!block || !block->movable || block->locks == 0) return FALSE;
    --block->locks;
    return block->locks != 0 ? TRUE : FALSE;  // TRUE while still locked
}

XF_API SIZE_T GlobalSize(HGLOBAL mem) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Block* block = Find(r, mem);
    return block ? block->size : 0;
}

XF_API HGLOBAL GlobalFree(HGLOBAL mem) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Block* block = Find(r, mem);
    if (!block) return mem;
    r.blocks.erase(mem);
    FreeBytes(block->data, block->capacity, block->paged);
    delete block;
    return nullptr;
}

namespace Vexlor::Platform::TestHooks {

bool IsGlobalHandleLive(HGLOBAL mem) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return Find(r, mem) != nullptr;
}

unsigned GlobalLockCount(HGLOBAL mem) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Block* block = Find(r, mem);
    return block ? block->locks : 0;
}

std::size_t LiveGlobalHandleCount() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.blocks.size();
}

void FailNextGlobalAlloc() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.failAlloc = true;
}

void FailNextGlobalLock() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.failLock = true;
}

void FailNextGlobalReAlloc() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.failReAlloc = true;
}

void ResetGlobalFailures() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.failAlloc = r.failLock = r.failReAlloc = false;
}

}  // namespace Vexlor::Platform::TestHooks
