// Page sizes of the worksheet's paperSize codes 1 to 66, portrait, in twips.
// Row 0 is a placeholder that is never taken. Tested by
// tests/import/WorksheetReaderTest.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Vexlor::Import {

// Turns a worksheet's paper code into a page size by direct indexing, the code being the row
// number. FindPaperSize guards the lookup, and since everything is constexpr the checks at the end
// run while compiling. At 1440 twips to the inch, code 1 (12240 by 15840) is 8.5 by 11 inches.
struct PaperSize {
    std::uint32_t width;
    std::uint32_t height;
};

// Position is meaning here: equal rows such as 1 and 2 must both stay, or later codes shift.
inline constexpr std::array<PaperSize, 67> kPaperSizes = {{
    {0xFFFFFFFF, 0xFFFFFFFF},
    {12240, 15840},
    {12240, 15840},
    {15840, 24480},
    {24480, 15840},
    {12240, 20160},  // 1-5
    {7920, 12240},
    {10440, 15120},
    {16838, 23811},
    {11906, 16838},
    {11906, 16838},  // 6-10
    {8391, 11906},
    {14173, 20013},
    {9978, 14173},
    {12240, 18720},
    {12189, 15591},  // 11-15
    {14400, 20160},
    {15840, 24480},
    {12240, 15840},
    {5580, 12780},
    {5940, 13680},  // 16-20
    {6480, 14940},
    {6840, 15840},
    {7920, 16560},
    {24480, 31680},
    {31680, 48960},  // 21-25
    {48960, 63360},
    {6236, 12472},
    {9184, 12983},
    {18369, 25965},
    {12983, 18369},  // 26-30
    {6463, 9184},
    {6463, 12983},
    {14173, 20013},
    {9978, 14173},
    {9978, 7087},  // 31-35
    {6236, 13039},
    {5580, 10800},
    {5220, 9360},
    {21420, 15840},
    {12240, 17280},  // 36-40
    {12240, 18720},
    {14173, 20012},
    {11339, 8391},
    {12960, 15840},
    {14400, 15840},  // 41-45
    {21600, 15840},
    {12472, 12472},
    {13356, 17280},
    {13356, 21600},
    {16834, 25920},  // 46-50
    {13380, 18255},
    {11916, 15840},
    {11906, 16838},
    {13356, 17280},
    {12869, 20183},  // 51-55
    {17291, 27609},
    {12240, 18274},
    {11906, 18709},
    {8391, 11906},
    {10318, 14570},  // 56-60
    {18255, 25228},
    {9865, 13323},
    {11395, 15647},
    {23811, 33676},
    {16838, 23811},  // 61-65
    {18255, 25228},  // 66
}};

// The size of a paperSize code; none outside 1 to 66.
[[nodiscard]] constexpr std::optional<PaperSize> FindPaperSize(std::int64_t code) {
    // Tested on the signed code, before the cast could turn -1 into a huge index. This test alone
    // keeps row 0 out, as its 0xFFFFFFFF sides pass the next one.
    if (code < 1 || code >= static_cast<std::int64_t>(kPaperSizes.size())) return std::nullopt;
    const PaperSize size = kPaperSizes[static_cast<std::size_t>(code)];
    // A list shorter than 67 rows would still compile, with its tail zeroed; such a row gives
    // none.
    if (size.width < 1 || size.height < 1) return std::nullopt;
    return size;
}

static_assert(FindPaperSize(9)->width == 11906 && FindPaperSize(9)->height == 16838);
// A row dropped above would leave row 66 zeroed and stop the build here.
static_assert(FindPaperSize(66)->height == 25228);
static_assert(!FindPaperSize(0) && !FindPaperSize(67));

}  // namespace Vexlor::Import
