#include "platform/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/TestHooks.h"

namespace {

struct Block {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    unsigned locks = 0;
    bool movable = false;
    bool zeroInit = false;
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

// A fixed block needs a distinct non-NULL pointer even when empty.
unsigned char* AllocateBytes(std::size_t capacity, bool zero) {
    std::size_t n = capacity == 0 ? 1 : capacity;
    void* p = zero ? std::calloc(n, 1) : std::malloc(n);
    return static_cast<unsigned char*>(p);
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
        block->data = AllocateBytes(bytes, block->zeroInit);
        if (!block->data) {
            delete block;
            return nullptr;
        }
    }
    void* handle = block->movable ? static_cast<void*>(block) : static_cast<void*>(block->data);
    try {
        r.blocks.emplace(handle, block);
    } catch (...) {
        std::free(block->data);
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
    unsigned char* data = AllocateBytes(capacity, false);
    if (!data) return nullptr;
    if (block->data) std::memcpy(data, block->data, block->size < bytes ? block->size : bytes);
    if (zero && bytes > block->size) std::memset(data + block->size, 0, bytes - block->size);
    void* handle = mem;
    if (!block->movable) {
        handle = data;
        try {
            r.blocks.emplace(handle, block);
        } catch (...) {
            std::free(data);
            return nullptr;
        }
        r.blocks.erase(mem);
    }
    std::free(block->data);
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
    std::free(block->data);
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
