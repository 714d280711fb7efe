// The decoder that every writer test relies on must itself catch broken
// documents: each damage is named with the offset of the first bad byte.
#include <gtest/gtest.h>

#include "GridBuilder.h"

namespace hostdoctest {
namespace {

std::vector<std::uint8_t> OneCellDocument() {
    GridBuilder grid;
    grid.Put(0, 0, u"ab");
    grid.Finish();
    return TakeBytes(WriteHostDocument(grid.doc));
}

TEST(HostDocumentDecoder, NamesTheFirstViolationWithItsOffset) {
    // Offsets in the one-cell document "ab" (714 bytes).
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        std::uint64_t offset;
        const char* message;
    };
    // The reported offset belongs to the field or check that fails, which need not be the changed
    // byte. Clearing byte 16 removes bit 17 from the 32-bit length that starts at 14, so 14 is
    // reported. Cutting the run length at 52 from 3 to 2 leaves the runs short of the 3-unit text,
    // and that is reported at 14 as well.
    const Case cases[] = {
        {"header magic", 0, 0x09, 0, "header magic"},
        {"text length without bit 17", 16, 0x00, 14, "bit 17"},
        {"text terminator", 24, 0x41, 24, "text terminator"},
        {"run length no longer tiles", 52, 0x02, 14, "runs do not cover"},
        {"font index out of range", 48, 0x05, 48, "run font index"},
        {"zero byte of a font record", 90, 0x01, 90, "non-zero byte in font record part A"},
        {"paragraph past its line feed", 122, 0x02, 120, "paragraph range"},
        {"cell format index", 494 + 12, 0x09, 494 + 12, "cell format index"},
        {"cell range and paragraph", 494 + 2, 0x02, 494, "cell range"},
        {"trailer constant", 534 + 4, 0x31, 534 + 4, "trailer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case keeps the damages from adding up, and decoding it once
        // before the change ties the failure to that single byte.
        auto bytes = OneCellDocument();
        ASSERT_EQ(bytes.size(), 714u);
        ASSERT_TRUE(xfdecode::Decode(bytes.data(), bytes.size()).ok);
        bytes[c.at] = c.value;
        auto result = xfdecode::Decode(bytes.data(), bytes.size());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.offset, c.offset) << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
}

TEST(HostDocumentDecoder, TruncatedAndPaddedInputsFail) {
    auto bytes = OneCellDocument();
    // The cut sizes are 0, 100 and 713 of the 714 bytes. The appended byte makes 715, so input
    // that runs on past the trailer is refused too.
    for (std::size_t size : {std::size_t(0), std::size_t(100), bytes.size() - 1}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(xfdecode::Decode(bytes.data(), size).ok);
    }
    bytes.push_back(0);
    EXPECT_FALSE(xfdecode::Decode(bytes.data(), bytes.size()).ok);
}

}  // namespace
}  // namespace hostdoctest
