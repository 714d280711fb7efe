// Large blocks with pages of their own, and the spare run handed from one
// block to the next.
#include "platform/Pages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/GlobalMemory.h"
#include "platform/TestHooks.h"

namespace {

namespace hooks = Vexlor::Platform::TestHooks;
using namespace Vexlor::Platform;

constexpr std::size_t kMiB = std::size_t(1) << 20;

bool AllBytesAre(const unsigned char* p, std::size_t n, unsigned char value) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != value) return false;
    return true;
}

class PagesTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseSparePages(); }
};

// What a kept run holds for its next owner: what was written, or the
// pattern of a build that poisons kept runs.
constexpr unsigned char Kept(unsigned char written) {
    return kPoisonsKeptPages ? kKeptPagesPattern : written;
}

// The spare's pages are what the next block gets: zero-filled when asked,
// as they were otherwise.
TEST_F(PagesTest, SpareRunGoesToTheNextBlock) {
    for (const bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "zero-filled" : "as it was");
        auto* first = static_cast<unsigned char*>(AllocatePages(2 * kMiB, false));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(AllBytesAre(first, 2 * kMiB, 0));  // fresh pages
        std::memset(first, 0xAB, kMiB);
        KeepSparePages(first, 2 * kMiB);
        EXPECT_EQ(hooks::SparePageBytes(), 2 * kMiB);

        auto* next = static_cast<unsigned char*>(AllocatePages(3 * kMiB, zero));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(hooks::SparePageBytes(), 0u);
        EXPECT_TRUE(AllBytesAre(next, kMiB, zero ? 0 : Kept(0xAB)));
        EXPECT_TRUE(AllBytesAre(next + kMiB, kMiB, zero ? 0 : Kept(0)));
        EXPECT_TRUE(AllBytesAre(next + 2 * kMiB, kMiB, 0));  // past the run: fresh
        FreePages(next, 3 * kMiB);
    }
}

// A run passes through owners that write less than the one before (a
// large part, then a smaller one that did not ask for zeros); the block
// that asks for zeros gets none of any owner's bytes.
TEST_F(PagesTest, ZeroFilledRunsShowNoOwnersBytes) {
    struct Owner {
        std::size_t bytes;
        std::size_t written;
        unsigned char value;
    };
    const Owner owners[] = {{4 * kMiB, 4 * kMiB - 100, 0xC1}, {3 * kMiB, kMiB + 7, 0xC2}, {2 * kMiB, 0, 0}};
    for (const Owner& owner : owners) {
        auto* run = static_cast<unsigned char*>(AllocatePages(owner.bytes, false));
        ASSERT_NE(run, nullptr);
        std::memset(run, owner.value, owner.written);
        KeepSparePages(run, owner.bytes);
    }
    auto* block = static_cast<unsigned char*>(AllocatePages(4 * kMiB, true));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllBytesAre(block, 4 * kMiB, 0));
    FreePages(block, 4 * kMiB);
}

// With reuse off nothing is kept, and every run is fresh.
TEST_F(PagesTest, ReuseTurnedOffKeepsNothing) {
    const bool was = hooks::SetPageReuse(false);
    auto* run = static_cast<unsigned char*>(AllocatePages(2 * kMiB, false));
    ASSERT_NE(run, nullptr);
    std::memset(run, 0xEE, 2 * kMiB);
    KeepSparePages(run, 2 * kMiB);
    EXPECT_EQ(hooks::SparePageBytes(), 0u);
    run = static_cast<unsigned char*>(AllocatePages(2 * kMiB, false));
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(AllBytesAre(run, 2 * kMiB, 0));
    FreePages(run, 2 * kMiB);
    hooks::SetPageReuse(was);
}

TEST_F(PagesTest, OneSpareAtATimeAndScopesDropIt) {
    {
        const SparePagesScope scope;
        KeepSparePages(AllocatePages(kMiB, false), kMiB);
        KeepSparePages(AllocatePages(2 * kMiB, false), 2 * kMiB);  // the first goes back
        EXPECT_EQ(hooks::SparePageBytes(), 2 * kMiB);
    }
    EXPECT_EQ(hooks::SparePageBytes(), 0u);
}

// Readying pages changes no byte, whatever range it is given.
TEST_F(PagesTest, PreparingPagesKeepsTheirBytes) {
    auto* run = static_cast<unsigned char*>(AllocatePages(3 * kMiB, false));
    ASSERT_NE(run, nullptr);
    std::memset(run, 0x5A, kMiB);
    PreparePages(run + 100, 2 * kMiB);  // starts and ends inside a page
    PreparePages(run + 5, 10);          // no whole page
    PreparePages(run, 0);
    EXPECT_TRUE(AllBytesAre(run, kMiB, 0x5A));
    EXPECT_TRUE(AllBytesAre(run + kMiB, 2 * kMiB, 0));
    FreePages(run, 3 * kMiB);
}

// A large global block may be made of the spare: zero-initialised it shows
// none of the bytes written there before, also after it grows and shrinks.
TEST_F(PagesTest, LargeGlobalBlocksAreZeroFilledFromTheSpare) {
    auto* part = static_cast<unsigned char*>(AllocatePages(4 * kMiB, false));
    ASSERT_NE(part, nullptr);
    std::memset(part, 0xCD, 4 * kMiB);
    KeepSparePages(part, 4 * kMiB);

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 3 * kMiB);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(hooks::SparePageBytes(), 0u);  // taken
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(AllBytesAre(data, 3 * kMiB, 0));
    std::memset(data, 0x11, 3 * kMiB);
    GlobalUnlock(block);

    // Grown past its run: kept, and zero past it; shrunk and grown again
    // within it: zero past the shrunk size.
    block = GlobalReAlloc(block, 5 * kMiB, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(block, nullptr);
    data = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_TRUE(AllBytesAre(data, 3 * kMiB, 0x11));
    EXPECT_TRUE(AllBytesAre(data + 3 * kMiB, 2 * kMiB, 0));
    std::memset(data, 0x22, 5 * kMiB);
    GlobalUnlock(block);
    block = GlobalReAlloc(block, kMiB, GMEM_MOVEABLE | GMEM_ZEROINIT);
    block = GlobalReAlloc(block, 2 * kMiB, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(block, nullptr);
    data = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_TRUE(AllBytesAre(data, kMiB, 0x22));
    EXPECT_TRUE(AllBytesAre(data + kMiB, kMiB, 0));
    GlobalUnlock(block);
    EXPECT_EQ(GlobalSize(block), 2 * kMiB);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// A block made of the spare without zero-filling, grown zero-filled past
// its run, shows none of the spare's bytes in what it gains.
TEST_F(PagesTest, BlocksGrownZeroFilledShowNoSpareBytes) {
    auto* part = static_cast<unsigned char*>(AllocatePages(4 * kMiB, false));
    ASSERT_NE(part, nullptr);
    std::memset(part, 0xCD, 4 * kMiB);
    KeepSparePages(part, 4 * kMiB);

    const std::size_t first = 3 * kMiB + 100;  // ends inside a page
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, first);
    ASSERT_NE(block, nullptr);
    block = GlobalReAlloc(block, 5 * kMiB, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(block, nullptr);
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(AllBytesAre(data + first, 5 * kMiB - first, 0));
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// Every way a global block can be made of a kept run and then resized:
// what its owner wrote stays, and what it gains zero-filled is zero.
TEST_F(PagesTest, ResizedGlobalBlocksShowNoKeptBytes) {
    constexpr UINT kMove = GMEM_MOVEABLE;
    constexpr UINT kZero = GMEM_ZEROINIT;
    struct Case {
        const char* name;
        UINT allocFlags;
        std::size_t first;
        std::size_t shrinkTo;  // 0: no shrinking step
        std::size_t second;
        UINT reallocFlags;
    };
    const Case cases[] = {
        {"fixed, zero-filled, moved when grown", kZero, 3 * kMiB, 0, 6 * kMiB, kMove},
        {"fixed, grown zero-filled", 0, 3 * kMiB, 0, 6 * kMiB, kMove | kZero},
        {"movable, zero-filled, its pages moved", kMove | kZero, 3 * kMiB, 0, 12 * kMiB, kMove},
        {"movable, grown zero-filled from inside a page", kMove, 3 * kMiB + 100, 0, 3 * kMiB + 5000, kZero},
        {"movable, shrunk, grown zero-filled", kMove, 2 * kMiB, kMiB, 2 * kMiB, kZero},
        {"small, zero-filled, grown onto the kept run", kMove | kZero, 1000, 0, 3 * kMiB, kMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* kept = static_cast<unsigned char*>(AllocatePages(8 * kMiB, false));
        ASSERT_NE(kept, nullptr);
        std::memset(kept, 0xCD, 8 * kMiB);
        KeepSparePages(kept, 8 * kMiB);

        HGLOBAL block = GlobalAlloc(c.allocFlags, c.first);
        ASSERT_NE(block, nullptr);
        const bool zero = (c.allocFlags & kZero) != 0;
        auto* data = static_cast<unsigned char*>(GlobalLock(block));
        ASSERT_NE(data, nullptr);
        if (zero) {
            EXPECT_TRUE(AllBytesAre(data, c.first, 0));
        }
        const std::size_t owned = c.shrinkTo != 0 ? c.shrinkTo : c.first;
        std::memset(data, 0x11, c.first);
        GlobalUnlock(block);
        if (c.shrinkTo != 0) block = GlobalReAlloc(block, c.shrinkTo, 0);
        block = GlobalReAlloc(block, c.second, c.reallocFlags);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(GlobalSize(block), c.second);
        data = static_cast<unsigned char*>(GlobalLock(block));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(AllBytesAre(data, owned, 0x11));
        if (zero || (c.reallocFlags & kZero) != 0) {
            EXPECT_TRUE(AllBytesAre(data + owned, c.second - owned, 0));
        }
        GlobalUnlock(block);
        EXPECT_EQ(GlobalFree(block), nullptr);
        ReleaseSparePages();
    }
}

}  // namespace
