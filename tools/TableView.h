// The imported table as the host lays it out, for `xlsxfilter import --show`:
// read from a decoded host document (so it shows what was written, not the
// grid it came from), each row's display texts in columns of the imported
// widths, merged cells across the columns they span, texts wrapped inside
// their cell and aligned as their paragraph and cell formats say, then a
// one-line legend. Widths are terminal columns: wide characters count two,
// combining marks none. Tested by tests/tools/TableViewTest.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "HostDocumentDecoder.h"

namespace xftool {

// Terminal columns of a code point: 0 for combining marks and other
// zero-width characters, 2 for East Asian wide and fullwidth characters
// (and the emoji shown wide), 1 otherwise. Fixed tables, not the locale's,
// so the output is the same everywhere.
[[nodiscard]] int CodePointWidth(char32_t c);
// Terminal columns of a text; unpaired surrogates count as one.
[[nodiscard]] std::size_t DisplayWidth(std::u16string_view text);

// At the imported widths, one terminal column per 120 twips (eight of them
// in the default 960-twip spreadsheet column).
inline constexpr double kTwipsPerColumn = 120;
// Between two table columns.
inline constexpr std::size_t kColumnGap = 2;

// The table's lines in UTF-8, scaled down to fit `width` terminal columns
// when the imported widths would not (a column keeps at least one), then
// "R rows, C columns, F fonts, N formulas, H hyperlinks".
[[nodiscard]] std::string LayOutTable(const xfdecode::Document& document, std::size_t width);

// The terminal's width: $COLUMNS, else the width of the terminal on
// standard output, else 80.
[[nodiscard]] std::size_t TerminalWidth();

}  // namespace xftool
