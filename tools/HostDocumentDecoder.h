// An independent reader of the host engine's document block, written from
// the format's description and sharing nothing with the library's writer,
// so that it checks the writer instead of restating it (it uses the
// writer's names for records and constants, never its headers). Decode
// reads a whole document into a plain Document (page setup, then per block
// its text, runs, fonts, paragraph and cell formats, fields, strings and
// the table's rows x columns cells with their positions and widths); it
// validates every structural invariant it can (lengths, counts, offsets,
// index ranges, zero bytes, runs tiling the text, paragraph and cell ranges
// agreeing) and names the first violation with its byte offset, leaving
// the document partly filled. Render prints a stable, readable view.
// Header-only: the dump command and the tests include it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/Utf.h"

namespace xfdecode {

// The format's constants, under the names the writer gives them.
inline constexpr std::uint16_t kDocumentSignature = 1800;  // bytes 08 07
inline constexpr std::uint32_t kHostHeaderSize = 14;
// Fixed size, so Decode finds the trailer by counting back from the end of the data. The parts add
// up as 8 lead bytes, the 48-byte page record, a 2-byte section start and the 122-byte section
// record: 180.
inline constexpr std::uint32_t kHostTrailerSize = 180;
inline constexpr std::uint32_t kAutoForeground = 0x40000000u;  // colour markers
inline constexpr std::uint32_t kAutoBackground = 0x50000000u;

// A block's length word: the text's length in units with this flag set.
inline constexpr std::uint32_t kTextLengthFlag = 0x20000;
// Bits 0 to 17. Bit 17 is the flag and the 17 bits below it hold the length.
inline constexpr std::uint32_t kTextLengthWordBits = 0x3FFFF;
// One less than the largest 16-bit value, because positions count from 1 and the closing paragraph
// sits one past the text: 65534 + 1 = 65535 still fits its field.
inline constexpr std::uint32_t kMaxBlockText = 65534;
inline constexpr std::uint16_t kBlockFlags = 0x8C9D;
// Added to the block flags it turns 0x8C9D into 0x8D9D, the other accepted value.
inline constexpr std::uint16_t kHasStringTable = 0x0100;
inline constexpr std::uint8_t kFieldTypeText = 1;

// Record sizes; most records are split in two parts, A and B, written in
// separate groups at the same index.
inline constexpr std::uint64_t kFontBlockRecordSizeA = 20;
inline constexpr std::uint64_t kFontBlockRecordSizeB = 18;
inline constexpr std::uint64_t kFontRecordSizeA = 50;
inline constexpr std::uint64_t kFontRecordSizeB = 80;
// The leading bytes of font part A that DecodeFontRecordsA reads field by field; the remaining 50
// - 18 = 32 bytes must be zero.
inline constexpr std::uint64_t kFontMetricsSize = 18;  // height .. pitch and family
inline constexpr std::uint64_t kFaceNameSize = 64;     // 32 units, 0-padded
inline constexpr std::uint64_t kParagraphBlockRecordSizeA = 6;
inline constexpr std::uint64_t kParagraphBlockRecordSizeB = 18;
// 20 bytes of fields, then 14 tabs of 3 bytes each (a kind byte and a 16-bit position): 20 + 42 =
// 62.
inline constexpr std::uint64_t kParagraphFormatRecordSizeA = 62;
inline constexpr std::uint64_t kParagraphFormatRecordSizeB = 32;
inline constexpr std::uint64_t kCellFormatRecordSizeA = 28;
inline constexpr std::uint64_t kCellFormatRecordSizeB = 52;
inline constexpr std::uint64_t kCellRecordSizeA = 18;
inline constexpr std::uint64_t kCellRecordSizeB = 20;
inline constexpr std::uint64_t kFieldHeaderSize = 14;
inline constexpr std::uint64_t kTextRecordSize = 24;
inline constexpr std::uint64_t kTableHeaderSize = 14;

// Font-block (character run) records.
inline constexpr std::uint64_t kRunFirstAt = 2;
inline constexpr std::uint64_t kRunLengthAt = 4;
inline constexpr std::uint64_t kRunFieldIdAt = 12;
inline constexpr std::uint8_t kRunInField = 0x10;
inline constexpr std::uint64_t kVerticalPositionOffset = 17;  // in part B
inline constexpr std::uint8_t kSuperscript = 1;
inline constexpr std::uint8_t kSubscript = 2;
// Font records.
inline constexpr std::uint8_t kFontQuality = 5;
// Paragraph-block and paragraph-format records.
inline constexpr std::uint64_t kParagraphFirstAt = 2;
// With the shift below, flags of 0x8100 give alignment 2 (centred) and right to left.
inline constexpr std::uint16_t kAlignMask = 0xC000;  // 0 left, then right, centred, justified
inline constexpr int kAlignShift = 14;
inline constexpr std::uint16_t kRightToLeft = 0x0100;
inline constexpr std::uint16_t kParagraphFixed100 = 100;
inline constexpr std::uint16_t kParagraphFixed0200 = 0x0200;
inline constexpr std::uint8_t kTabKind = 1;
inline constexpr std::uint8_t kParagraphFormatTail[kParagraphFormatRecordSizeB] = {
    0x01, 0x00, 0x01, 0x00, 0x09, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x00, 0xFF, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x22, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50};
// Cell-format records.
inline constexpr std::uint16_t kCellSpacing[4] = {15, 0, 15, 0};
inline constexpr std::uint8_t kCellFormatFlags = 1;
inline constexpr std::uint8_t kVerticalAlignBottom = 2;  // 0 top, 1 centre
inline constexpr std::uint16_t kUnsetRowHeight = 0xFFFF;
// The text record (three of these, then the position one past the text),
// the table header (one table) and the separator of cell records A and B.
inline constexpr std::uint16_t kTextRecordValue = 1;
inline constexpr std::uint16_t kTablesInBlock = 1;
inline constexpr std::uint16_t kCellRecordSeparator = 1;
// Cell records.
inline constexpr std::uint64_t kCellFormatIndexAt = 12;
inline constexpr std::uint64_t kCellMergeFlagsAt = 14;
// In a range of 3 columns and 2 rows the flags read 4, 5, 1 in the first row and 6, 7, 3 in the
// second. The first cell carries just "left of last" and therefore counts as visible.
inline constexpr std::uint16_t kMergeRightOfFirst = 1;  // not the range's first column
inline constexpr std::uint16_t kMergeBelowFirst = 2;    // not the range's first row
inline constexpr std::uint16_t kMergeLeftOfLast = 4;    // not the range's last column

// The page trailer: 4 zero bytes and the page record's size, the page
// record (page size, the host's 2 cm frame, colour), then the section
// record after its own size.
inline constexpr std::uint32_t kPageRecordSize = 48;
inline constexpr std::uint16_t kPageFrame = 1134;
inline constexpr std::uint32_t kPageColor = kAutoForeground;
inline constexpr std::uint16_t kSectionStart = 1;
inline constexpr std::uint32_t kSectionRecordSize = 122;
// Section values fixed by the host engine, named by their trailer offset.
inline constexpr std::uint32_t kSectionValue62 = 50;
inline constexpr std::uint16_t kSectionValue66 = 0x4000;
inline constexpr std::uint16_t kSectionValue108 = 1;
inline constexpr std::uint16_t kSectionValue136 = 44;
inline constexpr std::uint32_t kSectionValue170 = 7;
// Four distances of 1 cm and one of half a centimetre, in twips.
inline constexpr std::uint16_t kSectionDistance = 567;
inline constexpr std::uint32_t kSectionHalfDistance = 283;
// The page-setup word: the orientation in the two high bits over the
// host's fixed setup bits.
inline constexpr std::uint32_t kPortraitPage = 0x80000000u;
inline constexpr std::uint32_t kLandscapePage = 0x40000000u;
// Combined with the orientation, the two accepted words are 0x803F0A20 for portrait and 0x403F0A20
// for landscape.
inline constexpr std::uint32_t kPageSetupBits = 0x003F0A20u;

// A stretch of text with one look. font is an index from 1, first a text position from 1, and
// fieldId an index from 1 with 0 for no field. position comes from part B of the record, the other
// members from part A, so it stays 0 until that later group is read.
struct Run {
    std::uint16_t font, first, length;
    std::uint32_t color, background;
    std::uint16_t fieldId;
    std::uint8_t flags, inField, position;
};
// height is kept with the sign it has in the document; RenderFonts negates it and divides by 20
// for points, so -200 prints as 10.0pt. face is filled in from part B.
struct Font {
    std::int16_t height, weight;
    std::uint8_t italic, underline, strikeOut, charSet;
    std::u16string face;
};
// first and last are inclusive positions from 1, and last is the line feed itself. The text "ab",
// line feed, "cd", line feed has 6 units and the paragraphs 1-3 and 4-6, then a closing one at
// 7-7.
struct Paragraph {
    std::uint16_t format, first, last;
};
struct ParagraphFormat {
    std::uint16_t flags, indent;
    std::array<std::uint16_t, 14> tabs;
};
// Border k takes its width from part A and its colour from part B, matched by the same index k in
// both arrays. rowHeight may hold kUnsetRowHeight, which Render prints as "unset".
struct CellFormat {
    std::array<std::uint16_t, 4> borders;
    std::array<std::uint32_t, 4> borderColors;
    std::uint32_t background;
    std::uint8_t verticalAlign;
    std::uint16_t rowHeight;
};
// text is filled for type 1 only; the data of another type is skipped, so such a field shows an
// empty text.
struct Field {
    std::uint16_t id;
    std::uint8_t type;
    std::u16string text;
};
// format counts from 1. formula and numberFormat are indexes from 1 into the block's strings, with
// 0 for none. For a covered cell last is first - 1, an empty range, so code must ask IsCovered
// before computing a length from the two.
struct TableCell {
    std::uint16_t first, last, format, merge, formula, numberFormat;
    std::uint32_t x, width;
    std::uint8_t numeric;
};
// Covered: merged away (not the first column or row of its range).
[[nodiscard]] inline bool IsCovered(const TableCell& cell) {
    return (cell.merge & (kMergeRightOfFirst | kMergeBelowFirst)) != 0;
}

// Everything in the vectors is addressed from 1 by the records, so a record's index or position n
// is element n - 1 here. cells holds rows x columns entries row by row, covered cells included.
struct Block {
    std::u16string text;  // line feeds as 10
    std::vector<Run> runs;
    std::vector<Font> fonts;
    std::vector<Paragraph> paragraphs;
    std::vector<ParagraphFormat> paragraphFormats;
    std::vector<CellFormat> cellFormats;
    std::vector<Field> fields;
    std::vector<std::u16string> strings;
    std::uint16_t rows = 0, columns = 0;
    std::vector<TableCell> cells;
};
// A visible cell's text without its closing line feed; empty for a covered
// cell. The cell comes from this block's decoded cells.
[[nodiscard]] inline std::u16string_view CellText(const Block& block, const TableCell& cell) {
    // Must come first: a covered cell's last - first is -1, which as a substr count would mean the
    // whole rest of the text.
    if (IsCovered(cell)) return {};
    // A cell at 4 to 6 yields 2 units from index 3, leaving its line feed out. The view points
    // into block.text and is valid only while the block lives unchanged.
    return std::u16string_view(block.text).substr(cell.first - 1, cell.last - cell.first);
}

struct Document {
    std::vector<Block> blocks;
    std::uint32_t width = 0, height = 0;  // as written (already exchanged for landscape)
    bool landscape = false;
    std::array<std::uint16_t, 4> margins{};
};
// When ok is false, document holds the blocks completed before the violation, not the one that
// failed.
struct Result {
    bool ok = false;
    std::uint64_t offset = 0;  // of the first violation
    std::string error;
    Document document;
};

namespace detail {

// A little-endian cursor with a sticky failure: after the first violation the reads return 0 and
// the cursor stays put, so a decoder can read a run of fields and test failed once afterwards. A 0
// from a read means nothing until failed has been tested. It borrows the bytes, which must outlive
// it, and pos must not exceed the size, because Has subtracts the two.
class Reader {
public:
    Reader(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
    std::uint64_t pos = 0;
    bool failed = false;
    std::uint64_t failOffset = 0;
    std::string failMessage;

    bool Fail(std::uint64_t at, std::string message) {
        // Keeps the first violation; later ones are usually its consequences and would hide the
        // cause. The result is false so that a check can report and return in one statement.
        if (!failed) {
            failed = true;
            failOffset = at;
            failMessage = std::move(message);
        }
        return false;
    }
    bool Has(std::uint64_t n) {
        if (failed) return false;
        // Compares with what is left instead of adding n to pos, which could wrap for a huge n.
        if (n > size_ - pos)
            return Fail(pos, "truncated: " + std::to_string(n) + " bytes needed, " +
                                 std::to_string(size_ - pos) + " left");
        return true;
    }
    std::uint8_t U8() {
        if (!Has(1)) return 0;
        return data_[pos++];
    }
    std::uint16_t U16() {
        if (!Has(2)) return 0;
        // The bytes 08 07 give 0x0708, which is 1800, the document signature.
        std::uint16_t v = std::uint16_t(data_[pos] | (data_[pos + 1] << 8));
        pos += 2;
        return v;
    }
    std::uint32_t U32() {
        if (!Has(4)) return 0;
        // Each byte is widened to unsigned before its shift; as an int, a high byte of 0x80 or
        // more shifted by 24 would run into the sign bit.
        std::uint32_t v = std::uint32_t(data_[pos]) | (std::uint32_t(data_[pos + 1]) << 8) |
                          (std::uint32_t(data_[pos + 2]) << 16) | (std::uint32_t(data_[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    // Expects the next n bytes to be zero.
    void Zeros(std::uint64_t n, const char* what) {
        if (!Has(n)) return;
        for (std::uint64_t i = 0; i < n; ++i)
            if (data_[pos + i] != 0) {
                // Names the offending byte itself rather than the start of the stretch, and leaves
                // pos where the stretch begins.
                Fail(pos + i, std::string("non-zero byte in ") + what);
                return;
            }
        pos += n;
    }
    void Expect16(std::uint16_t expected, const char* what) {
        // Remembered before the read, so that the error points at the value's first byte and not
        // past it.
        std::uint64_t at = pos;
        std::uint16_t v = U16();
        if (!failed && v != expected)
            Fail(at,
                 std::string(what) + ": " + std::to_string(v) + " instead of " + std::to_string(expected));
    }
    void Expect32(std::uint32_t expected, const char* what) {
        std::uint64_t at = pos;
        std::uint32_t v = U32();
        if (!failed && v != expected)
            Fail(at,
                 std::string(what) + ": " + std::to_string(v) + " instead of " + std::to_string(expected));
    }
    void Expect8(std::uint8_t expected, const char* what) {
        std::uint64_t at = pos;
        std::uint8_t v = U8();
        if (!failed && v != expected)
            Fail(at,
                 std::string(what) + ": " + std::to_string(v) + " instead of " + std::to_string(expected));
    }
    std::u16string Units(std::uint64_t n) {
        std::u16string s;
        // Tests the count before reserving memory, so a false length cannot cause a huge
        // allocation. Has then records the truncation: with 7 bytes left 3 units fit, while 4 need
        // 8 bytes and fail.
        if (n > (size_ - pos) / 2) {
            Has(2 * n);
            return s;
        }
        s.reserve(n);
        for (std::uint64_t i = 0; i < n && !failed; ++i) s.push_back(char16_t(U16()));
        return s;
    }
    // Units up to a 0 unit (consumed); fails at the end limit.
    std::u16string Terminated(std::uint64_t limit) {
        std::u16string s;
        while (!failed) {
            // The limit is the block's end, not the data's end, so a string without its 0 unit
            // cannot run on into the next block or the trailer.
            if (pos + 2 > limit) {
                Fail(pos, "unterminated string");
                break;
            }
            char16_t c = char16_t(U16());
            if (c == 0) break;
            s.push_back(c);
        }
        return s;
    }

private:
    const std::uint8_t* data_;
    std::uint64_t size_;
};

// A block's counts and the offsets its cross-record checks report.
struct BlockLayout {
    std::uint64_t start = 0;  // the block's first byte
    std::uint64_t end = 0;    // one past its last byte
    std::uint32_t textUnits = 0;
    std::uint16_t fontBlocks = 0, fonts = 0, paragraphBlocks = 0, paragraphFormats = 0;
    std::uint16_t cellFormats = 0, fields = 0;
    bool hasStrings = false;
    // Where each record of part A began. The cross-record checks run after the whole block is
    // read, when the cursor has long moved on, and need these to name an offset.
    std::vector<std::uint64_t> fontBlockOffsets, paragraphBlockOffsets;
    std::uint64_t cellRecordsAt = 0;
    std::uint64_t cells = 0;
};

// The length word, the text and its terminator.
inline bool DecodeBlockText(Reader& in, Block& block, BlockLayout& layout) {
    layout.start = in.pos;
    const std::uint32_t lengthWord = in.U32();
    if (in.failed) return false;
    // Tested on the raw word, before the mask below drops the bits in question. A word of 0x20005
    // passes and gives 5 units.
    if ((lengthWord & ~kTextLengthWordBits) != 0 || !(lengthWord & kTextLengthFlag))
        return in.Fail(layout.start, "text length field without bit 17 or with high bits");
    layout.textUnits = lengthWord & (kTextLengthWordBits & ~kTextLengthFlag);
    if (layout.textUnits > kMaxBlockText) return in.Fail(layout.start, "block text longer than 65534 units");
    block.text = in.Units(layout.textUnits);
    // The terminator is not part of the length, so it is absent from both textUnits and
    // block.text.
    in.Expect16(0, "text terminator");
    return !in.failed;
}

// The block's size, its record counts and its flags.
inline bool DecodeBlockCounts(Reader& in, std::uint64_t end, BlockLayout& layout) {
    const std::uint64_t sizeAt = in.pos;
    const std::uint32_t recordBytes = in.U32();
    if (in.failed) return false;
    // The size counts from just after its own field. The sum is formed in 64 bits, so a 32-bit
    // size near its maximum cannot wrap past the comparison below.
    layout.end = in.pos + recordBytes;
    if (layout.end > end) return in.Fail(sizeAt, "block size runs past the trailer");
    // These counts drive the loops of the group readers that follow, in both parts A and B.
    // Nothing is allocated from them in advance; records are added as they are read, so a false
    // count ends as a truncation or a mismatch.
    layout.fontBlocks = in.U16();
    layout.fonts = in.U16();
    layout.paragraphBlocks = in.U16();
    layout.paragraphFormats = in.U16();
    in.Zeros(4, "block counts");
    layout.cellFormats = in.U16();
    layout.fields = in.U16();
    const std::uint64_t flagsAt = in.pos;
    const std::uint16_t flags = in.U16();
    if (in.failed) return false;
    if (flags != kBlockFlags && flags != (kBlockFlags | kHasStringTable))
        return in.Fail(flagsAt, "block flags not 0x8C9D or 0x8D9D");
    layout.hasStrings = (flags & kHasStringTable) != 0;
    return true;
}

// Reads part A without judging its indexes, since the fonts and fields they refer to come later in
// the block; CheckFontBlocks does that. One run and one offset are added per record, so the two
// vectors share their index.
inline void DecodeFontBlockRecordsA(Reader& in, Block& block, BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.fontBlocks && !in.failed; ++i) {
        layout.fontBlockOffsets.push_back(in.pos);
        Run r{};
        r.font = in.U16();
        r.first = in.U16();
        r.length = in.U16();
        in.Zeros(2, "run record");
        r.color = in.U32();
        r.fieldId = in.U16();
        r.flags = in.U8();
        r.inField = in.U8();
        r.background = in.U32();
        block.runs.push_back(r);
    }
}

// The font's metrics (its colour and vertical position go with the runs).
inline void DecodeFontRecordsA(Reader& in, Block& block, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.fonts && !in.failed; ++i) {
        Font f{};
        // Read as unsigned and converted, which restores negative heights: 0xFF38 becomes -200.
        f.height = std::int16_t(in.U16());
        in.Zeros(6, "font width, escapement, orientation");
        f.weight = std::int16_t(in.U16());
        f.italic = in.U8();
        f.underline = in.U8();
        f.strikeOut = in.U8();
        f.charSet = in.U8();
        in.Zeros(2, "font precisions");
        in.Expect8(kFontQuality, "font quality");
        in.Zeros(1, "font pitch");
        in.Zeros(kFontRecordSizeA - kFontMetricsSize, "font record part A");
        block.fonts.push_back(f);
    }
}

// Only stores the ranges; CheckParagraphBlocks compares them with the text once the block is
// complete.
inline void DecodeParagraphBlockRecordsA(Reader& in, Block& block, BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.paragraphBlocks && !in.failed; ++i) {
        layout.paragraphBlockOffsets.push_back(in.pos);
        Paragraph p{};
        p.format = in.U16();
        p.first = in.U16();
        p.last = in.U16();
        block.paragraphs.push_back(p);
    }
}

inline void DecodeParagraphFormatRecordsA(Reader& in, Block& block, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.paragraphFormats && !in.failed; ++i) {
        ParagraphFormat f{};
        const std::uint64_t at = in.pos;
        f.flags = in.U16();
        // Refusing other bits here lets RenderFormats take the alignment by a plain shift. After a
        // failed read the value is 0 and passes.
        if ((f.flags & ~(kAlignMask | kRightToLeft)) != 0)
            in.Fail(at, "paragraph flags outside alignment and direction");
        f.indent = in.U16();
        in.Zeros(8, "paragraph format");
        in.Expect16(kParagraphFixed100, "paragraph format constant");
        in.Expect16(kParagraphFixed0200, "paragraph format constant");
        in.Zeros(4, "paragraph format");
        // Each position has its own kind byte before it, so the 16-bit values lie 3 bytes apart.
        for (auto& tab : f.tabs) {
            in.Expect8(kTabKind, "tab kind");
            tab = in.U16();
        }
        block.paragraphFormats.push_back(f);
    }
}

inline void DecodeCellFormatRecordsA(Reader& in, Block& block, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.cellFormats && !in.failed; ++i) {
        CellFormat c{};
        for (auto& b : c.borders) b = in.U16();
        for (std::uint16_t spacing : kCellSpacing) in.Expect16(spacing, "cell spacing");
        c.background = in.U32();
        const std::uint64_t at = in.pos;
        c.verticalAlign = in.U8();
        // RenderFormats uses this value as an index into three names, so anything above 2 has to
        // stop here.
        if (!in.failed && c.verticalAlign > kVerticalAlignBottom) in.Fail(at, "vertical alignment above 2");
        in.Expect8(kCellFormatFlags, "cell format flags");
        c.rowHeight = in.U16();
        in.Zeros(4, "cell format part A");
        block.cellFormats.push_back(c);
    }
}

// In field-id order: a header, then the data (a text field's text ends in a
// 0 unit).
inline void DecodeFieldRecords(Reader& in, Block& block, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.fields && !in.failed; ++i) {
        Field f{};
        const std::uint64_t at = in.pos;
        f.id = in.U16();
        // Runs refer to fields by id, and CheckFontBlocks compares the id with the number of
        // fields; that works because the ids are exactly 1 to the count.
        if (!in.failed && f.id != i + 1) in.Fail(at, "field ids not 1, 2, ... in order");
        f.type = in.U8();
        in.Zeros(3, "field header");
        in.Zeros(4, "field reserved value");
        const std::uint64_t lengthAt = in.pos;
        const std::uint32_t length = in.U32();
        // Leaves before length is used, since a failed read returned 0 and would be reported as a
        // bad length.
        if (in.failed) break;
        if (f.type == kFieldTypeText) {
            // The data is n units and a 0 unit, so a length of 8 means 3 units of text. The lower
            // limit also keeps the subtraction below from wrapping at length 0.
            if (length < 2 || length % 2 != 0) {
                in.Fail(lengthAt, "text field length not 2n + 2");
                break;
            }
            f.text = in.Units(length / 2 - 1);
            in.Expect16(0, "field text terminator");
        } else if (in.Has(length)) {
            in.pos += length;
        }
        block.fields.push_back(f);
    }
}

// The face name, 0-padded, after 16 zero bytes.
inline void DecodeFontRecordsB(Reader& in, Block& block, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.fonts && !in.failed; ++i) {
        in.Zeros(kFontRecordSizeB - kFaceNameSize, "font record part B");
        std::u16string face = in.Units(kFaceNameSize / 2);
        // A face of 32 units without a 0 unit is refused. After a truncated read the text is empty
        // and this reports again, but Fail keeps the earlier message.
        std::size_t n = face.find(u'\0');
        if (n == std::u16string::npos) {
            in.Fail(in.pos - 2, "face name without terminator");
            break;
        }
        for (std::size_t k = n; k < face.size(); ++k)
            if (face[k] != 0) {
                // pos now stands after the 64-byte name, so unit k lies at pos - 64 + 2k; for k =
                // 10 that is 44 bytes back.
                in.Fail(in.pos - kFaceNameSize + 2 * k, "face name padding not zero");
                break;
            }
        // Index i exists because part A added one font per count; had it stopped early, failed
        // would be set and this loop would not run.
        block.fonts[i].face = face.substr(0, n);
    }
}

// Compares byte by byte, so an error names the exact byte that differs from the fixed tail.
inline void DecodeParagraphFormatRecordsB(Reader& in, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.paragraphFormats && !in.failed; ++i)
        for (std::uint8_t expected : kParagraphFormatTail) in.Expect8(expected, "paragraph format part B");
}

// The two reserved fields and the run's vertical position.
inline void DecodeFontBlockRecordsB(Reader& in, Block& block, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.fontBlocks && !in.failed; ++i) {
        in.Zeros(2, "run part B");
        in.Zeros(2, "run part B");
        in.Zeros(2, "run part B");
        // The three pairs above cover bytes 0 to 5, and these 17 - 6 = 11 cover up to the position
        // byte, the last of the 18.
        in.Zeros(kVerticalPositionOffset - 6, "run part B");
        const std::uint64_t at = in.pos;
        block.runs[i].position = in.U8();
        // Limits the value to 0, 1 or 2, for normal, superscript and subscript.
        if (!in.failed && block.runs[i].position > kSubscript) in.Fail(at, "run vertical position above 2");
    }
}

inline void DecodeParagraphBlockRecordsB(Reader& in, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.paragraphBlocks && !in.failed; ++i)
        in.Zeros(kParagraphBlockRecordSizeB, "paragraph part B");
}

inline void DecodeTextRecord(Reader& in, const BlockLayout& layout) {
    in.Expect16(kTextRecordValue, "text record");
    in.Expect16(kTextRecordValue, "text record");
    in.Expect16(kTextRecordValue, "text record");
    // The conversion loses nothing, because DecodeBlockText has limited the text to 65534 units.
    in.Expect16(std::uint16_t(layout.textUnits + 1), "text record end");
    in.Zeros(kTextRecordSize - 8, "text record");
}

// Only when the flags announce it: the count, then each string to its 0 unit.
inline void DecodeStringTable(Reader& in, Block& block, const BlockLayout& layout) {
    if (!layout.hasStrings || in.failed) return;
    const std::uint64_t at = in.pos;
    const std::uint16_t count = in.U16();
    // The flag promises at least one string. A block without the flag is not refused here, but
    // CheckCells requires a string.
    if (count == 0) in.Fail(at, "string table flagged but empty");
    for (std::uint16_t i = 0; i < count && !in.failed; ++i)
        block.strings.push_back(in.Terminated(layout.end));
}

// The border colours between zero bytes.
inline void DecodeCellFormatRecordsB(Reader& in, Block& block, const BlockLayout& layout) {
    for (std::uint16_t i = 0; i < layout.cellFormats && !in.failed; ++i) {
        in.Zeros(4, "cell format part B");
        // The order matches the borders read in part A. The 4 + 16 + 32 bytes make up the 52 of
        // this record.
        for (auto& c : block.cellFormats[i].borderColors) c = in.U32();
        in.Zeros(32, "cell format part B");
    }
}

// The table header, cell records A of every cell row by row, the
// separator, and cell records B in the same order; they end the block.
inline bool DecodeTable(Reader& in, Block& block, BlockLayout& layout) {
    in.Expect16(kTablesInBlock, "table header");
    block.rows = in.U16();
    block.columns = in.U16();
    in.Zeros(kTableHeaderSize - 6, "table header");
    if (in.failed) return false;
    // Widened before multiplying: two 16-bit values are multiplied as int, and 65535 x 65535 does
    // not fit one.
    layout.cells = std::uint64_t(block.rows) * block.columns;
    // The first test keeps the unsigned subtraction from wrapping when earlier records ran past
    // the block's end. The second ties the table to the bytes present before the loops store any
    // cell: 2 rows x 3 columns need 38 x 6 + 2 = 230 bytes, the 2 being the separator.
    if (layout.end < in.pos ||
        layout.end - in.pos != (kCellRecordSizeA + kCellRecordSizeB) * layout.cells + 2)
        return in.Fail(in.pos, "cell records do not fill the block as rows x columns");
    layout.cellRecordsAt = in.pos;
    for (std::uint64_t i = 0; i < layout.cells && !in.failed; ++i) {
        TableCell c{};
        c.first = in.U16();
        c.last = in.U16();
        c.x = in.U32();
        c.width = in.U32();
        c.format = in.U16();
        c.merge = in.U16();
        in.Zeros(2, "cell record A");
        block.cells.push_back(c);
    }
    in.Expect16(kCellRecordSeparator, "cell record separator");
    for (std::uint64_t i = 0; i < layout.cells && !in.failed; ++i) {
        // Completes the cell added from part A at the same index; both groups list the cells row
        // by row.
        block.cells[i].formula = in.U16();
        block.cells[i].numberFormat = in.U16();
        const std::uint64_t at = in.pos;
        block.cells[i].numeric = in.U8();
        if (!in.failed && block.cells[i].numeric > 1) in.Fail(at, "numeric flag above 1");
        in.Zeros(15, "cell record B");
    }
    if (in.failed) return false;
    // Follows from the size test above as long as the loops read 18 and 20 bytes per cell, so it
    // catches a change to the reads that is not matched in the record sizes.
    if (in.pos != layout.end) return in.Fail(in.pos, "block size field disagrees with the records");
    return true;
}

// The runs tile the text, each with a font and its field flags agreeing.
inline bool CheckFontBlocks(Reader& in, const Block& block, const BlockLayout& layout) {
    // The position the next run must start at. For a text of 5 units, runs of 3 and 2 units start
    // at 1 and 4 and leave it at 6, one past the text.
    std::uint32_t expected = 1;
    for (std::size_t i = 0; i < block.runs.size(); ++i) {
        const Run& r = block.runs[i];
        const std::uint64_t at = layout.fontBlockOffsets[i];
        if (r.font < 1 || r.font > block.fonts.size()) return in.Fail(at, "run font index out of range");
        if (r.first != expected) return in.Fail(at + kRunFirstAt, "runs do not tile the text");
        // A run of length 0 would leave the expected position unchanged and so slip through the
        // tiling test.
        if (r.length == 0) return in.Fail(at + kRunLengthAt, "empty run");
        if (r.fieldId > block.fields.size()) return in.Fail(at + kRunFieldIdAt, "run field id out of range");
        // Three signs must agree: a non-zero id, inField equal to 1 and the 0x10 flag. The other
        // two terms refuse any further flag bit and an inField above 1, even for a run without a
        // field.
        if ((r.fieldId != 0) != (r.inField == 1) || (r.fieldId != 0) != ((r.flags & kRunInField) != 0) ||
            (r.flags & ~kRunInField) != 0 || r.inField > 1)
            return in.Fail(at + kRunFieldIdAt, "run field flags disagree with its field id");
        expected += r.length;
    }
    if (expected != layout.textUnits + 1) return in.Fail(layout.start, "runs do not cover the whole text");
    return true;
}

// One paragraph per line of the text, then the closing one past its end.
inline bool CheckParagraphBlocks(Reader& in, const Block& block, const BlockLayout& layout) {
    const std::uint32_t L = layout.textUnits;
    // Must precede the use of back() below. An empty text still needs the closing paragraph, at
    // 1-1.
    if (block.paragraphs.empty()) return in.Fail(layout.start, "block without a closing paragraph");
    std::uint32_t next = 1;
    for (std::size_t i = 0; i + 1 < block.paragraphs.size(); ++i) {
        const Paragraph& p = block.paragraphs[i];
        const std::uint64_t at = layout.paragraphBlockOffsets[i];
        if (p.format < 1 || p.format > block.paragraphFormats.size())
            return in.Fail(at, "paragraph format index out of range");
        // The order of the tests matters: first equals next, which is at least 1, and last lies
        // between first and L, so the index last - 1 is inside the text when it is finally used.
        if (p.first != next || p.last < p.first || p.last > L || block.text[p.last - 1] != u'\n')
            return in.Fail(at + kParagraphFirstAt, "paragraph range does not end at its line feed");
        // Looks at the units before the last one. Together with the test above this gives each
        // paragraph exactly one line feed, at its end.
        for (std::uint32_t k = p.first; k < p.last; ++k)
            if (block.text[k - 1] == u'\n')
                return in.Fail(at + kParagraphFirstAt, "line feed inside a paragraph");
        // The unsigned 1 keeps the sum in 32 bits; the position may reach 65535 without trouble.
        next = p.last + 1u;
    }
    const Paragraph& closing = block.paragraphs.back();
    // The closing paragraph covers no text, but its format index is still checked against the
    // block's formats.
    if (closing.first != L + 1 || closing.last != L + 1 || closing.format < 1 ||
        closing.format > block.paragraphFormats.size())
        return in.Fail(layout.paragraphBlockOffsets.back(), "closing paragraph not one past the text");
    if (next != L + 1) return in.Fail(layout.start, "paragraphs do not cover the whole text");
    return true;
}

// Every visible cell's range is its paragraph's; a covered cell has an
// empty range at the current position.
inline bool CheckCells(Reader& in, const Block& block, const BlockLayout& layout) {
    if (block.strings.empty()) return in.Fail(layout.start, "block without the default face string");
    // The first unit not yet claimed by a visible cell. Covered cells must point at it but do not
    // move it.
    std::uint32_t position = 1;
    std::size_t uncovered = 0;
    for (std::size_t i = 0; i < block.cells.size(); ++i) {
        const TableCell& c = block.cells[i];
        const std::uint64_t at = layout.cellRecordsAt + kCellRecordSizeA * i;
        if (c.format < 1 || c.format > block.cellFormats.size())
            return in.Fail(at + kCellFormatIndexAt, "cell format index out of range");
        if (c.merge > (kMergeRightOfFirst | kMergeBelowFirst | kMergeLeftOfLast))
            return in.Fail(at + kCellMergeFlagsAt, "merge flags above 7");
        // The offset is in part B: past all records A, the 2-byte separator and i records of 20
        // bytes. An index equal to the number of strings is the last one, and 0 means none, so
        // only larger values fail.
        if (c.formula > block.strings.size() || c.numberFormat > block.strings.size())
            return in.Fail(layout.cellRecordsAt + kCellRecordSizeA * layout.cells + 2 + kCellRecordSizeB * i,
                           "cell string index out of range");
        if (IsCovered(c)) {
            // With the position at 4, a covered cell must read first 4 and last 3.
            if (c.first != position || c.last + 1 != c.first)
                return in.Fail(at, "covered cell without an empty range at the current position");
            continue;
        }
        // As with the paragraphs, the range tests come before the text is indexed.
        if (c.first != position || c.last < c.first || c.last > layout.textUnits ||
            block.text[c.last - 1] != u'\n')
            return in.Fail(at, "cell range does not end at its line feed");
        // The last paragraph is the closing one and belongs to no cell, hence the + 1.
        if (uncovered + 1 >= block.paragraphs.size())
            return in.Fail(at, "more visible cells than paragraphs");
        // Visible cells and paragraphs are paired in order, so the counter advances only here and
        // skips covered cells.
        const Paragraph& p = block.paragraphs[uncovered++];
        if (p.first != c.first || p.last != c.last)
            return in.Fail(at, "cell range and its paragraph disagree");
        position = c.last + 1u;
    }
    // Catches paragraphs left over after the last visible cell; too few were caught inside the
    // loop.
    if (uncovered + 1 != block.paragraphs.size())
        return in.Fail(layout.start, "paragraph count is not visible cells + 1");
    return true;
}

// One block, its groups in the order they are written, then the checks
// across its records. end: where the trailer starts.
inline bool DecodeBlock(Reader& in, std::uint64_t end, Block& block) {
    BlockLayout layout;
    // These two stop the block at once, because all that follows depends on their counts. The
    // group readers below return nothing and do no work after a failure; DecodeTable is where such
    // a failure ends the block.
    if (!DecodeBlockText(in, block, layout) || !DecodeBlockCounts(in, end, layout)) return false;
    DecodeFontBlockRecordsA(in, block, layout);
    DecodeFontRecordsA(in, block, layout);
    DecodeParagraphBlockRecordsA(in, block, layout);
    DecodeParagraphFormatRecordsA(in, block, layout);
    DecodeCellFormatRecordsA(in, block, layout);
    DecodeFieldRecords(in, block, layout);
    DecodeFontRecordsB(in, block, layout);
    DecodeParagraphFormatRecordsB(in, layout);
    DecodeFontBlockRecordsB(in, block, layout);
    DecodeParagraphBlockRecordsB(in, layout);
    DecodeTextRecord(in, layout);
    DecodeStringTable(in, block, layout);
    DecodeCellFormatRecordsB(in, block, layout);
    if (!DecodeTable(in, block, layout)) return false;
    // Reached only with complete vectors, which the checks index freely. The first failing check
    // is the one reported, so its offset may lie before bytes that break a later rule.
    return CheckFontBlocks(in, block, layout) && CheckParagraphBlocks(in, block, layout) &&
           CheckCells(in, block, layout);
}

// Passes the block count out without checking it against the data; the loop in Decode finds out
// whether so many blocks are there. The fields take 2 + 2 + 4 + 6 = 14 bytes.
inline void DecodeHeader(Reader& in, std::uint16_t& blocks) {
    in.Expect16(kDocumentSignature, "header magic");
    blocks = in.U16();
    in.Expect32(kHostHeaderSize, "header size");
    in.Zeros(6, "header");
}

// The page size twice (the second time in the section record), the host's
// page frame and the sheet's margins and orientation.
inline void DecodeTrailer(Reader& in, Document& doc) {
    in.Zeros(4, "trailer");
    in.Expect32(kPageRecordSize, "trailer");
    // The page record.
    in.Expect32(kPageRecordSize, "trailer");
    // Kept for the comparison with the second copy further down, where a difference is reported at
    // that copy.
    doc.width = in.U32();
    doc.height = in.U32();
    for (int i = 0; i < 4; ++i) in.Expect16(kPageFrame, "trailer margins constant");
    in.Expect32(kPageColor, "trailer");
    in.Zeros(24, "trailer");
    // The section record.
    in.Expect16(kSectionStart, "trailer");
    in.Expect32(kSectionRecordSize, "trailer");
    // This value starts at trailer offset 62, after 8 + 48 + 2 + 4 bytes, which is where its name
    // comes from; the other numbered constants work the same way.
    in.Expect32(kSectionValue62, "trailer");
    in.Expect16(kSectionValue66, "trailer");
    in.Zeros(4, "trailer");
    for (int i = 0; i < 4; ++i) in.Expect16(kSectionDistance, "trailer");
    in.Expect32(doc.width, "trailer second page width");
    in.Expect32(doc.height, "trailer second page height");
    for (auto& m : doc.margins) m = in.U16();
    const std::uint64_t pageSetupAt = in.pos;
    const std::uint32_t pageSetup = in.U32();
    // The whole word is compared, so exactly one orientation bit must be set and the fixed bits
    // must match. The remaining test below is then enough to tell landscape from portrait.
    if (!in.failed && pageSetup != (kPortraitPage | kPageSetupBits) &&
        pageSetup != (kLandscapePage | kPageSetupBits))
        in.Fail(pageSetupAt, "trailer orientation word");
    doc.landscape = pageSetup == (kLandscapePage | kPageSetupBits);
    in.Zeros(8, "trailer");
    in.Expect16(kSectionValue108, "trailer");
    in.Zeros(6, "trailer");
    in.Expect32(kSectionHalfDistance, "trailer");
    in.Zeros(16, "trailer");
    in.Expect16(kSectionValue136, "trailer");
    in.Zeros(32, "trailer");
    in.Expect32(kSectionValue170, "trailer");
    in.Zeros(6, "trailer");
}

}  // namespace detail

// Reads the header from the front, fixes the trailer's place from the end and requires the blocks
// to fill exactly the space between. data must hold size bytes for the duration of the call; the
// result keeps no pointer into them.
inline Result Decode(const std::uint8_t* data, std::uint64_t size) {
    Result result;
    detail::Reader in(data, size);
    Document& doc = result.document;
    auto finish = [&]() -> Result& {
        result.ok = !in.failed;
        result.offset = in.failOffset;
        result.error = in.failMessage;
        return result;
    };
    // Without this test size - 180 could wrap below. The smallest accepted input has 14 + 180 =
    // 194 bytes and no block.
    if (size < kHostHeaderSize + kHostTrailerSize) {
        in.Fail(0, "shorter than header and trailer");
        return finish();
    }
    const std::uint64_t trailerAt = size - kHostTrailerSize;
    std::uint16_t blocks = 0;
    detail::DecodeHeader(in, blocks);
    for (std::uint16_t i = 0; i < blocks && !in.failed; ++i) {
        Block block;
        // Leaves before the block is stored, so doc.blocks contains checked blocks only.
        if (!detail::DecodeBlock(in, trailerAt, block)) break;
        doc.blocks.push_back(std::move(block));
    }
    // Makes sure the trailer reader starts at its place, since it reads on from pos and does not
    // look at trailerAt.
    if (!in.failed && in.pos != trailerAt) in.Fail(in.pos, "bytes between the last block and the trailer");
    if (in.failed) return finish();
    detail::DecodeTrailer(in, doc);
    return finish();
}

// Converts for printing between double quotes on one line. Control characters are escaped, and so
// are the quote and the backslash; a literal backslash followed by n in the text therefore prints
// with two backslashes and differs from a line feed.
inline std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = Vexlor::Platform::CodePointAt(text, i, Vexlor::Platform::LoneSurrogate::Encode);
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == 0x0B) {
            out += "\\v";
            continue;
        }
        if (c == '"') {
            out += "\\\"";
            continue;
        }
        if (c == '\\') {
            out += "\\\\";
            continue;
        }
        // The control characters without a short form: a tab prints as \x09.
        if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", unsigned(c));
            out += b;
            continue;
        }
        Vexlor::Platform::AppendUtf8(out, c);
    }
    return out;
}

// Both automatic markers print as "auto", whichever side they are used on. Other values have at
// least six digits, so 0xFF gives 0000FF, and more when the top byte is set.
inline std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", unsigned(v));
    if (v == kAutoForeground) return "auto";
    if (v == kAutoBackground) return "auto";
    return b;
}

inline std::string ColumnName(std::uint32_t column) {
    std::string s;
    // Letters have no zero digit, hence the - 1 after each division: 25 gives Z, and 26 gives A,
    // then 26 / 26 - 1 = 0 and another A, so AA. n is signed because the loop ends when it falls
    // to -1.
    for (std::int64_t n = column; n >= 0; n = n / 26 - 1) s.insert(s.begin(), char('A' + n % 26));
    return s;
}

// The lines of `dump`: what each record of the document says, in the order
// the document holds it.
inline void RenderLine(std::string& out, const std::string& s) {
    // Callers pass lines without their end. Utf8 escapes line feeds in document text, so one call
    // yields one line.
    out += s;
    out += '\n';
}

inline void RenderFonts(std::string& out, const Block& block) {
    for (std::size_t i = 0; i < block.fonts.size(); ++i) {
        const Font& f = block.fonts[i];
        RenderLine(
            out,
            "  font " + std::to_string(i + 1) + ": \"" + Utf8(f.face) + "\" " +
                std::to_string(-f.height / 20.0).substr(0, std::to_string(-f.height / 20.0).find('.') + 2) +
                "pt weight " + std::to_string(f.weight) + (f.italic ? " italic" : "") +
                (f.underline == 1   ? " underline"
                 : f.underline == 2 ? " double-underline"
                                    : "") +
                (f.strikeOut ? " strike" : "") + " charset " + std::to_string(f.charSet));
    }
}

inline void RenderFormats(std::string& out, const Block& block) {
    for (std::size_t i = 0; i < block.paragraphFormats.size(); ++i) {
        const ParagraphFormat& p = block.paragraphFormats[i];
        const char* align[] = {"left", "right", "centre", "justified"};
        // The shift leaves 0 to 3, matching the four names above. Just the first of the 14 tabs is
        // printed.
        RenderLine(out, "  paragraph format " + std::to_string(i + 1) + ": " + align[p.flags >> kAlignShift] +
                            ((p.flags & kRightToLeft) ? " rtl" : "") + " indent " + std::to_string(p.indent) +
                            " tab " + std::to_string(p.tabs[0]));
    }
    for (std::size_t i = 0; i < block.cellFormats.size(); ++i) {
        const CellFormat& c = block.cellFormats[i];
        std::string s = "  cell format " + std::to_string(i + 1) + ": borders";
        for (int k = 0; k < 4; ++k) {
            s += ' ';
            s += std::to_string(c.borders[k]);
            s += '/';
            s += Hex(c.borderColors[k]);
        }
        const char* valign[] = {"top", "centre", "bottom"};
        // Indexes the three names directly and relies on the limit enforced in
        // DecodeCellFormatRecordsA.
        s += " fill " + Hex(c.background) + " " + valign[c.verticalAlign] + " height " +
             (c.rowHeight == kUnsetRowHeight ? std::string("unset") : std::to_string(c.rowHeight));
        RenderLine(out, s);
    }
}

// A visible cell's paragraph format and the runs inside its text.
inline std::string RenderCellText(const Block& block, const TableCell& cell) {
    std::string s;
    // Finds the cell's paragraph by its start, which is unique because paragraphs follow one
    // another. The closing paragraph is left out of the search.
    for (std::size_t p = 0; p + 1 < block.paragraphs.size(); ++p)
        if (block.paragraphs[p].first == cell.first) {
            s += " paragraph " + std::to_string(block.paragraphs[p].format);
            break;
        }
    for (const Run& run : block.runs) {
        // A run is listed under the cell in which it starts, even if it reaches further.
        if (run.first < cell.first || run.first > cell.last) continue;
        s += " [run font " + std::to_string(run.font) + " " + std::to_string(run.length);
        // Attributes at their ordinary value are left out, so a plain run shows its font and
        // length alone.
        if (run.color != kAutoForeground) s += " colour " + Hex(run.color);
        if (run.background != kAutoBackground) s += " background " + Hex(run.background);
        if (run.fieldId) s += " field " + std::to_string(run.fieldId);
        if (run.position == kSuperscript) s += " superscript";
        if (run.position == kSubscript) s += " subscript";
        s += "]";
    }
    return s;
}

// One cell; `row` counts from 1 across the blocks.
inline std::string RenderCell(const Block& block, const TableCell& cell, std::size_t c, std::size_t row) {
    // Column 1 in row 3 is labelled B3.
    std::string s = "    " + ColumnName(std::uint32_t(c)) + std::to_string(row);
    if (IsCovered(cell)) {
        s += " covered";
    } else {
        s += " \"" + Utf8(CellText(block, cell)) + "\"";
    }
    s += " format " + std::to_string(cell.format) + " x " + std::to_string(cell.x) + " width " +
         std::to_string(cell.width);
    if (cell.merge) s += " merge " + std::to_string(cell.merge);
    if (cell.numeric) s += " numeric";
    // The index counts from 1. It is not checked again here, so the block must have passed
    // CheckCells.
    if (cell.formula) s += " formula \"" + Utf8(block.strings[cell.formula - 1]) + "\"";
    if (cell.numberFormat) s += " number-format \"" + Utf8(block.strings[cell.numberFormat - 1]) + "\"";
    if (!IsCovered(cell)) s += RenderCellText(block, cell);
    return s;
}

// Block b (from 0), whose first row is the document's row firstRow + 1.
inline void RenderBlock(std::string& out, const Block& block, std::size_t b, std::size_t firstRow) {
    // Expects a block that Decode accepted: format names, strings and cells are looked up by index
    // without further tests.
    RenderLine(out, "block " + std::to_string(b + 1) + ": " + std::to_string(block.rows) + " rows x " +
                        std::to_string(block.columns) + " columns, text " +
                        std::to_string(block.text.size()) + " units");
    RenderFonts(out, block);
    RenderFormats(out, block);
    for (const Field& f : block.fields)
        RenderLine(out, "  field " + std::to_string(f.id) + ": type " + std::to_string(f.type) + " \"" +
                            Utf8(f.text) + "\"");
    for (std::size_t i = 0; i < block.strings.size(); ++i)
        RenderLine(out, "  string " + std::to_string(i + 1) + ": \"" + Utf8(block.strings[i]) + "\"");
    for (std::size_t r = 0; r < block.rows; ++r) {
        RenderLine(out, "  row " + std::to_string(firstRow + r + 1) + ":");
        // Row by row, the order in which DecodeTable stored the cells. The printed row continues
        // the count of earlier blocks, while r is local to this one.
        for (std::size_t c = 0; c < block.columns; ++c)
            RenderLine(out, RenderCell(block, block.cells[r * block.columns + c], c, firstRow + r + 1));
    }
}

// Builds the whole view in memory and returns it, leaving the output to the caller.
inline std::string Render(const Document& doc) {
    std::string out;
    RenderLine(out, "page " + std::to_string(doc.width) + " x " + std::to_string(doc.height) +
                        (doc.landscape ? " landscape" : " portrait") + ", margins " +
                        std::to_string(doc.margins[0]) + " " + std::to_string(doc.margins[1]) + " " +
                        std::to_string(doc.margins[2]) + " " + std::to_string(doc.margins[3]));
    std::size_t firstRow = 0;
    for (std::size_t b = 0; b < doc.blocks.size(); ++b) {
        RenderBlock(out, doc.blocks[b], b, firstRow);
        // Carries the row numbers across blocks: after a first block of 10 rows the second starts
        // at row 11.
        firstRow += doc.blocks[b].rows;
    }
    return out;
}

}  // namespace xfdecode
