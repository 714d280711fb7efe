// The package-group exports as the host sees them: every result code per
// input source, who owns the input handle afterwards, where a file's
// position is left, when the parameter block comes back, and the fixed
// filter properties and list blocks.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/DocumentCheck.h"
#include "support/SampleWorkbook.h"
#include "support/ZipWriter.h"
#include "xlsxfilter.h"

namespace {

// Feeds one sample package, and damaged forms of it, to the exported import, export, part-name,
// filter-info and list calls, and compares result codes, returned blocks and parameter bytes.
// Handle, Bytes and TempFile turn a byte string into the three kinds of input source, and
// PatternParams makes a parameter block in which a changed byte shows. Ownership is read from the
// memory layer: a size of 0 means that a call has freed a handle, while a free that succeeds means
// that the test still owned it. StillTheCallers therefore releases the handle it asks about and
// has to follow the last use of it. The tests share no state.
std::string Package() {
    xftest::ZipWriter zip;
    for (const auto& [name, bytes] : xftest::SampleWorkbook(true)) zip.Add(name, bytes);
    return zip.Finish();
}

// The result points into the string's own storage, so the string must outlive the call that reads
// it.
const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// The caller owns the block until an import or a part-name call takes it. An empty string gives a
// size-zero block with nothing to lock or copy.
HGLOBAL Handle(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

// Copying the four bytes avoids reading an integer through a byte pointer, which alignment and
// aliasing rules do not allow at arbitrary offsets.
std::uint32_t U32At(const FilterParams& params, int offset) {
    std::uint32_t v;
    std::memcpy(&v, params.bytes + offset, 4);
    return v;
}

void SetU32(FilterParams& params, int offset, std::uint32_t v) { std::memcpy(params.bytes + offset, &v, 4); }

// A parameter block of recognisable bytes with the input length set.
FilterParams PatternParams(std::uint32_t length) {
    FilterParams params;
    // Because 7 is odd, a value repeats only after 256 bytes: byte 0 holds 1, byte 1 holds 8, byte
    // 37 holds 4 (260 cut to a byte). Bytes copied to the wrong place therefore show up in a
    // comparison.
    for (std::size_t i = 0; i < sizeof params.bytes; ++i) params.bytes[i] = BYTE(i * 7 + 1);
    // The pattern would leave non-null pointers to nowhere in these two eight-byte fields, so both
    // are cleared after the fill.
    std::memset(params.bytes + XF_PARAM_DEVICE_CONTEXT, 0, 8);  // no measuring context
    std::memset(params.bytes + XF_PARAM_SHEET_NAME, 0, 8);      // the first sheet
    SetU32(params, XF_PARAM_INPUT_LENGTH, length);
    return params;
}

// A temporary file holding the bytes, its position set; closed and removed
// at the end of the scope.
class TempFile {
public:
    // A position past the end is allowed: lseek accepts it and does not grow the file.
    TempFile(const std::string& bytes, long position) {
        // The name has to be a writable array, since mkstemp replaces the X characters in place.
        char name[] = "/tmp/xf-driver-XXXXXX";
        fd_ = mkstemp(name);
        // With the name removed at once, the open descriptor keeps working and the file disappears
        // when it is closed, even if the test ends early.
        unlink(name);
        if (!bytes.empty()) {
            EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        }
        // Writing has moved the position to the end, so it is set only now.
        lseek(fd_, position, SEEK_SET);
    }
    ~TempFile() { close(fd_); }
    // A file handle is the descriptor number itself, widened to pointer size.
    [[nodiscard]] HANDLE handle() const { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd_)); }
    // Seeking by 0 from the current place reports the position without moving it. The library
    // works on the same descriptor, so this shows where a call left the file.
    [[nodiscard]] long position() const { return lseek(fd_, 0, SEEK_CUR); }

private:
    int fd_;
};

// A handle that is still allocated can be freed by its owner.
bool StillTheCallers(HGLOBAL h) { return GlobalFree(h) == nullptr; }

// Each row uses one source, a handle or a buffer, and checks the answer, the fate of the handle
// and the bytes of the parameter block.
TEST(DriverConformance, ImportAnswersPerMemoryAndBufferSource) {
    const std::string package = Package();
    const std::string junk(500, 'j');
    struct Case {
        const char* name;
        std::string bytes;
        bool asHandle;
        std::uint32_t length;  // the parameter block's input length
        std::uint16_t expected;
    };
    // A length of 0 means the whole block for a handle but no input for a buffer, and a length
    // past the end of a handle's block is cut to the block. Taking 30 bytes off reaches into the
    // end record, which a zip keeps last and which is at least 22 bytes long. The 5000 padding
    // bytes make that block longer than 1000 whatever the package size, so it is the length field
    // that cuts the package.
    const Case cases[] = {
        {"buffer package", package, false, std::uint32_t(package.size()), 0},
        {"buffer junk", junk, false, std::uint32_t(junk.size()), 1},
        {"buffer length 0", package, false, 0, 9},
        {"buffer cut before the end record", package, false, std::uint32_t(package.size() - 30), 1},
        {"handle package, whole block", package, true, 0, 0},
        {"handle package, exact length", package, true, std::uint32_t(package.size()), 0},
        {"handle package, length past the block", package, true, std::uint32_t(package.size() + 99), 0},
        {"handle package cut short", package + std::string(5000, '\0'), true, 1000, 1},
        {"handle junk", junk, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterParams params = PatternParams(c.length);
        // Taken before the call, because a successful import writes into the block it is given.
        const FilterParams before = params;
        HGLOBAL out = nullptr;
        HGLOBAL input = c.asHandle ? Handle(c.bytes) : nullptr;
        const std::uint16_t result =
            QV_Import(input, nullptr, c.asHandle ? nullptr : Bytes(c.bytes), &out, &params);
        EXPECT_EQ(result, c.expected);
        if (input) {
            // A handle that is no longer allocated has size 0. The test must not free it again.
            EXPECT_EQ(GlobalSize(input), 0u);  // freed whatever the answer
        }
        if (result == 0) {
            // A fatal check, since the lines below need a real block.
            ASSERT_NE(out, nullptr);
            EXPECT_GT(GlobalSize(out), 0u);
            EXPECT_EQ(xftest::DocumentFault(out), "");
            // The finished document belongs to the caller.
            GlobalFree(out);
            // Copied back: the page size is written, every other byte carried through.
            EXPECT_NE(U32At(params, XF_PARAM_PAGE_WIDTH), U32At(before, XF_PARAM_PAGE_WIDTH));
            // Together with the next check this leaves out only bytes 0x14 to 0x1B, the eight
            // bytes of the two page-size numbers.
            EXPECT_EQ(std::memcmp(params.bytes + 0x1C, before.bytes + 0x1C, sizeof params.bytes - 0x1C), 0);
            EXPECT_EQ(std::memcmp(params.bytes, before.bytes, 0x14), 0);
        } else {
            EXPECT_EQ(out, nullptr);
            // A failed import leaves the whole block as it was, the input length included.
            EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
        }
    }
}

// These calls differ in which arguments are absent, and show that a missing output pointer is
// noticed before the handle is taken.
TEST(DriverConformance, ImportArgumentAndHandleFailures) {
    const std::string package = Package();
    FilterParams params = PatternParams(std::uint32_t(package.size()));
    HGLOBAL out = nullptr;

    // No output pointer: 9 from every source, and a handle is not taken.
    HGLOBAL input = Handle(package);
    EXPECT_EQ(QV_Import(input, nullptr, nullptr, nullptr, &params), 9);
    EXPECT_EQ(QV_Import(nullptr, nullptr, Bytes(package), nullptr, &params), 9);
    // This also frees the handle, so it comes after the last call that uses it.
    EXPECT_TRUE(StillTheCallers(input));

    // No input at all, also with absent file handles.
    EXPECT_EQ(QV_Import(nullptr, nullptr, nullptr, &out, &params), 9);
    EXPECT_EQ(QV_Import(nullptr, INVALID_HANDLE_VALUE, nullptr, &out, &params), 9);
    // An absent file handle falls through to the buffer.
    EXPECT_EQ(QV_Import(nullptr, INVALID_HANDLE_VALUE, Bytes(package), &out, &params), 0);
    EXPECT_EQ(xftest::DocumentFault(out), "");
    GlobalFree(out);
    // Cleared so that the null check after the size-zero handle is not met by an old pointer.
    out = nullptr;
    // Without a parameter block a buffer has no length.
    EXPECT_EQ(QV_Import(nullptr, nullptr, Bytes(package), &out, nullptr), 9);

    // A size-zero handle answers 4 and stays the caller's; a handle wins over the buffer.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    // A fresh block, because the successful import above has written its page size into the old
    // one.
    params = PatternParams(std::uint32_t(package.size()));
    const FilterParams before = params;
    // The buffer holds a good package and its length is set, so the answer 4 shows that there is
    // no falling back from an empty handle to the buffer.
    EXPECT_EQ(QV_Import(empty, nullptr, Bytes(package), &out, &params), 4);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
    EXPECT_TRUE(StillTheCallers(empty));
}

TEST(DriverConformance, ImportFromAFile) {
    const std::string package = Package();
    const std::string junk(300, 'j');
    struct Case {
        const char* name;
        std::string bytes;
        long position;
        std::uint16_t expected;
    };
    // Reading starts at the file's position, so a package behind six other bytes is accepted when
    // the position is 6. With nothing left to read the answer is 1, the same as for junk.
    const Case cases[] = {
        {"package from its start", package, 0, 0},
        {"package after a prefix", "PREFIX" + package, 6, 0},
        {"junk", junk, 0, 1},
        {"position at the end", package, long(package.size()), 1},
        {"position past the end", package, long(package.size()) + 10, 1},
        {"empty file", "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes, c.position);
        // The length field is 0, which would refuse a buffer; a file is measured by its own size
        // and position instead.
        FilterParams params = PatternParams(0);
        HGLOBAL out = nullptr;
        EXPECT_EQ(QV_Import(nullptr, file.handle(), nullptr, &out, &params), c.expected);
        if (c.expected == 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(xftest::DocumentFault(out), "");
            GlobalFree(out);
            EXPECT_NE(U32At(params, XF_PARAM_PAGE_WIDTH), U32At(PatternParams(0), XF_PARAM_PAGE_WIDTH));
        }
        // A read file is left at its end; a refused one where it was.
        const bool read = c.position < long(c.bytes.size());
        // Junk counts as read although it is refused: its 300 bytes leave the position at 300. A
        // position ten bytes past the end stays there.
        EXPECT_EQ(file.position(), read ? long(c.bytes.size()) : c.position);
    }

    // A handle that is no open file, and one whose read fails.
    HGLOBAL out = nullptr;
    FilterParams params = PatternParams(0);
    // Descriptor 1048576 is far above the numbers a test process normally has open.
    const HANDLE closed = reinterpret_cast<HANDLE>(static_cast<intptr_t>(1 << 20));
    EXPECT_EQ(QV_Import(nullptr, closed, nullptr, &out, &params), 1);
    // A directory can be opened for reading, but reading bytes from it fails, which gives a read
    // error without a damaged disk.
    const int dir = open("/tmp", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const HANDLE directory = reinterpret_cast<HANDLE>(static_cast<intptr_t>(dir));
    // The size reported for a directory depends on the file system. Where it is 0 there is nothing
    // to read and the failing read is not reached, so the check is skipped.
    const DWORD directorySize = GetFileSize(directory, nullptr);
    if (directorySize != 0 && directorySize != INVALID_FILE_SIZE) {
        EXPECT_EQ(QV_Import(nullptr, directory, nullptr, &out, &params), 4);
    }
    close(dir);
}

TEST(DriverConformance, ExportAnswers) {
    HGLOBAL document = Handle("a document");
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    TempFile file("kept", 0);
    // Not a real block, only a value to recognise: an export that stored anything, even null,
    // would change it.
    HGLOBAL sentinel = reinterpret_cast<HGLOBAL>(0x1234);
    struct Case {
        const char* name;
        HGLOBAL document;
        HANDLE file;
        bool withOut;
        bool withSize;
        std::uint16_t expected;
    };
    // Missing pointers answer 9 and a size-zero document answers 4; 10 is left for calls whose
    // arguments are all good. The rows share one document and one file, so an export that freed or
    // wrote either would be seen in the checks after the loop.
    const Case cases[] = {
        {"to memory", document, nullptr, true, true, 10},
        {"to a file", document, file.handle(), true, true, 10},
        {"no output pointer", document, nullptr, false, true, 9},
        {"no output-size pointer", document, nullptr, true, false, 9},
        {"no document", nullptr, nullptr, true, true, 9},
        {"size-zero document", empty, nullptr, true, true, 4},
        {"size-zero document to a file", empty, file.handle(), true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL out = sentinel;
        DWORD outSize = 77;
        FilterParams params = PatternParams(5);
        EXPECT_EQ(QV_Export(c.document, c.file, c.withOut ? &out : nullptr, &params,
                            c.withSize ? &outSize : nullptr),
                  c.expected);
        EXPECT_EQ(out, sentinel);
        EXPECT_EQ(outSize, 77u);
    }
    EXPECT_EQ(GetFileSize(file.handle(), nullptr), 4u);  // nothing written, nothing cut
    EXPECT_TRUE(StillTheCallers(document));
    EXPECT_TRUE(StillTheCallers(empty));
}

TEST(DriverConformance, PartNamesPerSource) {
    const std::string package = Package();
    // The length is given because the text holds NULs: five letters, their terminator and the NUL
    // that ends the list make 7 units.
    const std::u16string sales(u"Sales\0\0", 7);
    // An empty list is a block with a single NUL, which is different from a null result.
    const std::u16string none(1, u'\0');
    // Copies the block and then frees it, so each result may be passed in only once. The size is
    // in bytes, two for each unit.
    auto list = [](HGLOBAL block) {
        std::u16string text(static_cast<const char16_t*>(block), GlobalSize(block) / 2);
        GlobalFree(block);
        return text;
    };

    // Buffers.
    EXPECT_EQ(list(GetDocumentPartNames(nullptr, nullptr, Bytes(package), DWORD(package.size()))), sales);
    EXPECT_EQ(list(GetDocumentPartNames(nullptr, nullptr, Bytes(package), 100)), none);  // cut short
    // Null stands for no input to read, whereas unreadable input gives the empty list.
    EXPECT_EQ(GetDocumentPartNames(nullptr, nullptr, Bytes(package), 0), nullptr);
    EXPECT_EQ(GetDocumentPartNames(nullptr, nullptr, nullptr, 10), nullptr);

    // Memory handles: taken and freed once non-empty, the size-zero one stays.
    HGLOBAL input = Handle(package);
    EXPECT_EQ(list(GetDocumentPartNames(input, nullptr, nullptr, 0)), sales);
    EXPECT_EQ(GlobalSize(input), 0u);
    HGLOBAL junk = Handle("no zip package at all");
    EXPECT_EQ(list(GetDocumentPartNames(junk, nullptr, nullptr, 0)), none);
    EXPECT_EQ(GlobalSize(junk), 0u);
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    // Null although the buffer holds a good package: the handle wins even when it is empty.
    EXPECT_EQ(GetDocumentPartNames(empty, nullptr, Bytes(package), DWORD(package.size())), nullptr);
    EXPECT_TRUE(StillTheCallers(empty));

    // Files: read from the position, which is restored afterwards.
    {
        TempFile file("PREFIX" + package, 6);
        EXPECT_EQ(list(GetDocumentPartNames(nullptr, file.handle(), nullptr, 0)), sales);
        // Import leaves a file it has read at the end; this call puts the position back.
        EXPECT_EQ(file.position(), 6);
    }
    {
        TempFile file("junk junk junk", 5);
        EXPECT_EQ(list(GetDocumentPartNames(nullptr, file.handle(), nullptr, 0)), none);
        EXPECT_EQ(file.position(), 5);
    }
    {
        TempFile file(package, long(package.size()));
        // At the end of the file there is nothing to read, so the result is null and not the empty
        // list.
        EXPECT_EQ(GetDocumentPartNames(nullptr, file.handle(), nullptr, 0), nullptr);
    }
}

TEST(DriverConformance, FilterInfoCopiesTheLimitedSize) {
    struct Case {
        std::uint32_t size;
        std::uint32_t copied;  // 0: the block stays untouched
    };
    // A size below 4 cannot hold the size field and copies nothing, and a size above 56 is cut to
    // 56. With 13, bytes 0 to 12 are written and byte 13 keeps its filler.
    const Case cases[] = {{0, 0},   {1, 0},   {3, 0},   {4, 4},   {13, 13},
                          {26, 26}, {55, 55}, {56, 56}, {57, 56}, {1000, 56}};
    // The first four entries are not compared, because the size field depends on the case and is
    // checked separately.
    const BYTE full[26] = {0, 0, 0, 0, 0x08, 0x07, 0, 0,   0x08, 0x07, 0,    0,  1,
                           0, 0, 0, 4, 0,    0,    0, 255, 0,    0xA0, 0x03, 96, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Longer than the 56 bytes that can be written, so a write past the end is seen.
        BYTE block[80];
        std::memset(block, 0xCC, sizeof block);
        std::memcpy(block, &c.size, 4);
        GetFilterInfo(reinterpret_cast<FilterInfo*>(block));
        std::uint32_t size;
        std::memcpy(&size, block, 4);
        // The field comes back as the number of bytes copied, 56 for a request of 1000, and keeps
        // its value when nothing is copied.
        EXPECT_EQ(size, c.copied ? c.copied : c.size);
        for (std::uint32_t i = 4; i < sizeof block; ++i) {
            SCOPED_TRACE(i);
            // Three zones: filler from the copied size on, the table below 26, and zero between
            // them.
            const BYTE expected = i >= c.copied ? BYTE(0xCC) : i < 26 ? full[i] : BYTE(0);
            EXPECT_EQ(block[i], expected);
        }
    }
}

TEST(DriverConformance, ListBlocksHoldEachTextThenOneMoreNul) {
    for (WCHAR* block : {GetSupportedNumberFormats(), GetSupportedFormulaFunctions()}) {
        ASSERT_NE(block, nullptr);
        const std::size_t units = GlobalSize(block) / 2;
        ASSERT_GE(units, 2u);
        EXPECT_EQ(GlobalSize(block) % 2, 0u);
        // Texts are non-empty and NUL-terminated; the block ends with the extra NUL.
        std::size_t texts = 0, at = 0;
        // Each round passes one text. An empty text is the extra NUL and ends the walk.
        while (at < units && block[at] != 0) {
            while (at < units && block[at] != 0) ++at;
            // A text that runs to the end of the block without a terminator fails here.
            ASSERT_LT(at, units);
            ++at;
            ++texts;
        }
        // For two texts "AB" and "C" the units are A, B, NUL, C, NUL, NUL: the walk stops at index
        // 5 and the block has 6 units.
        EXPECT_EQ(at + 1, units);
        GlobalFree(block);
        EXPECT_GT(texts, 0u);
    }
    WCHAR* formats = GetSupportedNumberFormats();
    std::size_t count = 0;
    // Steps over each text and its terminator. It has no bound other than the extra NUL, so it
    // relies on the layout checked above.
    for (const WCHAR* p = formats; *p; p += std::char_traits<char16_t>::length(p) + 1) ++count;
    EXPECT_EQ(count, 17u);
    GlobalFree(formats);
}

}  // namespace
