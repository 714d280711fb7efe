// The imported table as the host lays it out, for `xlsxfilter import --show`:
// read from a decoded host document (so it shows what was written, not the
// grid it came from), each row's display texts in columns of the imported
// widths, merged cells across the columns they span, texts wrapped inside
// their cell and aligned as their paragraph and cell formats say, bounded
// to the terminal's width and a screenful of rows, then a one-line legend. Widths are terminal columns: wide characters count two,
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
// A column scaled down to fit the terminal keeps at least this many
// terminal columns (or its imported width, when narrower).
inline constexpr std::size_t kMinScaledWidth = 4;
// Rows shown when neither the options nor the terminal say.
inline constexpr std::size_t kDefaultRows = 50;
// Lines one cell shows when the rows are bounded; the last one shown ends
// with an ellipsis when more were cut.
inline constexpr std::size_t kMaxCellLines = 8;

struct TableOptions {
    std::size_t width = 80;              // terminal columns
    std::size_t maxRows = kDefaultRows;  // sheet rows shown; 0: every row, with every line
};

// The table's lines in UTF-8 within `width` terminal columns, then notes of
// what was left out, then "R rows, C columns, F fonts, N formulas, H
// hyperlinks". The imported widths are kept when the table fits (a column
// whose numbers or dates need more is widened, and free width goes to the
// columns whose texts wrap); else they are scaled down to fit, each column
// keeping kMinScaledWidth and its numbers' width; when even that does not
// fit, the columns that fit at their imported widths are shown and a note
// names those left out. A number or date is never split across lines: in
// a column too narrow for it, it shows as #s, as a spreadsheet does.
// Control characters show as spaces; bidirectional formatting characters
// are dropped, so a text cannot reorder or restyle the terminal.
[[nodiscard]] std::string LayOutTable(const xfdecode::Document& document, const TableOptions& options);
// The same, every option but the width at its default.
[[nodiscard]] std::string LayOutTable(const xfdecode::Document& document, std::size_t width);

// The terminal's width: $COLUMNS, else the width of the terminal on
// standard output, else 80.
[[nodiscard]] std::size_t TerminalWidth();
// The rows to show by default: a screenful ($LINES, else the height of the
// terminal on standard output, less the legend's lines), else kDefaultRows.
[[nodiscard]] std::size_t DefaultRows();

}  // namespace xftool
