#include "TableView.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <tuple>
#include <vector>

#include "base/Utf.h"

namespace xftool {

namespace {

// Both ends belong to the range, so a single character has first equal to last.
struct Range {
    char32_t first, last;
};

// Nonspacing and enclosing marks of the common scripts, format characters.
constexpr std::array kZeroWidth = {
    Range{0x0300, 0x036F}, Range{0x0483, 0x0489}, Range{0x0591, 0x05BD},   Range{0x05BF, 0x05BF},
    Range{0x05C1, 0x05C2}, Range{0x05C4, 0x05C5}, Range{0x05C7, 0x05C7},   Range{0x0610, 0x061A},
    Range{0x064B, 0x065F}, Range{0x0670, 0x0670}, Range{0x06D6, 0x06DC},   Range{0x06DF, 0x06E4},
    Range{0x06E7, 0x06E8}, Range{0x06EA, 0x06ED}, Range{0x0900, 0x0902},   Range{0x093A, 0x093A},
    Range{0x093C, 0x093C}, Range{0x0941, 0x0948}, Range{0x094D, 0x094D},   Range{0x0951, 0x0957},
    Range{0x0E31, 0x0E31}, Range{0x0E34, 0x0E3A}, Range{0x0E47, 0x0E4E},   Range{0x1AB0, 0x1AFF},
    Range{0x1DC0, 0x1DFF}, Range{0x200B, 0x200F}, Range{0x202A, 0x202E},   Range{0x2060, 0x2064},
    Range{0x20D0, 0x20FF}, Range{0x302A, 0x302D}, Range{0x3099, 0x309A},   Range{0xFE00, 0xFE0F},
    Range{0xFE20, 0xFE2F}, Range{0xFEFF, 0xFEFF}, Range{0xE0001, 0xE007F}, Range{0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters and the emoji presented wide.
constexpr std::array kWide = {
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},   Range{0x23E9, 0x23EC},
    Range{0x23F0, 0x23F0},   Range{0x23F3, 0x23F3},   Range{0x25FD, 0x25FE},   Range{0x2614, 0x2615},
    Range{0x2648, 0x2653},   Range{0x267F, 0x267F},   Range{0x2693, 0x2693},   Range{0x26A1, 0x26A1},
    Range{0x26AA, 0x26AB},   Range{0x26BD, 0x26BE},   Range{0x26C4, 0x26C5},   Range{0x26CE, 0x26CE},
    Range{0x26D4, 0x26D4},   Range{0x26EA, 0x26EA},   Range{0x26F2, 0x26F3},   Range{0x26F5, 0x26F5},
    Range{0x26FA, 0x26FA},   Range{0x26FD, 0x26FD},   Range{0x2705, 0x2705},   Range{0x270A, 0x270B},
    Range{0x2728, 0x2728},   Range{0x274C, 0x274C},   Range{0x274E, 0x274E},   Range{0x2753, 0x2755},
    Range{0x2757, 0x2757},   Range{0x2795, 0x2797},   Range{0x27B0, 0x27B0},   Range{0x27BF, 0x27BF},
    Range{0x2B1B, 0x2B1C},   Range{0x2B50, 0x2B50},   Range{0x2B55, 0x2B55},   Range{0x2E80, 0x3029},
    Range{0x302E, 0x303E},   Range{0x3041, 0x3098},   Range{0x309B, 0x33FF},   Range{0x3400, 0x4DBF},
    Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},   Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},
    Range{0xF900, 0xFAFF},   Range{0xFE10, 0xFE19},   Range{0xFE30, 0xFE6F},   Range{0xFF00, 0xFF60},
    Range{0xFFE0, 0xFFE6},   Range{0x16FE0, 0x16FE4}, Range{0x17000, 0x18AFF}, Range{0x1B000, 0x1B2FF},
    Range{0x1F004, 0x1F004}, Range{0x1F0CF, 0x1F0CF}, Range{0x1F18E, 0x1F18E}, Range{0x1F191, 0x1F19A},
    Range{0x1F200, 0x1F251}, Range{0x1F300, 0x1F320}, Range{0x1F32D, 0x1F335}, Range{0x1F337, 0x1F37C},
    Range{0x1F37E, 0x1F393}, Range{0x1F3A0, 0x1F3CA}, Range{0x1F3CF, 0x1F3D3}, Range{0x1F3E0, 0x1F3F0},
    Range{0x1F3F4, 0x1F3F4}, Range{0x1F3F8, 0x1F43E}, Range{0x1F440, 0x1F440}, Range{0x1F442, 0x1F4FC},
    Range{0x1F4FF, 0x1F53D}, Range{0x1F54B, 0x1F54E}, Range{0x1F550, 0x1F567}, Range{0x1F57A, 0x1F57A},
    Range{0x1F595, 0x1F596}, Range{0x1F5A4, 0x1F5A4}, Range{0x1F5FB, 0x1F64F}, Range{0x1F680, 0x1F6C5},
    Range{0x1F6CC, 0x1F6CC}, Range{0x1F6D0, 0x1F6D2}, Range{0x1F6D5, 0x1F6D7}, Range{0x1F6EB, 0x1F6EC},
    Range{0x1F6F4, 0x1F6FC}, Range{0x1F7E0, 0x1F7EB}, Range{0x1F90C, 0x1F93A}, Range{0x1F93C, 0x1F945},
    Range{0x1F947, 0x1F9FF}, Range{0x1FA70, 0x1FAFF}, Range{0x20000, 0x2FFFD}, Range{0x30000, 0x3FFFD},
};

// True when no range is reversed and each starts after the one before it ends. Ranges may touch,
// as 0x309B-0x33FF and 0x3400-0x4DBF do.
template <std::size_t N>
constexpr bool Sorted(const std::array<Range, N>& ranges) {
    for (std::size_t i = 0; i < N; ++i) {
        if (ranges[i].first > ranges[i].last) return false;
        if (i > 0 && ranges[i - 1].last >= ranges[i].first) return false;
    }
    return true;
}
// InRanges searches by halves, so an entry out of order would make it miss characters without a
// sign; here it stops the build instead.
static_assert(Sorted(kZeroWidth) && Sorted(kWide));

// Finds the first range that starts after c; the one before it is then the sole candidate. For
// 0x05BE in kZeroWidth the search stops at 0x05BF, and the range before ends at 0x05BD, so the
// answer is false.
template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t c) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char32_t v, const Range& r) { return v < r.first; });
    // An iterator still at the beginning means c lies before the first range, and there is no
    // previous one to look at.
    return it != ranges.begin() && c <= std::prev(it)->last;
}

// A paragraph's alignment, as its flags hold it; justified lines show
// left-aligned.
enum class Align { Left, Right, Centre, Justified };
constexpr std::uint8_t kVerticalAlignCentre = 1;

using Line = std::u32string;

// Can be 0 for a line that is not empty, if it holds nothing but zero-width characters.
std::size_t Width(const Line& line) {
    std::size_t w = 0;
    for (char32_t c : line) w += static_cast<std::size_t>(CodePointWidth(c));
    return w;
}

// The formatting characters that reorder or isolate text in a terminal
// that follows the bidirectional algorithm.
bool IsBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The cell's text as code points: its line breaks (vertical tabs) split it
// into pieces, other control characters (C0, DEL and C1, whose CSI starts a
// terminal's escape sequences) show as spaces, bidirectional formatting
// characters are dropped.
std::vector<Line> Pieces(std::u16string_view text) {
    std::vector<Line> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = Vexlor::Platform::CodePointAt(text, i, Vexlor::Platform::LoneSurrogate::Replace);
        if (c == 0x0B || c == '\n') {
            pieces.emplace_back();
            continue;
        }
        if (IsBidiControl(c)) continue;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = ' ';
        pieces.back().push_back(c);
    }
    return pieces;
}

// Greedy word wrap at spaces into lines of at most `width` columns; a word
// longer than a line is broken between characters (a line holds at least
// one character, so a wide one in a one-column cell still shows).
std::vector<Line> Wrap(std::u16string_view text, std::size_t width) {
    std::vector<Line> lines;
    for (const Line& piece : Pieces(text)) {
        Line current;
        std::size_t currentWidth = 0;
        std::size_t at = 0;
        while (at < piece.size()) {
            // Skips the spaces before a word, so runs of them shrink to the single space put
            // between words and those at the start of a piece vanish.
            if (piece[at] == ' ') {
                ++at;
                continue;
            }
            std::size_t end = piece.find(U' ', at);
            if (end == Line::npos) end = piece.size();
            Line word = piece.substr(at, end - at);
            at = end;
            std::size_t wordWidth = Width(word);
            // The extra 1 is the joining space. At width 5, "ab cd efg" fits "ab cd" as 2 + 1 + 2
            // = 5, while "efg" would need 9 and starts a new line.
            if (currentWidth > 0 && currentWidth + 1 + wordWidth > width) {
                lines.push_back(std::move(current));
                // A moved-from string has no specified contents, so it is cleared before it is
                // filled again.
                current.clear();
                currentWidth = 0;
            }
            // After a flush the width is 0, so a new line never starts with the joining space.
            if (currentWidth > 0) {
                current.push_back(U' ');
                ++currentWidth;
            }
            for (char32_t c : word) {
                const std::size_t w = static_cast<std::size_t>(CodePointWidth(c));
                // Takes effect for a word wider than the line: "abcdefg" at width 3 becomes "abc",
                // "def" and "g". The test for a started line puts a character that is too wide on
                // a line of its own rather than flushing empty lines.
                if (currentWidth > 0 && currentWidth + w > width) {
                    lines.push_back(std::move(current));
                    current.clear();
                    currentWidth = 0;
                }
                current.push_back(c);
                currentWidth += w;
            }
        }
        // The second condition gives an empty or all-blank text one empty line, so the result
        // always holds at least one.
        if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

void AppendSpaces(std::string& out, std::size_t n) { out.append(n, ' '); }

void AppendLine(std::string& out, const Line& line) {
    for (char32_t c : line) Vexlor::Platform::AppendUtf8(out, c);
}

// One cell of a row as laid out: its lines, aligned inside `width`.
struct Segment {
    // Includes the gaps between the columns that a merged cell spans.
    std::size_t width = 0;
    // Stays empty for a covered cell and for columns past the block's own; both print as blanks.
    std::vector<Line> lines;
    Align align = Align::Left;
    // In terminal columns, and kept below the width so that the wrapped text has at least one
    // column.
    std::size_t indent = 0;
    std::uint8_t verticalAlign = 0;
};

// A number or a date: flagged numeric, or shown under a number format
// with a digit in it (a date's text is not flagged; a text under a number
// format, "Total", has no digit).
bool IsNumberCell(const xfdecode::Block& block, const xfdecode::TableCell& cell) {
    if (cell.numeric != 0) return true;
    if (cell.numberFormat == 0) return false;
    const std::u16string_view text = xfdecode::CellText(block, cell);
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A spreadsheet column's letters: 0 is A, 26 is AA.
std::string ColumnName(std::size_t column) {
    std::string name;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

}  // namespace

int CodePointWidth(char32_t c) {
    if (c == 0) return 0;
    // Neither table starts below 0x300, so plain Latin text needs no search. Control characters
    // other than zero count one here.
    if (c < 0x300) return 1;
    if (InRanges(kZeroWidth, c)) return 0;
    if (InRanges(kWide, c)) return 2;
    return 1;
}

// Measures the text as a single line; a line break inside counts one column, like other control
// characters.
std::size_t DisplayWidth(std::u16string_view text) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        w += static_cast<std::size_t>(
            CodePointWidth(Vexlor::Platform::CodePointAt(text, i, Vexlor::Platform::LoneSurrogate::Replace)));
    return w;
}

namespace {

// What the legend counts.
struct TableCounts {
    std::size_t columns = 0, rows = 0, fonts = 0, formulas = 0, hyperlinks = 0;
};

TableCounts CountTable(const xfdecode::Document& document) {
    TableCounts counts;
    // Fonts are kept per block; the same font in two blocks counts once.
    std::set<std::tuple<std::u16string, int, int, int, int, int, int>> fonts;
    for (const auto& block : document.blocks) {
        counts.columns = std::max<std::size_t>(counts.columns, block.columns);
        counts.rows += block.rows;
        counts.hyperlinks += block.fields.size();  // one field per hyperlink
        for (const auto& cell : block.cells) counts.formulas += cell.formula != 0;
        for (const auto& f : block.fonts)
            fonts.emplace(f.face, f.height, f.weight, f.italic, f.underline, f.strikeOut, f.charSet);
    }
    counts.fonts = fonts.size();
    return counts;
}

// Each column's own width in twips: that of its first cell that is not the
// first of a merged range, which carries the width of the whole range.
std::vector<double> ColumnTwips(const xfdecode::Document& document, std::size_t columns) {
    std::vector<double> twips(columns, 0);
    std::vector<bool> known(columns, false);
    for (const auto& block : document.blocks)
        for (std::size_t i = 0; i < block.cells.size(); ++i) {
            const auto& cell = block.cells[i];
            const std::size_t c = i % block.columns;
            const bool rangeStart =
                (cell.merge & xfdecode::kMergeLeftOfLast) && !(cell.merge & xfdecode::kMergeRightOfFirst);
            if (!known[c] && !rangeStart) {
                twips[c] = cell.width;
                known[c] = true;
            }
        }
    for (std::size_t c = 0; c < columns; ++c)
        if (!known[c]) twips[c] = 960;  // only ever the first column of merged ranges
    return twips;
}

// Terminal columns of each table column at `scale` columns per twip. The
// edges come from the running sum, so rounding never adds up; the columns
// with a fixed width (non-zero) take it and are left out of the sum.
std::vector<std::size_t> ColumnEdges(const std::vector<double>& twips, double scale,
                                     const std::vector<std::size_t>& fixed) {
    std::vector<std::size_t> out(twips.size());
    double edge = 0;
    std::size_t previous = 0;
    for (std::size_t c = 0; c < twips.size(); ++c) {
        if (fixed[c] != 0) {
            out[c] = fixed[c];
            continue;
        }
        edge += twips[c];
        const auto next = static_cast<std::size_t>(std::lround(edge * scale));
        out[c] = std::max<std::size_t>(1, next > previous ? next - previous : 0);
        previous = std::max(previous + out[c], next);
    }
    return out;
}

// The terminal columns of the first `count` columns with the gaps between them.
std::size_t TotalWidth(const std::vector<std::size_t>& widths, std::size_t count) {
    std::size_t n = count > 0 ? kColumnGap * (count - 1) : 0;
    for (std::size_t c = 0; c < count; ++c) n += widths[c];
    return n;
}

// What the shown rows' one-column cells need of their column, at most the
// terminal's width: the widest number or date (which is never split), and
// the widest line of the other texts unwrapped (which wrap in less).
struct CellNeeds {
    std::vector<std::size_t> numberWidth, textWidth;
};

CellNeeds MeasureShownCells(const xfdecode::Document& document, std::size_t columns, std::size_t shownRows,
                            std::size_t width) {
    CellNeeds needs{std::vector<std::size_t>(columns, 0), std::vector<std::size_t>(columns, 0)};
    std::size_t seen = 0;
    for (const auto& block : document.blocks)
        for (std::size_t r = 0; r < block.rows && seen < shownRows; ++r, ++seen)
            for (std::size_t c = 0; c < block.columns; ++c) {
                const auto& cell = block.cells[r * block.columns + c];
                if (xfdecode::IsCovered(cell) || (cell.merge & xfdecode::kMergeLeftOfLast)) continue;
                std::size_t w = 0;
                for (const Line& piece : Pieces(xfdecode::CellText(block, cell)))
                    w = std::max(w, Width(piece));
                auto& need = IsNumberCell(block, cell) ? needs.numberWidth[c] : needs.textWidth[c];
                need = std::max(need, std::min(w, width));
            }
    return needs;
}

// How the columns are shown: their terminal widths, how many from the left,
// and the terminal columns per twip of a paragraph's indent.
struct ColumnLayout {
    std::vector<std::size_t> widths;
    std::size_t shown = 0;
    double indentScale = 1 / kTwipsPerColumn;
};

// Free width goes to the columns whose texts wrap, a column at a time, so
// that each gets its share before any gets more.
void GrowWrappingColumns(std::vector<std::size_t>& widths, const std::vector<std::size_t>& textWidth,
                         std::size_t free) {
    for (bool grew = true; free > 0 && grew;) {
        grew = false;
        for (std::size_t c = 0; c < widths.size() && free > 0; ++c)
            if (textWidth[c] > widths[c]) {
                ++widths[c];
                --free;
                grew = true;
            }
    }
}

// The columns scaled down to `width`, each keeping its floor (kMinScaledWidth
// or its imported width when narrower, and its numbers' width): a column
// that would fall below its floor keeps the floor and the others share what
// is left, pass by pass until none falls below. Fills `layout` and returns
// true when the result fits; false when even the floors do not.
bool ScaleColumnsDown(const std::vector<double>& twips, const std::vector<std::size_t>& natural,
                      const std::vector<std::size_t>& numberWidth, std::size_t width, ColumnLayout& layout) {
    const std::size_t columns = twips.size();
    const std::size_t gaps = columns > 0 ? kColumnGap * (columns - 1) : 0;
    std::vector<std::size_t> floors(columns), fixed(columns, 0);
    for (std::size_t c = 0; c < columns; ++c)
        floors[c] = std::max(std::min(natural[c], kMinScaledWidth), numberWidth[c]);
    for (std::size_t pass = 0; pass <= columns; ++pass) {
        std::size_t fixedWidth = 0;
        double freeTwips = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            fixedWidth += fixed[c];
            if (fixed[c] == 0) freeTwips += twips[c];
        }
        if (width < gaps + fixedWidth) return false;
        const double scale = freeTwips > 0 ? double(width - gaps - fixedWidth) / freeTwips : 0;
        std::vector<std::size_t> scaled = ColumnEdges(twips, scale, fixed);
        bool changed = false;
        for (std::size_t c = 0; c < columns; ++c)
            if (fixed[c] == 0 && scaled[c] < floors[c]) {
                fixed[c] = floors[c];
                changed = true;
            }
        if (changed) continue;
        if (TotalWidth(scaled, columns) > width) return false;
        layout.widths = std::move(scaled);
        layout.indentScale = scale;
        return true;
    }
    return false;
}

// The imported widths (widened for numbers) when the table fits, with the
// free width given to wrapping texts; else scaled down; else the columns
// that fit at those widths, at least the first (cut to the terminal).
ColumnLayout FitColumns(const std::vector<double>& twips, const CellNeeds& needs, std::size_t width) {
    const std::size_t columns = twips.size();
    const std::vector<std::size_t> natural =
        ColumnEdges(twips, 1 / kTwipsPerColumn, std::vector<std::size_t>(columns, 0));
    ColumnLayout layout;
    layout.widths.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) layout.widths[c] = std::max(natural[c], needs.numberWidth[c]);
    layout.shown = columns;
    const std::size_t total = TotalWidth(layout.widths, columns);
    if (total <= width) {
        GrowWrappingColumns(layout.widths, needs.textWidth, width - total);
        return layout;
    }
    if (ScaleColumnsDown(twips, natural, needs.numberWidth, width, layout)) return layout;
    layout.shown = 1;
    while (layout.shown < columns && TotalWidth(layout.widths, layout.shown + 1) <= width) ++layout.shown;
    if (columns > 0) layout.widths[0] = std::min(layout.widths[0], width);
    return layout;
}

// The columns a cell at column c spans: itself and the merged cells right of
// it, up to the last shown column.
std::size_t SpanOf(const xfdecode::Block& block, std::size_t r, std::size_t c, std::size_t shown) {
    std::size_t span = 1;
    while (c + span < block.columns && c + span < shown &&
           (block.cells[r * block.columns + c + span].merge & xfdecode::kMergeRightOfFirst))
        ++span;
    return span;
}

// The paragraphs of row r's visible cells from column `from` on: those of
// the cells right of the shown columns are skipped with them.
std::size_t ParagraphsFrom(const xfdecode::Block& block, std::size_t r, std::size_t from) {
    std::size_t count = 0;
    for (std::size_t k = from; k < block.columns; ++k)
        count += !xfdecode::IsCovered(block.cells[r * block.columns + k]);
    return count;
}

// The alignment and indent of the cell's paragraph (format index, 1-based),
// the indent scaled as the columns are and kept inside the cell.
void ApplyParagraphFormat(Segment& s, const xfdecode::Block& block, std::size_t index, double indentScale) {
    if (index < 1 || index > block.paragraphFormats.size()) return;
    const auto& format = block.paragraphFormats[index - 1];
    s.align = static_cast<Align>((format.flags & xfdecode::kAlignMask) >> xfdecode::kAlignShift);
    s.indent = static_cast<std::size_t>(std::lround(format.indent * indentScale));
    s.indent = std::min(s.indent, s.width - 1);
}

// A number or date on one line, whole, or #s across the cell; its indent
// goes when the two do not fit together.
void SetNumberLine(Segment& s, std::u16string_view text) {
    Line line;
    for (const Line& piece : Pieces(text)) line += piece;
    if (Width(line) > s.width) line = Line(s.width, U'#');
    if (Width(line) + s.indent > s.width) s.indent = 0;
    s.lines.push_back(std::move(line));
}

// A bounded table shows a cell's first kMaxCellLines lines, the last ending
// in an ellipsis.
void CutToMaxLines(Segment& s) {
    if (s.lines.size() <= kMaxCellLines) return;
    s.lines.resize(kMaxCellLines);
    Line& last = s.lines.back();
    while (!last.empty() && Width(last) + 1 > s.width - s.indent) last.pop_back();
    last.push_back(U'\u2026');
}

// A cell laid out in `width` terminal columns. A visible (not covered) cell
// takes the block's next paragraph, as the writer gives each its own.
Segment CellSegment(const xfdecode::Block& block, const xfdecode::TableCell& cell, std::size_t width,
                    double indentScale, bool bounded, std::size_t& paragraph) {
    Segment s;
    s.width = width;
    if (cell.format >= 1 && cell.format <= block.cellFormats.size())
        s.verticalAlign = block.cellFormats[cell.format - 1].verticalAlign;
    if (xfdecode::IsCovered(cell)) return s;
    if (paragraph < block.paragraphs.size())
        ApplyParagraphFormat(s, block, block.paragraphs[paragraph++].format, indentScale);
    const std::u16string_view text = xfdecode::CellText(block, cell);
    if (IsNumberCell(block, cell))
        SetNumberLine(s, text);
    else
        s.lines = Wrap(text, s.width - s.indent);
    if (bounded) CutToMaxLines(s);
    return s;
}

// Row r's shown cells, a merged range as one segment across its columns and
// gaps; a block narrower than the table ends its rows in blank columns.
// `paragraph` moves past every visible cell of the row.
std::vector<Segment> RowSegments(const xfdecode::Block& block, std::size_t r, const ColumnLayout& layout,
                                 bool bounded, std::size_t& paragraph) {
    std::vector<Segment> segments;
    for (std::size_t c = 0; c < layout.shown;) {
        if (c >= block.columns) {
            Segment blank;
            blank.width = layout.widths[c++];
            segments.push_back(std::move(blank));
            continue;
        }
        const std::size_t span = SpanOf(block, r, c, layout.shown);
        std::size_t width = kColumnGap * (span - 1);
        for (std::size_t k = 0; k < span; ++k) width += layout.widths[c + k];
        segments.push_back(CellSegment(block, block.cells[r * block.columns + c], width, layout.indentScale,
                                       bounded, paragraph));
        c += span;
        if (c == layout.shown) paragraph += ParagraphsFrom(block, r, c);
    }
    return segments;
}

// Line l of a segment in a row `height` lines high: its text placed as the
// cell's vertical and the paragraph's horizontal alignment say, padded to
// the segment's width.
void AppendSegmentLine(std::string& out, const Segment& s, std::size_t l, std::size_t height) {
    const std::size_t empty = height - s.lines.size();
    const std::size_t top = s.verticalAlign == xfdecode::kVerticalAlignBottom ? empty
                            : s.verticalAlign == kVerticalAlignCentre         ? empty / 2
                                                                              : 0;
    if (l < top || l - top >= s.lines.size()) {
        AppendSpaces(out, s.width);
        return;
    }
    const Line& text = s.lines[l - top];
    const std::size_t w = Width(text);
    const std::size_t free = s.width > w ? s.width - w : 0;
    const std::size_t before = s.align == Align::Right    ? free
                               : s.align == Align::Centre ? free / 2
                                                          : std::min(s.indent, free);
    AppendSpaces(out, before);
    AppendLine(out, text);
    AppendSpaces(out, free - before);
}

// A row as high as its tallest cell, each line without trailing spaces.
void AppendRow(std::string& out, const std::vector<Segment>& segments) {
    std::size_t height = 1;
    for (const auto& s : segments) height = std::max(height, s.lines.size());
    for (std::size_t l = 0; l < height; ++l) {
        std::string line;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (k > 0) AppendSpaces(line, kColumnGap);
            AppendSegmentLine(line, segments[k], l, height);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
}

// The first `shownRows` rows across the blocks. Visible cells and
// paragraphs go in step within a block; the paragraphs of a block's rows
// not shown are never reached.
std::string LayOutRows(const xfdecode::Document& document, const ColumnLayout& layout, std::size_t shownRows,
                       bool bounded) {
    std::string out;
    std::size_t seen = 0;
    for (const auto& block : document.blocks) {
        std::size_t paragraph = 0;
        for (std::size_t r = 0; r < block.rows && seen < shownRows; ++r, ++seen)
            AppendRow(out, RowSegments(block, r, layout, bounded, paragraph));
    }
    return out;
}

// A note of what was left out, wrapped to the width like a cell.
void AppendNote(std::string& out, const std::string& text, std::size_t width) {
    for (const Line& line : Wrap(Vexlor::Platform::ToUtf16(text), width)) {
        AppendLine(out, line);
        out += '\n';
    }
}

std::string ColumnsLeftOut(std::size_t shown, std::size_t columns, std::size_t width) {
    return "(" + Plural(columns - shown, "column", "columns") + " of " + std::to_string(columns) +
           " left out, " + ColumnName(shown) + (shown + 1 < columns ? " to " + ColumnName(columns - 1) : "") +
           ": they do not fit in the terminal's " + std::to_string(width) + " columns)";
}

std::string RowsLeftOut(std::size_t left) {
    return "(" + Plural(left, "more row", "more rows") +
           " not shown: --rows N shows N rows, --all every row)";
}

std::string Legend(const TableCounts& counts) {
    return Plural(counts.rows, "row", "rows") + ", " + Plural(counts.columns, "column", "columns") + ", " +
           Plural(counts.fonts, "font", "fonts") + ", " + Plural(counts.formulas, "formula", "formulas") +
           ", " + Plural(counts.hyperlinks, "hyperlink", "hyperlinks") + "\n";
}

}  // namespace

std::string LayOutTable(const xfdecode::Document& document, const TableOptions& options) {
    const std::size_t width = std::max<std::size_t>(1, options.width);
    const TableCounts counts = CountTable(document);
    const bool bounded = options.maxRows != 0;
    const std::size_t shownRows = bounded ? std::min(counts.rows, options.maxRows) : counts.rows;
    // The columns are fitted to the rows shown, not to rows left out.
    const ColumnLayout layout =
        FitColumns(ColumnTwips(document, counts.columns),
                   MeasureShownCells(document, counts.columns, shownRows, width), width);
    std::string out = LayOutRows(document, layout, shownRows, bounded);
    if (layout.shown < counts.columns)
        AppendNote(out, ColumnsLeftOut(layout.shown, counts.columns, width), width);
    if (shownRows < counts.rows) AppendNote(out, RowsLeftOut(counts.rows - shownRows), width);
    out += Legend(counts);
    return out;
}

std::string LayOutTable(const xfdecode::Document& document, std::size_t width) {
    TableOptions options;
    options.width = width;
    return LayOutTable(document, options);
}

std::size_t TerminalWidth() {
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const long n = std::strtol(columns, &end, 10);
        // The whole value has to be a number from 1 to 10000. "80x", an empty value or 0 falls
        // through to the terminal query, and so does a number too large for long, which strtol
        // turns into the largest one.
        if (*columns && !*end && n > 0 && n <= 10000) return static_cast<std::size_t>(n);
    }
    winsize size{};
    // The call fails when standard output is a pipe or a file, and a terminal may report 0
    // columns; both end in the default.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

std::size_t DefaultRows() {
    // The status lines, the blank line, the notes and the legend.
    constexpr std::size_t kOtherLines = 6;
    long lines = 0;
    if (const char* text = std::getenv("LINES")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (*text && !*end && n > 0 && n <= 10000) lines = n;
    }
    winsize size{};
    if (lines == 0 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) lines = size.ws_row;
    if (lines == 0) return kDefaultRows;
    return std::max<std::size_t>(5, static_cast<std::size_t>(lines) > kOtherLines ? lines - kOtherLines : 0);
}

}  // namespace xftool
