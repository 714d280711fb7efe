/*
 * Calls RunImport, RunExport and RunPartNames directly and checks their results, who owns the
 * memory blocks afterwards and what reaches the caller's parameter block. Import and part-name
 * calls take a memory handle, a file handle or a plain buffer, in that argument order, and a case
 * leaves the sources it does not use null. Import cases and most export cases pass a
 * ScriptedFilter, whose onImport and onExport lambdas replace the real operation, so the test
 * decides how the operation ends and sees the bytes it was given. The part-name cases and the
 * export argument table run a plain ExcelFilter. Lock failures are armed through the test hooks
 * just before the call that should meet them.
 */
#include "filter/FilterDrivers.h"

#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "base/FilterResult.h"
#include "platform/ComApartment.h"
#include "platform/Pages.h"
#include "platform/TestHooks.h"
#include "support/ZipWriter.h"

namespace hooks = Vexlor::Platform::TestHooks;
using Vexlor::RunExport;
using Vexlor::RunImport;
using Vexlor::RunPartNames;
using xftest::ScriptedFilter;

namespace {

// 29 bytes with no package structure. Scripted imports accept them because nothing parses them,
// and the part-name tests rely on them yielding an empty list.
const std::string kBytes = "not a zip package, just bytes";

// ---- Import: arguments and input sources -------------------------------

TEST(RunImport, ArgumentChecks) {
    FilterParams params = xftest::PatternParams();
    // A usable length, so that the first call below can be refused only for its missing output
    // pointer.
    xftest::PutParamU32(params, XF_PARAM_INPUT_LENGTH, 4);
    HGLOBAL out = nullptr;
    const BYTE* buffer = reinterpret_cast<const BYTE*>(kBytes.data());
    ScriptedFilter filter;
    EXPECT_EQ(RunImport(filter, nullptr, nullptr, buffer, nullptr, &params), 9);  // no output pointer
    EXPECT_EQ(RunImport(filter, nullptr, nullptr, nullptr, &out, &params), 9);    // no input at all
    // INVALID_HANDLE_VALUE counts as no file, so this is the same refusal as passing no input at
    // all.
    EXPECT_EQ(RunImport(filter, nullptr, INVALID_HANDLE_VALUE, nullptr, &out, &params), 9);
    // The refusals come before the operation runs: none of the three calls reached Import.
    EXPECT_EQ(filter.calls, 0);
}

TEST(RunImport, BufferLengthComesFromTheParameterBlock) {
    FilterParams params = xftest::PatternParams();
    // A bare pointer carries no size, so this field alone decides how much is read: 7 of the 29
    // bytes, "not a z".
    xftest::PutParamU32(params, XF_PARAM_INPUT_LENGTH, 7);
    HGLOBAL out = nullptr;
    ScriptedFilter filter;
    EXPECT_EQ(
        RunImport(filter, nullptr, nullptr, reinterpret_cast<const BYTE*>(kBytes.data()), &out, &params), 0);
    EXPECT_EQ(filter.received, kBytes.substr(0, 7));
}

// The operation's result comes back with the parameter block copied back;
// an exception leaves the caller's block untouched.
TEST(RunImport, ParamsCopiedBackOnlyAfterANormalReturn) {
    // The import member runs last inside onImport, after the page width has been written, so the
    // rows differ only in how the operation ends.
    struct Case {
        const char* name;
        std::function<std::uint16_t(ScriptedFilter&)> import;
        std::uint16_t result;
        bool copiedBack;
    };
    // A returned value, zero or not, passes through with the block copied back. A thrown int
    // becomes the result cut to 16 bits, so 0x10005 gives 5. Both forms of memory exhaustion,
    // bad_alloc and E_OUTOFMEMORY, give 3; thrown texts and the other exceptions give 9.
    const Case cases[] = {
        {"success", [](ScriptedFilter&) { return std::uint16_t(0); }, 0, true},
        {"returned 1", [](ScriptedFilter&) { return std::uint16_t(1); }, 1, true},
        {"thrown int", [](ScriptedFilter&) -> std::uint16_t { throw 4; }, 4, false},
        {"int keeps low 16 bits", [](ScriptedFilter&) -> std::uint16_t { throw 0x10005; }, 5, false},
        {"bad_alloc", [](ScriptedFilter&) -> std::uint16_t { throw std::bad_alloc(); }, 3, false},
        {"wide text", [](ScriptedFilter&) -> std::uint16_t { throw std::u16string(u"x"); }, 9, false},
        {"wstring", [](ScriptedFilter&) -> std::uint16_t { throw std::wstring(L"x"); }, 9, false},
        {"string", [](ScriptedFilter&) -> std::uint16_t { throw std::string("x"); }, 9, false},
        {"COM out of memory",
         [](ScriptedFilter&) -> std::uint16_t { throw Vexlor::Platform::ComError(E_OUTOFMEMORY); }, 3, false},
        {"COM other", [](ScriptedFilter&) -> std::uint16_t { throw Vexlor::Platform::ComError(E_FAIL); }, 9,
         false},
        {"std exception", [](ScriptedFilter&) -> std::uint16_t { throw std::runtime_error("x"); }, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterParams params = xftest::PatternParams();
        xftest::PutParamU32(params, XF_PARAM_INPUT_LENGTH, 3);
        // Taken after the length is set, so it equals the block exactly as RunImport receives it.
        const FilterParams before = params;
        ScriptedFilter filter;
        // Capturing by reference is enough here: the lambda runs inside the RunImport call below,
        // while c and before are still alive.
        filter.onImport = [&](ScriptedFilter& f) {
            // The operation sees the caller's block and writes the page size.
            EXPECT_EQ(std::memcmp(&f.Params(), &before, sizeof before), 0);
            std::uint32_t width = 12345;
            // Written before the row returns or throws. In the throwing rows the caller's width
            // must still be the old one, which shows that the operation works on a copy of the
            // block.
            std::memcpy(f.Params().bytes + XF_PARAM_PAGE_WIDTH, &width, 4);
            return c.import(f);
        };
        HGLOBAL out = nullptr;
        EXPECT_EQ(
            RunImport(filter, nullptr, nullptr, reinterpret_cast<const BYTE*>(kBytes.data()), &out, &params),
            c.result);
        EXPECT_EQ(xftest::ParamU32(params, XF_PARAM_PAGE_WIDTH),
                  c.copiedBack ? 12345u : xftest::ParamU32(before, XF_PARAM_PAGE_WIDTH));
        // From byte 24 to the end the block is unchanged in every row, including those that are
        // copied back.
        EXPECT_EQ(std::memcmp(params.bytes + 24, before.bytes + 24, sizeof params.bytes - 24), 0);
    }
}

TEST(RunImport, MemoryHandleOwnership) {
    // Clears any failure still armed by an earlier test, which would otherwise hit the first lock
    // made here.
    hooks::ResetGlobalFailures();
    struct Case {
        const char* name;
        std::string bytes;
        bool failLock;
        std::uint16_t result;
        bool freed;
    };
    // A block that holds bytes is taken over and freed even when locking it fails. A block of size
    // zero is refused with 4 and never taken over.
    const Case cases[] = {
        {"imported", kBytes, false, 0, true},
        {"size zero stays the caller's", "", false, 4, false},
        {"lock failure is out of memory", kBytes, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL input = xftest::MakeHandle(c.bytes);
        ASSERT_NE(input, nullptr);
        // Armed only after MakeHandle, which locks the block itself to fill it and would use up
        // the failure.
        if (c.failLock) hooks::FailNextGlobalLock();
        // PatternParams leaves the input length at 0, which for a memory handle means the whole
        // block.
        FilterParams params = xftest::PatternParams();
        HGLOBAL out = nullptr;
        ScriptedFilter filter;
        EXPECT_EQ(RunImport(filter, input, nullptr, nullptr, &out, &params), c.result);
        EXPECT_EQ(hooks::IsGlobalHandleLive(input), !c.freed);
        // Only the refused block is still the test's to free; freeing the others here would be a
        // second free.
        if (!c.freed) GlobalFree(input);
    }
}

TEST(RunImport, MemoryHandleFreedWhenTheImportThrows) {
    HGLOBAL input = xftest::MakeHandle(kBytes);
    ScriptedFilter filter;
    filter.onImport = [](ScriptedFilter&) -> std::uint16_t { throw 9; };
    HGLOBAL out = nullptr;
    // The parameter block may be null for a memory handle, since the block knows its own size.
    EXPECT_EQ(RunImport(filter, input, nullptr, nullptr, &out, nullptr), 9);
    EXPECT_FALSE(hooks::IsGlobalHandleLive(input));
}

// Pages a part's reading leaves for the next block are never kept past the
// call, whether the import succeeds or throws.
TEST(RunImport, KeepsNoSparePagesPastTheCall) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "succeeds");
        ScriptedFilter filter;
        filter.onImport = [throws](ScriptedFilter&) -> std::uint16_t {
            // The operation allocates pages and hands them over as spares itself, so there is
            // certainly something to release when the call ends.
            const std::size_t bytes = Vexlor::Platform::kPagedBlockBytes;
            Vexlor::Platform::KeepSparePages(Vexlor::Platform::AllocatePages(bytes, false), bytes);
            if (throws) throw 3;
            return 0;
        };
        FilterParams params = xftest::PatternParams();
        xftest::PutParamU32(params, XF_PARAM_INPUT_LENGTH, 4);
        HGLOBAL out = nullptr;
        EXPECT_EQ(
            RunImport(filter, nullptr, nullptr, reinterpret_cast<const BYTE*>(kBytes.data()), &out, &params),
            throws ? 3 : 0);
        // Spare pages are counted for the process, not per filter, so anything left here would
        // outlive this call.
        EXPECT_EQ(hooks::SparePageBytes(), 0u);
    }
}

// The length field can shorten a memory handle's input but not extend it.
TEST(RunImport, LengthFieldLimitsAMemoryHandle) {
    const std::string big(5000, 'x');
    struct Case {
        std::uint32_t length;
        std::size_t taken;
    };
    // Of a 5000-byte block, 1000 takes the first 1000 bytes, 0 sets no limit, and 9000 is cut to
    // the 5000 that exist.
    for (Case c : {Case{1000, 1000}, Case{0, 5000}, Case{9000, 5000}}) {
        SCOPED_TRACE(c.length);
        // Each round needs a new block, because a successful import frees the one it was given.
        HGLOBAL input = xftest::MakeHandle(big);
        FilterParams params = xftest::PatternParams();
        xftest::PutParamU32(params, XF_PARAM_INPUT_LENGTH, c.length);
        ScriptedFilter filter;
        HGLOBAL out = nullptr;
        EXPECT_EQ(RunImport(filter, input, nullptr, nullptr, &out, &params), 0);
        EXPECT_EQ(filter.received.size(), c.taken);
    }
}

TEST(RunImport, FileInputReadsFromThePositionToTheEnd) {
    xftest::TempFile file("0123456789");
    // Skips 4 of the 10 bytes, leaving "456789" to be read; no length is needed, as the parameter
    // block is null.
    file.seek(4);
    ScriptedFilter filter;
    HGLOBAL out = nullptr;
    EXPECT_EQ(RunImport(filter, nullptr, file.handle(), nullptr, &out, nullptr), 0);
    EXPECT_EQ(filter.received, "456789");
    EXPECT_EQ(file.position(), 10);  // left at the end
}

TEST(RunImport, FileFailures) {
    struct Case {
        const char* name;
        std::string bytes;
        off_t position;
        int flags;
        std::uint16_t result;
    };
    // With nothing left between the position and the end, the result is 1. The write-only file has
    // 3 bytes left, so its size is accepted and it is the read that fails, giving 4.
    const Case cases[] = {
        {"position at the end", "abc", 3, O_RDWR, 1},
        {"position past the end", "abc", 10, O_RDWR, 1},
        {"empty file", "", 0, O_RDWR, 1},
        {"read fails", "abc", 0, O_WRONLY, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xftest::TempFile file(c.bytes, c.flags);
        file.seek(c.position);
        ScriptedFilter filter;
        HGLOBAL out = nullptr;
        EXPECT_EQ(RunImport(filter, nullptr, file.handle(), nullptr, &out, nullptr), c.result);
        // Neither kind of failure gets as far as the operation.
        EXPECT_EQ(filter.calls, 0);
    }
    // A handle that is no open file: size unavailable.
    ScriptedFilter filter;
    HGLOBAL out = nullptr;
    EXPECT_EQ(
        RunImport(filter, nullptr, Vexlor::Platform::HandleFromDescriptor(98765), nullptr, &out, nullptr), 1);
}

// Sizes are 32-bit: a file of 4 GiB or more has no usable size.
TEST(RunImport, FileOfFourGibibytesIsUnusable) {
    xftest::TempFile file("abc");
    // Extends the file without writing data, so the test stays quick. The size is 2^32 + 10, whose
    // low 32 bits are 10: a size cut to 32 bits would look like a small, valid file.
    ASSERT_EQ(ftruncate(Vexlor::Platform::DescriptorFromHandle(file.handle()), (off_t(1) << 32) + 10), 0);
    ScriptedFilter filter;
    HGLOBAL out = nullptr;
    EXPECT_EQ(RunImport(filter, nullptr, file.handle(), nullptr, &out, nullptr), 1);
    EXPECT_EQ(filter.calls, 0);
}

// ---- Export --------------------------------------------------------------

TEST(RunExport, ArgumentChecksAndNotSupported) {
    HGLOBAL document = xftest::MakeHandle("document");
    HGLOBAL empty = xftest::MakeHandle("");
    // Marker values that are never dereferenced; together with the 77 below they show whether a
    // call wrote to its outputs.
    HGLOBAL out = reinterpret_cast<HGLOBAL>(0x1234);
    DWORD outSize = 77;
    FilterParams params = xftest::PatternParams();
    struct Case {
        const char* name;
        HGLOBAL document;
        HGLOBAL* out;
        DWORD* outSize;
        std::uint16_t result;
    };
    // Even the valid row ends in 10, because ExcelFilter's own export reports that result; the
    // other rows stop earlier, at the argument or size checks.
    const Case cases[] = {
        {"valid", document, &out, &outSize, 10},
        {"no output pointer", document, nullptr, &outSize, 9},
        {"no output-size pointer", document, &out, nullptr, 9},
        {"no document", nullptr, &out, &outSize, 9},
        {"empty document", empty, &out, &outSize, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vexlor::ExcelFilter filter;
        EXPECT_EQ(RunExport(filter, c.document, nullptr, c.out, &params, c.outSize), c.result);
        EXPECT_EQ(out, reinterpret_cast<HGLOBAL>(0x1234));
        EXPECT_EQ(outSize, 77u);
    }
    EXPECT_TRUE(hooks::IsGlobalHandleLive(document));  // the document stays the caller's
    EXPECT_TRUE(hooks::IsGlobalHandleLive(empty));
    // Armed after the table has run, so that it meets this one export and not a row above.
    hooks::FailNextGlobalLock();
    Vexlor::ExcelFilter filter;
    EXPECT_EQ(RunExport(filter, document, nullptr, &out, &params, &outSize), 3);
    // The failed export must leave no lock behind on a block that the caller still owns.
    EXPECT_EQ(hooks::GlobalLockCount(document), 0u);
    GlobalFree(document);
    GlobalFree(empty);
}

// Export differs from import here: a ComError gives 9 even for E_OUTOFMEMORY, where import gives
// 3. Only bad_alloc is reported as 3.
TEST(RunExport, ComErrorsAreFailures) {
    HGLOBAL document = xftest::MakeHandle("document");
    ScriptedFilter filter;
    filter.onExport = [](ScriptedFilter&, HGLOBAL*, DWORD*) -> std::uint16_t {
        throw Vexlor::Platform::ComError(E_OUTOFMEMORY);
    };
    HGLOBAL out = nullptr;
    DWORD outSize = 0;
    EXPECT_EQ(RunExport(filter, document, nullptr, &out, nullptr, &outSize), 9);
    filter.onExport = [](ScriptedFilter&, HGLOBAL*, DWORD*) -> std::uint16_t { throw std::bad_alloc(); };
    EXPECT_EQ(RunExport(filter, document, nullptr, &out, nullptr, &outSize), 3);
    GlobalFree(document);
}

// An export operation that produces a block: the file receives it.
TEST(RunExport, ToFileWritesTheProducedBlock) {
    // Hands over a new block and its exact length, 9 bytes for "produced!".
    auto produce = [](ScriptedFilter&, HGLOBAL* out, DWORD* outSize) {
        *out = xftest::MakeHandle("produced!");
        *outSize = 9;
        return std::uint16_t(0);
    };
    HGLOBAL document = xftest::MakeHandle("document");
    {
        xftest::TempFile file("old content that is longer");
        // The first 4 bytes, "old ", stay; the 9 new bytes follow and the rest of the old 26 is
        // cut off, leaving 13.
        file.seek(4);  // the file ends where the write starts
        ScriptedFilter filter;
        filter.onExport = produce;
        HGLOBAL out = nullptr;
        DWORD outSize = 0;
        // Counted after the document is allocated and before the call, so an equal count
        // afterwards means that the produced block was freed.
        std::size_t live = hooks::LiveGlobalHandleCount();
        EXPECT_EQ(RunExport(filter, document, file.handle(), &out, nullptr, &outSize), 0);
        EXPECT_EQ(file.contents(), "old produced!");
        EXPECT_EQ(out, nullptr);                          // the file got it
        EXPECT_EQ(hooks::LiveGlobalHandleCount(), live);  // local block freed
    }
    {
        // The descriptor is read-only, so the write fails with 5, and the produced block must
        // still be freed.
        xftest::TempFile file("x", O_RDONLY);
        ScriptedFilter filter;
        filter.onExport = produce;
        HGLOBAL out = nullptr;
        DWORD outSize = 0;
        std::size_t live = hooks::LiveGlobalHandleCount();
        EXPECT_EQ(RunExport(filter, document, file.handle(), &out, nullptr, &outSize), 5);
        EXPECT_EQ(hooks::LiveGlobalHandleCount(), live);
    }
    {
        // An output size beyond the produced block is never written.
        xftest::TempFile file("");
        ScriptedFilter filter;
        // Claims 1000 bytes for a block of 5. The export fails with 5 and writes nothing, not even
        // the 5 bytes that exist.
        filter.onExport = [](ScriptedFilter&, HGLOBAL* out, DWORD* outSize) {
            *out = xftest::MakeHandle("short");
            *outSize = 1000;
            return std::uint16_t(0);
        };
        HGLOBAL out = nullptr;
        DWORD outSize = 0;
        std::size_t live = hooks::LiveGlobalHandleCount();
        EXPECT_EQ(RunExport(filter, document, file.handle(), &out, nullptr, &outSize), 5);
        EXPECT_EQ(file.contents(), "");
        EXPECT_EQ(hooks::LiveGlobalHandleCount(), live);
    }
    EXPECT_TRUE(hooks::IsGlobalHandleLive(document));
    GlobalFree(document);
}

// ---- Part names --------------------------------------------------------

std::u16string ListText(HGLOBAL block) {
    // Uses the handle itself as the address of the text, with no GlobalLock, as Win32 allows for
    // memory allocated as fixed.
    auto* p = static_cast<const char16_t*>(block);
    // GlobalSize counts bytes, so half of it is the number of UTF-16 units; the terminating zeros
    // are kept in the result.
    return std::u16string(p, GlobalSize(block) / 2);
}

TEST(RunPartNames, InputsAndOwnership) {
    Vexlor::ExcelFilter filter;
    EXPECT_EQ(RunPartNames(filter, nullptr, nullptr, nullptr, 0), nullptr);

    // A buffer's length is an argument of its own here, not a field of a parameter block as in
    // RunImport.
    HGLOBAL block = RunPartNames(filter, nullptr, nullptr, reinterpret_cast<const BYTE*>(kBytes.data()),
                                 DWORD(kBytes.size()));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ListText(block), std::u16string(1, u'\0'));  // no zip package: the empty list
    GlobalFree(block);

    HGLOBAL empty = xftest::MakeHandle("");
    // Ownership follows the same rule as import: an empty block is refused and left to the caller.
    EXPECT_EQ(RunPartNames(filter, empty, nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(hooks::IsGlobalHandleLive(empty));  // stays the caller's
    GlobalFree(empty);

    HGLOBAL input = xftest::MakeHandle(kBytes);
    block = RunPartNames(filter, input, nullptr, nullptr, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 2u);
    // The input is freed although it held no package; having bytes is enough for it to be taken
    // over.
    EXPECT_FALSE(hooks::IsGlobalHandleLive(input));
    GlobalFree(block);

    input = xftest::MakeHandle(kBytes);
    // A failed lock returns no list, yet the input is still consumed, as it is in RunImport.
    hooks::FailNextGlobalLock();
    EXPECT_EQ(RunPartNames(filter, input, nullptr, nullptr, 0), nullptr);
    EXPECT_FALSE(hooks::IsGlobalHandleLive(input));
}

TEST(RunPartNames, FilePositionIsRestored) {
    xftest::TempFile file("prefix" + kBytes);
    file.seek(6);
    Vexlor::ExcelFilter filter;
    HGLOBAL block = RunPartNames(filter, nullptr, file.handle(), nullptr, 0);
    ASSERT_NE(block, nullptr);
    // Unlike an import, which leaves the file at its end, a names query puts the position back, so
    // a later read through this handle starts at the same byte.
    EXPECT_EQ(file.position(), 6);
    GlobalFree(block);
    // 6 + 29 = 35 is the end of the file, so nothing is left to read and no list is made, not even
    // an empty one.
    file.seek(6 + off_t(kBytes.size()));
    EXPECT_EQ(RunPartNames(filter, nullptr, file.handle(), nullptr, 0), nullptr);  // at the end
}

// Calls the filter directly, because RunPartNames has no argument for the kind; passing 2 must
// throw an int.
TEST(RunPartNames, OnlyKindOneIsKnown) {
    Vexlor::ExcelFilter filter;
    EXPECT_THROW((void)filter.GetPartNames(reinterpret_cast<const BYTE*>(kBytes.data()), 3, 2), int);
}

}  // namespace
