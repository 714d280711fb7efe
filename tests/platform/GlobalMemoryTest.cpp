/*
 * Exercises the Win32-style global memory calls together with the test hooks that expose lock
 * counts, handle liveness, injected failures and page reuse. A typical test allocates a block,
 * locks it to reach the bytes, unlocks it, resizes it and frees it. Fixed and movable blocks
 * differ throughout: a fixed handle is itself the data address, while a movable handle stays the
 * same as its data moves. Page reuse is process-wide state, so the test that changes it puts the
 * earlier setting back.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GlobalMemory.h"
#include "platform/Pages.h"
#include "platform/TestHooks.h"

namespace hooks = Vexlor::Platform::TestHooks;

namespace {

TEST(GlobalMemory, FixedHandleIsTheDataPointer) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalSize(h), 10u);
    EXPECT_EQ(hooks::GlobalLockCount(h), 0u);  // fixed blocks keep no lock count
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_FALSE(hooks::IsGlobalHandleLive(h));
}

TEST(GlobalMemory, MovableHandleCountsLocks) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 7);
    ASSERT_NE(h, nullptr);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    // A movable handle is not the address of the data, so code that casts it instead of locking it
    // would read the wrong memory.
    EXPECT_NE(p, h);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(hooks::GlobalLockCount(h), 2u);
    // The return value tells whether locks remain: the count goes 2 to 1 (true), then 1 to 0
    // (false), and a further unlock also gives false.
    EXPECT_TRUE(GlobalUnlock(h));   // still locked
    EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
    EXPECT_FALSE(GlobalUnlock(h));  // not locked at all
    EXPECT_EQ(GlobalSize(h), 7u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ZeroInitCoversAllocationAndGrowth) {
    // GHND combines GMEM_MOVEABLE and GMEM_ZEROINIT, so the two passes cover a fixed and a movable
    // block.
    for (UINT flags : {UINT(GMEM_FIXED | GMEM_ZEROINIT), UINT(GHND)}) {
        SCOPED_TRACE(flags);
        HGLOBAL h = GlobalAlloc(flags, 16);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
        std::memset(p, 0xAB, 16);
        GlobalUnlock(h);
        // Shrink then grow: the bytes that come back are zero again.
        h = GlobalReAlloc(h, 4, GMEM_MOVEABLE);
        ASSERT_NE(h, nullptr);
        // Bytes 4 to 15 held 0xAB before the shrink, so clearing only what lies past the original
        // 16 bytes would fail here.
        h = GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), 4096u);
        p = static_cast<unsigned char*>(GlobalLock(h));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], 0xAB);
        for (int i = 4; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

// A zero-filled block that moves onto a spare run of pages, and then grows
// on those pages, reads as zeros past its content: the spare held anything.
TEST(GlobalMemory, ZeroInitGrowthOntoSparePagesIsZero) {
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    const bool was = hooks::SetPageReuse(true);
    auto* spare = static_cast<unsigned char*>(Vexlor::Platform::AllocatePages(4 * kMiB, false));
    ASSERT_NE(spare, nullptr);
    std::memset(spare, 0xA5, 4 * kMiB);
    // The run is handed over here, so the test must not use or free it afterwards.
    Vexlor::Platform::KeepSparePages(spare, 4 * kMiB);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 14);
    ASSERT_NE(h, nullptr);
    // Both sizes fit in the 4 MiB spare. The reallocations pass no GMEM_ZEROINIT, so the zeros
    // must follow from the flag given at allocation.
    for (const std::size_t size : {kMiB + 1000, 3 * kMiB}) {
        SCOPED_TRACE(size);
        h = GlobalReAlloc(h, size, GMEM_MOVEABLE);
        ASSERT_NE(h, nullptr);
        const auto* p = static_cast<const unsigned char*>(GlobalLock(h));
        // Counting gives one failure per size instead of one per dirty byte.
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < size; ++i) nonzero += p[i] != 0;
        EXPECT_EQ(nonzero, 0u);
        GlobalUnlock(h);
    }
    EXPECT_EQ(GlobalFree(h), nullptr);
    Vexlor::Platform::ReleaseSparePages();
    hooks::SetPageReuse(was);
}

TEST(GlobalMemory, GrowthKeepsContentAndTheMovableHandle) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);  // no data yet
    EXPECT_EQ(GlobalSize(h), 0u);
    std::size_t moves = 0;
    void* last = nullptr;
    for (std::size_t n = 1; n <= 100000; ++n) {
        // The handle must come back unchanged at each of the 100000 steps, which is why the result
        // is compared and not assigned.
        ASSERT_EQ(GlobalReAlloc(h, n, GMEM_MOVEABLE), h);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        if (p != last) ++moves;
        last = p;
        // Stores n modulo 256, so n = 257 writes 1; the loop at the end recomputes the same
        // values.
        p[n - 1] = static_cast<unsigned char>(n);
        GlobalUnlock(h);
    }
    EXPECT_EQ(GlobalSize(h), 100000u);
    // Doubling from 1 byte passes 100000 after 17 steps, so the bound leaves room for a smaller
    // growth factor while growth by a constant few bytes fails.
    EXPECT_LT(moves, 64u);  // capacity grows geometrically: linear overall
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (std::size_t n = 1; n <= 100000; ++n) ASSERT_EQ(p[n - 1], static_cast<unsigned char>(n));
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalMemory, FixedBlockMovesOnlyWhenAllowed) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
    std::memcpy(h, "abcdefgh", 8);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);  // would have to move
    EXPECT_TRUE(hooks::IsGlobalHandleLive(h));
    HGLOBAL moved = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::memcmp(moved, "abcdefgh", 8), 0);
    // The block may also grow where it is; the old handle is dead only when the address changed.
    if (moved != h) {
        EXPECT_FALSE(hooks::IsGlobalHandleLive(h));
    }
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, BadHandlesFailWithoutTouchingMemory) {
    int local = 0;
    // A stack address is non-null but never came from GlobalAlloc, so a null check alone cannot
    // reject it.
    HGLOBAL bogus = &local;
    EXPECT_EQ(GlobalSize(bogus), 0u);
    EXPECT_EQ(GlobalLock(bogus), nullptr);
    EXPECT_FALSE(GlobalUnlock(bogus));
    EXPECT_EQ(GlobalFree(bogus), bogus);  // failure returns the handle
    EXPECT_EQ(GlobalReAlloc(bogus, 10, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);  // double free is refused
    EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(GlobalMemory, InjectedFailuresHitOnce) {
    hooks::ResetGlobalFailures();
    hooks::FailNextGlobalAlloc();
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 4), nullptr);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(h, nullptr);
    hooks::FailNextGlobalLock();
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    hooks::FailNextGlobalReAlloc();
    // The null result is not assigned to h, since the old block is still owned and has to be freed
    // later.
    EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(h), 4u);  // a failed reallocation leaves the block
    EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), h);
    GlobalFree(h);
}

TEST(GlobalMemory, HugeRequestsFail) {
    // The largest SIZE_T value: adding a header or rounding up would wrap to a tiny size and seem
    // to succeed.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(-1)), nullptr);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1);
    EXPECT_EQ(GlobalReAlloc(h, SIZE_T(-1), GMEM_MOVEABLE), nullptr);
    GlobalFree(h);
}

}  // namespace
