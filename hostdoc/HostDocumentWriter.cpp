#include "hostdoc/HostDocumentWriter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "base/EnvironmentSwitch.h"
#include "base/FilterResult.h"
#include "hostdoc/CellFormatTable.h"
#include "import/CellFormat.h"
#include "platform/Pages.h"

namespace Vexlor::Import {

namespace {

constexpr UINT kZeroFilledMoveable = GMEM_MOVEABLE | GMEM_ZEROINIT;  // 0x42
constexpr std::uint64_t kMaxOutputSize = 0xFFFFFFFFull;
constexpr std::uint64_t kSmallOutput = 16u << 20;

std::uint16_t CheckedU16(std::uint64_t value) {
    if (value > 0xFFFF) ThrowResult(ResultFailure);
    return static_cast<std::uint16_t>(value);
}

// The records are written as they lie in memory: the host's format is
// little-endian, as this target is, and the records copied whole are
// trivially copyable, laid out field by field as the host's are.
static_assert(std::endian::native == std::endian::little);
static_assert(std::is_trivially_copyable_v<CellRecord> && std::is_trivially_copyable_v<CellInfo> &&
              std::is_trivially_copyable_v<QVFontBlock> && std::is_trivially_copyable_v<QVLogFont> &&
              std::is_trivially_copyable_v<PgBlock> && std::is_trivially_copyable_v<BigPar>);

// Writes into one record's bytes, taken from a SpanWriter whole: the
// record's size was checked once, so its fields need no check.
class RecordWriter {
public:
    explicit RecordWriter(std::uint8_t* at) : at_(at) {}
    void U8(std::uint8_t v) { *at_++ = v; }
    void U16(std::uint16_t v) { Value(v); }
    void U32(std::uint32_t v) { Value(v); }
    void Text(std::u16string_view text) {
        if (!text.empty()) std::memcpy(at_, text.data(), 2 * text.size());
        at_ += 2 * text.size();
    }
    // Text, most often a few units: up to 16 of them in two overlapping
    // moves of the same width, without a call (bench/ImportBench numbers:
    // its cell texts are a few units each).
    void ShortText(std::u16string_view text) {
        const std::size_t n = 2 * text.size();
        if (n > 32) return Text(text);
        const auto* from = reinterpret_cast<const std::uint8_t*>(text.data());
        if (n >= 16) {
            Move<16>(at_, from);
            Move<16>(at_ + n - 16, from + n - 16);
        } else if (n >= 8) {
            Move<8>(at_, from);
            Move<8>(at_ + n - 8, from + n - 8);
        } else if (n >= 4) {
            Move<4>(at_, from);
            Move<4>(at_ + n - 4, from + n - 4);
        } else if (n == 2) {
            Move<2>(at_, from);
        }
        at_ += n;
    }
    // Zero bytes: the output is zero-filled already.
    void Skip(std::size_t n) { at_ += n; }

private:
    template <std::size_t N>
    static void Move(std::uint8_t* to, const std::uint8_t* from) {
        std::uint8_t bytes[N];
        std::memcpy(bytes, from, N);
        std::memcpy(to, bytes, N);
    }
    template <class Unsigned>
    void Value(Unsigned v) {
        std::memcpy(at_, &v, sizeof v);
        at_ += sizeof v;
    }

    std::uint8_t* at_;
};

// Writes into a locked span of the output; every write is
// checked against the span so a miscount can never run past it.
class SpanWriter {
public:
    SpanWriter(std::uint8_t* base, std::uint64_t length) : base_(base), length_(length) {}

    void U8(std::uint8_t v) { RecordWriter(Take(1)).U8(v); }
    void U16(std::uint16_t v) { RecordWriter(Take(2)).U16(v); }
    void U32(std::uint32_t v) { RecordWriter(Take(4)).U32(v); }
    void Bytes(const void* data, std::uint64_t n) {
        std::uint8_t* at = Take(n);
        if (n != 0) std::memcpy(at, data, n);
    }
    void Text(std::u16string_view text) { RecordWriter(Take(2 * std::uint64_t(text.size()))).Text(text); }
    // Zero bytes: the output is zero-filled already.
    void Skip(std::uint64_t n) { Take(n); }
    // n bytes to be written by a record writer.
    std::uint8_t* Take(std::uint64_t n) {
        if (n > length_ - pos_) ThrowResult(ResultFailure);
        std::uint8_t* at = base_ + pos_;
        pos_ += n;
        return at;
    }
    [[nodiscard]] std::uint64_t Position() const { return pos_; }

private:
    std::uint8_t* base_;
    std::uint64_t length_;
    std::uint64_t pos_ = 0;
};

// Locks the output for one write and unlocks it on every path.
class LockedOutput {
public:
    LockedOutput(HGLOBAL handle, int failure) : handle_(handle) {
        data_ = static_cast<std::uint8_t*>(GlobalLock(handle));
        if (data_ == nullptr) throw failure;
    }
    ~LockedOutput() { GlobalUnlock(handle_); }
    LockedOutput(const LockedOutput&) = delete;
    LockedOutput& operator=(const LockedOutput&) = delete;
    [[nodiscard]] std::uint8_t* Data() const { return data_; }

private:
    HGLOBAL handle_;
    std::uint8_t* data_;
};

// The document header.
constexpr std::uint16_t kDocumentSignature = 1800;  // bytes 08 07

// A block opens with its text's length word: the length in UTF-16 units
// with this flag set.
constexpr std::uint32_t kTextLengthFlag = 0x20000;
// Block flags; the string-table flag is set when the block has strings.
constexpr std::uint16_t kBlockFlags = 0x8C9D;
constexpr std::uint16_t kHasStringTable = 0x0100;
constexpr std::uint16_t kFieldTypeText = 1;

// Record sizes. Most records are split in two parts, A and B, written in
// separate groups at the same index.
constexpr std::uint64_t kFontBlockRecordSizeA = 20;
constexpr std::uint64_t kFontBlockRecordSizeB = 18;
constexpr std::uint64_t kVerticalPositionOffset = 17;  // the last byte of part B
constexpr std::uint64_t kFontRecordSizeA = 50;
constexpr std::uint64_t kFontRecordSizeB = 80;
constexpr std::uint64_t kFontMetricsSize = offsetof(QVLogFont, face);  // height .. pitch and family
constexpr std::uint64_t kFaceNameSize = sizeof(QVLogFont::face);
constexpr std::uint64_t kParagraphBlockRecordSizeA = 6;
constexpr std::uint64_t kParagraphBlockRecordSizeB = 18;
constexpr std::uint64_t kParagraphFormatRecordSizeA = sizeof(QVParagraph);
constexpr std::uint64_t kParagraphFormatRecordSizeB = sizeof(BigPar::tail);
constexpr std::uint64_t kCellFormatRecordSizeA = 28;
constexpr std::uint64_t kCellFormatRecordSizeB = 52;
constexpr std::uint64_t kCellRecordSizeA = offsetof(CellRecord, formulaString);
constexpr std::uint64_t kCellRecordSizeB = sizeof(CellRecord) - kCellRecordSizeA;
constexpr std::uint64_t kFieldHeaderSize = 14;
static_assert(kFontMetricsSize == 18 && kFaceNameSize == 64);
static_assert(kParagraphFormatRecordSizeA + kParagraphFormatRecordSizeB == sizeof(BigPar));
static_assert(kCellFormatRecordSizeA + kCellFormatRecordSizeB == sizeof(CellInfo));
static_assert(kCellRecordSizeA == 18 && kCellRecordSizeB == 20);
constexpr std::uint64_t kFontBlockRecordSize = kFontBlockRecordSizeA + kFontBlockRecordSizeB;
constexpr std::uint64_t kFontRecordSize = kFontRecordSizeA + kFontRecordSizeB;
constexpr std::uint64_t kParagraphBlockRecordSize = kParagraphBlockRecordSizeA + kParagraphBlockRecordSizeB;
constexpr std::uint64_t kParagraphFormatRecordSize =
    kParagraphFormatRecordSizeA + kParagraphFormatRecordSizeB;
constexpr std::uint64_t kCellFormatRecordSize = kCellFormatRecordSizeA + kCellFormatRecordSizeB;
constexpr std::uint64_t kCellRecordSize = kCellRecordSizeA + kCellRecordSizeB;

// The text record: three 1s, then the position one past the text.
constexpr std::uint16_t kTextRecordValue = 1;
constexpr std::uint64_t kTextRecordSize = 24;
// The table header: the table count (one), its rows and the cells of its
// first row; then 8 zero bytes.
constexpr std::uint16_t kTablesInBlock = 1;
constexpr std::uint64_t kTableHeaderSize = 14;
// Between cell records A and B.
constexpr std::uint16_t kCellRecordSeparator = 1;

// The bytes before the block's size field and after its text: the length
// word, the text's terminator and the size field itself.
constexpr std::uint64_t kBlockTextFraming = 4 + 2 + 4;
// The records of fixed size behind the size field: counts (8), 4 zero
// bytes, cell-format and field counts (4), flags (2), the text record, the
// table header and the cell record separator.
constexpr std::uint64_t kFixedBlockRecords = 8 + 4 + 4 + 2 + kTextRecordSize + kTableHeaderSize + 2;
static_assert(kFixedBlockRecords == 58);

// The page trailer: 4 zero bytes and the page record's size, the page
// record, then the section record after its own size.
constexpr std::uint32_t kPageRecordSize = 48;  // trailer bytes 8..55
// The host's own page frame, four times 2 cm; the sheet's margins go into
// the section record.
constexpr std::uint16_t kPageFrame = 1134;
constexpr std::uint32_t kPageColor = kAutoForeground;  // the automatic colour marker
constexpr std::uint16_t kSectionStart = 1;             // before the section record's size
constexpr std::uint32_t kSectionRecordSize = 122;      // trailer bytes 58..179
static_assert(kHostTrailerSize == 8 + kPageRecordSize + 2 + kSectionRecordSize);
// Section values fixed by the host engine, named by their trailer offset.
constexpr std::uint32_t kSectionValue62 = 50;
constexpr std::uint16_t kSectionValue66 = 0x4000;
constexpr std::uint16_t kSectionValue108 = 1;
constexpr std::uint16_t kSectionValue136 = 44;
constexpr std::uint32_t kSectionValue170 = 7;
// Four distances of 1 cm and one of half a centimetre, in twips.
constexpr std::uint16_t kSectionDistance = 567;
constexpr std::uint32_t kSectionHalfDistance = 283;
// The page-setup word: the orientation in the two high bits over the
// host's fixed setup bits.
constexpr std::uint32_t kPortraitPage = 0x80000000u;
constexpr std::uint32_t kLandscapePage = 0x40000000u;
constexpr std::uint32_t kPageSetupBits = 0x003F0A20u;

std::uint64_t FieldDataLength(const QVFieldData& field) {
    return field.type == kFieldTypeText ? 2 * std::uint64_t(field.text.size()) + 2 : field.data.size();
}

void WriteHeader(SpanWriter& out, std::uint16_t blocks) {
    out.U16(kDocumentSignature);
    out.U16(blocks);
    out.U32(kHostHeaderSize);
    out.Skip(6);
}

// The most one block can take: every font, paragraph and cell format
// distinct (number-format strings are guessed at twice their code).
std::uint64_t BlockSizeBound(const BlockCounts& n, const OutputDocument& document) {
    const std::uint64_t extra = 16 * n.visible + 2 * n.extraUnits + 2 * n.codedCells + 4 * n.codeUnits;
    const std::uint64_t fonts = std::min<std::uint64_t>(n.runs, document.fonts.size() + n.visible);
    // 200: the fixed records with room to spare.
    return 2 * n.textUnits + 200 + kFontBlockRecordSize * n.runs + kFontRecordSize * fonts +
           (kParagraphBlockRecordSize + kParagraphFormatRecordSize) * (n.visible + 1) +
           (kCellRecordSize + kCellFormatRecordSize) * n.cells + extra;
}

// The counts a block announces and the sizes they give.
struct BlockLayout {
    std::uint64_t textUnits = 0;
    std::uint16_t fontBlocks = 0, fonts = 0, paragraphBlocks = 0, paragraphFormats = 0;
    std::uint16_t strings = 0, fields = 0, cellFormats = 0, rows = 0, firstRowCells = 0;
    std::uint64_t cellRecordsA = 0, cellRecordsB = 0;
    std::uint64_t recordBytes = 0;  // from the end of the size field to the end of the block
    std::uint64_t blockBytes = 0;
};

// Throws 9 when a count overflows its 16-bit field or the block its 32-bit
// size.
BlockLayout MeasureBlock(const TextBlock& block, const std::vector<CellInfo>& table,
                         std::uint64_t cellRecordsA, std::uint64_t cellRecordsB) {
    BlockLayout layout;
    layout.textUnits = block.textLength;
    if (layout.textUnits > kMaxBlockText) ThrowResult(ResultFailure);
    layout.fontBlocks = CheckedU16(block.fontBlocks.size());
    layout.fonts = CheckedU16(block.fonts.size());
    layout.paragraphBlocks = CheckedU16(block.paragraphBlocks.size());
    layout.paragraphFormats = CheckedU16(block.paragraphFormats.size());
    layout.strings = CheckedU16(block.strings.size());
    layout.fields = CheckedU16(block.fields.size());
    layout.cellFormats = CheckedU16(table.size());
    layout.rows = CheckedU16(block.rows.size());
    layout.firstRowCells = CheckedU16(block.rows.empty() ? 0 : block.rows.front()->cells.size());
    layout.cellRecordsA = cellRecordsA;
    layout.cellRecordsB = cellRecordsB;

    std::uint64_t fieldBytes = 0;
    for (const auto& field : block.fields) fieldBytes += kFieldHeaderSize + FieldDataLength(field);
    std::uint64_t stringTableBytes = 0;
    if (layout.strings != 0) {
        stringTableBytes = 2;
        for (const auto& s : block.strings) stringTableBytes += 2 * std::uint64_t(s.size) + 2;
    }
    layout.recordBytes = kFixedBlockRecords + kFontBlockRecordSize * layout.fontBlocks +
                         kFontRecordSize * layout.fonts + kParagraphBlockRecordSize * layout.paragraphBlocks +
                         kParagraphFormatRecordSize * layout.paragraphFormats +
                         kCellFormatRecordSize * layout.cellFormats + cellRecordsA + cellRecordsB +
                         fieldBytes + stringTableBytes;
    layout.blockBytes = 2 * layout.textUnits + kBlockTextFraming + layout.recordBytes;
    if (layout.recordBytes > kMaxOutputSize) ThrowResult(ResultFailure);
    return layout;
}

// The length word, the text (every visible cell's text and a line feed,
// row by row) and its terminator.
void WriteBlockText(SpanWriter& span, const TextBlock& block) {
    span.U32(static_cast<std::uint32_t>(block.textLength) | kTextLengthFlag);
    std::uint64_t left = block.textLength;
    RecordWriter out(span.Take(2 * left));
    for (const auto& row : block.rows)
        for (const Cell& cell : row->cells) {
            if (IsCovered(cell)) continue;
            // The cells make the length: a grid changed since would not fit.
            if (cell.text.size() + 1 > left) ThrowResult(ResultFailure);
            left -= cell.text.size() + 1;
            out.ShortText(cell.text.view());
            out.U16(u'\n');
        }
    if (left != 0) ThrowResult(ResultFailure);
    span.Skip(2);
}

// The block's size, its record counts and its flags.
void WriteBlockCounts(SpanWriter& out, const BlockLayout& layout) {
    out.U32(static_cast<std::uint32_t>(layout.recordBytes));
    out.U16(layout.fontBlocks);
    out.U16(layout.fonts);
    out.U16(layout.paragraphBlocks);
    out.U16(layout.paragraphFormats);
    out.Skip(4);
    out.U16(layout.cellFormats);
    out.U16(layout.fields);
    out.U16(layout.strings != 0 ? kBlockFlags | kHasStringTable : kBlockFlags);
}

// Items that lie in memory as their records do go in as they are, the
// first recordSize bytes of each.
template <typename T>
void CopyRecords(std::uint8_t* at, const std::vector<T>& items, std::size_t recordSize) {
    for (const T& item : items) {
        std::memcpy(at, &item, recordSize);
        at += recordSize;
    }
}

// A run's fields up to its background lie in memory as record A has them.
static_assert(offsetof(QVFontBlock, start) == 2 && offsetof(QVFontBlock, length) == 4 &&
              offsetof(QVFontBlock, reserved0) == 6 && offsetof(QVFontBlock, textColor) == 8 &&
              offsetof(QVFontBlock, fieldId) == 12 && offsetof(QVFontBlock, fieldFlags) == 14 &&
              offsetof(QVFontBlock, inField) == 15 && offsetof(QVFontBlock, background) == 16 &&
              sizeof(QVFontBlock::background) == 4);

void WriteFontBlockRecordsA(SpanWriter& span, const std::vector<QVFontBlock>& runs) {
    CopyRecords(span.Take(kFontBlockRecordSizeA * runs.size()), runs, kFontBlockRecordSizeA);
}

// The font's metrics; its colour and vertical position go with the runs.
void WriteFontRecordsA(SpanWriter& out, const std::vector<QVLogFont>& fonts) {
    for (const auto& font : fonts) {
        out.Bytes(&font, kFontMetricsSize);
        out.Skip(kFontRecordSizeA - kFontMetricsSize);
    }
}

// A paragraph's format and positions lie in memory as record A has them.
static_assert(offsetof(PgBlock, first) == 2 && offsetof(PgBlock, last) == 4);

void WriteParagraphBlockRecordsA(SpanWriter& span, const std::vector<PgBlock>& paragraphs) {
    CopyRecords(span.Take(kParagraphBlockRecordSizeA * paragraphs.size()), paragraphs,
                kParagraphBlockRecordSizeA);
}

void WriteParagraphFormatRecordsA(SpanWriter& out, const std::vector<BigPar>& formats) {
    for (const BigPar& format : formats) out.Bytes(&format.paragraph, kParagraphFormatRecordSizeA);
}

// In field-id order: a header, then the data (a text field's text ends in a
// 0 unit).
void WriteFieldRecords(SpanWriter& out, const std::vector<QVFieldData>& fields) {
    for (const QVFieldData& field : fields) {
        out.U16(field.id);
        out.U8(field.type);
        out.Skip(3);
        out.U32(field.reservedValue);
        out.U32(static_cast<std::uint32_t>(FieldDataLength(field)));
        if (field.type == kFieldTypeText) {
            out.Text(field.text);
            out.Skip(2);
        } else {
            out.Bytes(field.data.data(), field.data.size());
        }
    }
}

// The face name, 0-padded, after 16 zero bytes.
void WriteFontRecordsB(SpanWriter& out, const std::vector<QVLogFont>& fonts) {
    for (const auto& font : fonts) {
        out.Skip(kFontRecordSizeB - kFaceNameSize);
        out.Bytes(font.face, kFaceNameSize);
    }
}

void WriteParagraphFormatRecordsB(SpanWriter& out, const std::vector<BigPar>& formats) {
    for (const BigPar& format : formats) out.Bytes(format.tail, kParagraphFormatRecordSizeB);
}

// The two reserved fields and the run's vertical position; a run whose
// fields are all zero, as most are, leaves its record as the output is.
void WriteFontBlockRecordsB(SpanWriter& span, const std::vector<QVFontBlock>& runs) {
    std::uint8_t* at = span.Take(kFontBlockRecordSizeB * runs.size());
    for (const QVFontBlock& run : runs) {
        if ((run.reserved1 | run.reserved2 | run.verticalPosition) != 0) [[unlikely]] {
            RecordWriter out(at);
            out.U16(run.reserved1);
            out.Skip(2);
            out.U16(run.reserved2);
            out.Skip(kVerticalPositionOffset - 6);
            out.U8(run.verticalPosition);
        }
        at += kFontBlockRecordSizeB;
    }
}

// The reserved field, left as the output is when it is zero.
void WriteParagraphBlockRecordsB(SpanWriter& span, const std::vector<PgBlock>& paragraphs) {
    std::uint8_t* at = span.Take(kParagraphBlockRecordSizeB * paragraphs.size());
    for (const PgBlock& paragraph : paragraphs) {
        if (paragraph.reserved != 0) [[unlikely]]
            RecordWriter(at).U16(paragraph.reserved);
        at += kParagraphBlockRecordSizeB;
    }
}

void WriteTextRecord(SpanWriter& out, std::uint64_t textUnits) {
    out.U16(kTextRecordValue);
    out.U16(kTextRecordValue);
    out.U16(kTextRecordValue);
    out.U16(static_cast<std::uint16_t>(textUnits + 1));
    out.Skip(kTextRecordSize - 8);
}

// Only when the block has strings: their count, then each with a 0 unit.
void WriteStringTable(SpanWriter& out, const TextBlock& block) {
    if (block.strings.empty()) return;
    out.U16(static_cast<std::uint16_t>(block.strings.size()));
    for (const auto& s : block.strings) {
        out.Text(block.StringText(s));
        out.Skip(2);
    }
}

// The table header, cell records A of every cell row by row, the
// separator, and cell records B in the same order.
void WriteTable(SpanWriter& out, const TextBlock& block, const BlockLayout& layout) {
    out.U16(kTablesInBlock);
    out.U16(layout.rows);
    out.U16(layout.firstRowCells);
    out.Skip(kTableHeaderSize - 6);
    WriteCellRecordsA(out.Take(layout.cellRecordsA), block);
    out.U16(kCellRecordSeparator);
    WriteCellRecordsB(out.Take(layout.cellRecordsB), block);
}

// The page size (W and H exchanged for a landscape sheet) goes into both
// records, the sheet's margins into the section record.
void WriteTrailer(SpanWriter& out, const OutputDocument& document) {
    const bool landscape = document.orientation == 1;
    const std::uint32_t w = landscape ? document.pageHeight : document.pageWidth;
    const std::uint32_t h = landscape ? document.pageWidth : document.pageHeight;
    out.Skip(4);
    out.U32(kPageRecordSize);
    // The page record.
    out.U32(kPageRecordSize);
    out.U32(w);
    out.U32(h);
    for (int i = 0; i < 4; ++i) out.U16(kPageFrame);
    out.U32(kPageColor);
    out.Skip(24);
    // The section record.
    out.U16(kSectionStart);
    out.U32(kSectionRecordSize);
    out.U32(kSectionValue62);
    out.U16(kSectionValue66);
    out.Skip(4);
    for (int i = 0; i < 4; ++i) out.U16(kSectionDistance);
    out.U32(w);
    out.U32(h);
    for (std::uint16_t margin : document.margins) out.U16(margin);
    out.U32((landscape ? kLandscapePage : kPortraitPage) | kPageSetupBits);
    out.Skip(8);
    out.U16(kSectionValue108);
    out.Skip(6);
    out.U32(kSectionHalfDistance);
    out.Skip(16);
    out.U16(kSectionValue136);
    out.Skip(32);
    out.U32(kSectionValue170);
    out.Skip(6);
}

// The rows a written block no longer needs go back to the heap, where
// nothing the writer still allocates reuses them: only handing the heap's
// free pages back to the system lets the grid shrink while the output
// grows (bench/ImportBench: a million cells hold about 35 MB of rows). The
// pages go back before the output grows and then each time a share of the
// grid has been freed, so a document pays a fixed number of trims
// whatever its size; a small grid pays none. XF_HEAP_TRIM=0 in the
// environment (read once) keeps every freed page in the heap.
constexpr std::uint64_t kMinTrimBytes = std::uint64_t(1) << 20;
constexpr std::uint64_t kTrimsPerGrid = 16;

constinit EnvironmentSwitch trimSetting("XF_HEAP_TRIM");
constinit std::atomic<std::size_t> trimCount{0};

bool TrimsHeap() { return trimSetting.On(); }

// What a block's rows held: their cells and each row's own allocations
// (the row with its count, the cells' list).
std::uint64_t RowBytes(const BlockCut& cut) {
    constexpr std::uint64_t kRowOverhead = sizeof(Row) + 32;
    return sizeof(Cell) * cut.counts.cells + kRowOverhead * (cut.end - cut.first);
}

// Hands the heap's free pages back to the system once freed rows add up
// to the step (0: never).
class HeapTrimmer {
public:
    explicit HeapTrimmer(const std::vector<BlockCut>& cuts) {
        if (!TrimsHeap()) return;
        std::uint64_t grid = 0;
        for (const BlockCut& cut : cuts) grid += RowBytes(cut);
        if (grid < kMinTrimBytes) return;
        step_ = std::max(kMinTrimBytes, grid / kTrimsPerGrid);
        Trim();  // what reading the sheet freed, before the output grows
    }
    void Freed(std::uint64_t bytes) {
        if (step_ == 0) return;
        freed_ += bytes;
        if (freed_ < step_) return;
        freed_ = 0;
        Trim();
    }

private:
    static void Trim() {
        (void)malloc_trim(0);
        trimCount.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t step_ = 0;
    std::uint64_t freed_ = 0;
};

}  // namespace

namespace TestHooks {

bool SetHeapTrim(bool on) { return trimSetting.Set(on); }

std::size_t HeapTrims() { return trimCount.load(std::memory_order_relaxed); }

}  // namespace TestHooks

HostBuffer::~HostBuffer() {
    if (handle_ != nullptr) GlobalFree(handle_);
}

void HostBuffer::Resize(std::uint64_t size) {
    if (size > kMaxOutputSize) ThrowResult(ResultFailure);
    HGLOBAL grown = handle_ == nullptr ? GlobalAlloc(kZeroFilledMoveable, SIZE_T(size))
                                       : GlobalReAlloc(handle_, SIZE_T(size), kZeroFilledMoveable);
    if (grown == nullptr) ThrowResult(ResultOutOfMemory);  // the old block stays ours
    handle_ = grown;
    size_ = size;
}

HGLOBAL HostBuffer::Release() {
    HGLOBAL handle = handle_;
    handle_ = nullptr;
    size_ = 0;
    prepared_ = 0;
    return handle;
}

void HostBuffer::PrepareThrough(std::uint8_t* data, std::uint64_t end) {
    // bench/ImportBench --process: the output is most of what is written.
    constexpr std::uint64_t kStretch = std::uint64_t(512) << 10;  // stays in the cache until written
    if (end <= prepared_ || prepared_ >= size_) return;
    const std::uint64_t through = std::min(size_, std::max(end, prepared_ + kStretch));
    Platform::PreparePages(data + prepared_, std::size_t(through - prepared_));
    prepared_ = through;
}

std::uint32_t CellRecordA(const CellRecord& record, std::uint8_t* destination) {
    if (destination != nullptr) std::memcpy(destination, &record, kCellRecordSizeA);
    return kCellRecordSizeA;
}

std::uint32_t CellRecordB(const CellRecord& record, std::uint8_t* destination) {
    if (destination != nullptr)
        std::memcpy(destination, reinterpret_cast<const std::uint8_t*>(&record) + kCellRecordSizeA,
                    kCellRecordSizeB);
    return kCellRecordSizeB;
}

std::uint64_t WriteCellRecordsA(std::uint8_t* destination, const TextBlock& block) {
    if (destination == nullptr) return kCellRecordSizeA * block.records.size();
    std::uint64_t n = 0;
    for (const CellRecord& record : block.records) n += CellRecordA(record, destination + n);
    return n;
}

std::uint64_t WriteCellRecordsB(std::uint8_t* destination, const TextBlock& block) {
    if (destination == nullptr) return kCellRecordSizeB * block.records.size();
    std::uint64_t n = 0;
    for (const CellRecord& record : block.records) n += CellRecordB(record, destination + n);
    return n;
}

std::uint64_t CellFormatRecordsA(std::uint8_t* destination, const std::vector<CellInfo>& table) {
    if (destination != nullptr)
        for (std::size_t i = 0; i < table.size(); ++i)
            std::memcpy(destination + kCellFormatRecordSizeA * i, &table[i], kCellFormatRecordSizeA);
    return kCellFormatRecordSizeA * table.size();
}

std::uint64_t CellFormatRecordsB(std::uint8_t* destination, const std::vector<CellInfo>& table) {
    if (destination != nullptr)
        for (std::size_t i = 0; i < table.size(); ++i)
            std::memcpy(destination + kCellFormatRecordSizeB * i,
                        reinterpret_cast<const std::uint8_t*>(&table[i]) + kCellFormatRecordSizeA,
                        kCellFormatRecordSizeB);
    return kCellFormatRecordSizeB * table.size();
}

void WriteTextBlock(TextBlock& block, HostBuffer& output, std::uint64_t& size) {
    std::vector<CellInfo>& table = block.cellFormats;
    // The paragraphs first: building them keys the cells' formats by record.
    BuildParagraphs(block);
    BuildCellFormatTable(block, table);
    const std::uint64_t cellRecordsA = WriteCellRecordsA(nullptr, block);
    const std::uint64_t cellRecordsB = WriteCellRecordsB(nullptr, block);
    const BlockLayout layout = MeasureBlock(block, table, cellRecordsA, cellRecordsB);
    if (size + layout.blockBytes > kMaxOutputSize) ThrowResult(ResultFailure);

    // Past size the output is zero-filled and unwritten: within the reserved
    // length the block goes straight in.
    if (size + layout.blockBytes > output.Size()) output.Resize(size + layout.blockBytes);
    {
        LockedOutput locked(output.Handle(), ResultFailure);
        output.PrepareThrough(locked.Data(), size + layout.blockBytes);
        SpanWriter out(locked.Data() + size, layout.blockBytes);
        WriteBlockText(out, block);
        WriteBlockCounts(out, layout);
        WriteFontBlockRecordsA(out, block.fontBlocks);
        WriteFontRecordsA(out, block.fonts);
        WriteParagraphBlockRecordsA(out, block.paragraphBlocks);
        WriteParagraphFormatRecordsA(out, block.paragraphFormats);
        CellFormatRecordsA(out.Take(kCellFormatRecordSizeA * layout.cellFormats), table);
        WriteFieldRecords(out, block.fields);
        WriteFontRecordsB(out, block.fonts);
        WriteParagraphFormatRecordsB(out, block.paragraphFormats);
        WriteFontBlockRecordsB(out, block.fontBlocks);
        WriteParagraphBlockRecordsB(out, block.paragraphBlocks);
        WriteTextRecord(out, layout.textUnits);
        WriteStringTable(out, block);
        CellFormatRecordsB(out.Take(kCellFormatRecordSizeB * layout.cellFormats), table);
        WriteTable(out, block, layout);
        if (out.Position() != layout.blockBytes) ThrowResult(ResultFailure);
    }
    size += layout.blockBytes;
    block.Clear();
}

HGLOBAL WriteHostDocument(OutputDocument& document) {
    // The rows go on every path: each block's as soon as it is written, so
    // the grid shrinks while the output grows; the rest when writing fails.
    struct RowsGo {
        OutputDocument& document;
        ~RowsGo() {
            document.rows.clear();
            document.rows.shrink_to_fit();
        }
    } rowsGo{document};
    const std::vector<BlockCut> cuts = CutTextBlocks(document);
    const std::uint16_t count = CheckedU16(cuts.size());
    HostBuffer output;
    // Reserving the most the document can take up front lets every block
    // grow the output in place. The reservation is zero-filled by the
    // system as its pages are first written, so what is never written costs
    // no memory; a large one that cannot be had falls back to growing.
    std::uint64_t bound = kHostHeaderSize + kHostTrailerSize;
    for (const BlockCut& cut : cuts) bound += BlockSizeBound(cut.counts, document);
    bound = std::min(bound, kMaxOutputSize);
    if (bound <= kSmallOutput) {
        output.Resize(bound);
    } else {
        try {
            output.Resize(bound);
        } catch (int) {}
    }
    if (output.Size() < kHostHeaderSize) output.Resize(kHostHeaderSize);
    {
        LockedOutput locked(output.Handle(), ResultOutOfMemory);
        SpanWriter out(locked.Data(), kHostHeaderSize);
        WriteHeader(out, count);
    }
    std::uint64_t size = kHostHeaderSize;
    HeapTrimmer trimmer(cuts);
    // One block written again and again: its lists keep their room.
    TextBlock block({}, document);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (i != 0) block.Restart();
        block.rows.assign(std::make_move_iterator(document.rows.begin() + std::ptrdiff_t(cuts[i].first)),
                          std::make_move_iterator(document.rows.begin() + std::ptrdiff_t(cuts[i].end)));
        block.counts = cuts[i].counts;
        WriteTextBlock(block, output, size);
        block.rows.clear();  // the block's rows go once it is written
        trimmer.Freed(RowBytes(cuts[i]));
    }
    output.Resize(size + kHostTrailerSize);
    {
        LockedOutput locked(output.Handle(), ResultOutOfMemory);
        SpanWriter out(locked.Data() + size, kHostTrailerSize);
        WriteTrailer(out, document);
    }
    return output.Release();
}

}  // namespace Vexlor::Import
