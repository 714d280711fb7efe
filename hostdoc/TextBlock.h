// Cuts the finished cell grid into text blocks (runs of whole rows of about
// 2000 characters, never more than 65534) and builds what the writer puts
// in each: the block text (every visible cell's text and a line feed, which
// the writer copies from the cells, so the block keeps only its length), the
// character runs with their fonts, one paragraph per cell with its format,
// the string table (default face, formulas, host number formats) and one
// field per hyperlink. Fonts, paragraph formats and strings are kept once
// per block, each value once, in first-use order: what the document's cells
// share is worked out once a document (DocumentLookups), and a block finds
// its entry of it by the document's index.
// Tested by tests/hostdoc/TextBlockTest.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "import/OutputDocument.h"
#include "import/StyleRecords.h"

namespace Vexlor {

// A hash of a record's bytes, eight at a time. Inline, so that a record's
// size known where it is hashed unrolls the loop and its tail.
[[nodiscard]] inline std::uint64_t HashBytes(const void* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ size;
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        mix(word);
    }
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, size - i);
        mix(word);
    }
    return h;
}

[[nodiscard]] inline std::uint64_t HashText(std::u16string_view text) {
    return HashBytes(text.data(), text.size() * sizeof(char16_t));
}

// The 1-based indexes of a list's entries by a hash of each, open-addressed
// (the entries themselves are compared in full). It doubles past half
// full, so a probe always ends; emptied, it keeps its room for the next
// list. Index: the unsigned type of the indexes.
template <class Index>
class HashIndex {
public:
    // The index of the entry with the hash that equal accepts; 0 none.
    template <class Equal>
    [[nodiscard]] Index Find(std::uint64_t hash, Equal equal) const {
        if (slots_.empty()) return 0;
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t spread = Spread(hash);
        for (std::size_t k = spread & mask;; k = (k + 1) & mask) {
            const Slot& slot = slots_[k];
            if (slot.index == 0) return 0;
            if (slot.spread == spread && equal(slot.index)) return slot.index;
        }
    }
    // Starts loading the slot a Find of hash looks at first, for a large
    // index looked up in an order of its own.
    void Prefetch(std::uint64_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[Spread(hash) & (slots_.size() - 1)]);
    }
    void Insert(std::uint64_t hash, Index index);
    void Clear();
    [[nodiscard]] std::size_t size() const { return count_; }
    // The room its slots take.
    [[nodiscard]] std::size_t Bytes() const { return slots_.size() * sizeof(Slot); }

private:
    // A slot keeps the spread bits of its entry's hash, which place it.
    struct Slot {
        std::uint32_t spread = 0;
        Index index = 0;  // 0: empty
    };
    // Hashes of neighbouring records differ in their high bits as well.
    [[nodiscard]] static std::uint32_t Spread(std::uint64_t hash) {
        return std::uint32_t((hash * 0x9E3779B97F4A7C15ull) >> 32);
    }
    std::vector<Slot> slots_;  // none or a power of two
    std::size_t count_ = 0;
};

// A block's lists have 16-bit indexes.
using EntryIndex = HashIndex<std::uint16_t>;

// A list that grows a chunk of kChunkItems at a time: its items stay where
// they are, and growing copies none of them nor touches more memory than
// they and one chunk take (a vector that doubles touches about twice its
// size, bench/ImportBench styles: 200,000 entries of 40 bytes).
template <class T, std::size_t kChunkItems = 4096>
class ChunkedList {
    static_assert((kChunkItems & (kChunkItems - 1)) == 0, "chunks of a power of two");

public:
    [[nodiscard]] T& operator[](std::size_t i) { return chunks_[i / kChunkItems][i % kChunkItems]; }
    [[nodiscard]] const T& operator[](std::size_t i) const {
        return chunks_[i / kChunkItems][i % kChunkItems];
    }
    // The item added, where it stays.
    T& push_back(const T& item) {
        if (size_ % kChunkItems == 0) chunks_.push_back(std::make_unique<T[]>(kChunkItems));
        T& added = (*this)[size_];
        added = item;
        ++size_;
        return added;
    }
    [[nodiscard]] std::size_t size() const { return size_; }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace Vexlor

namespace Vexlor::Import {

// A block text holds at most kMaxBlockText units (OutputDocument.h), so
// that the position one past its end still fits a 16-bit field.
inline constexpr std::size_t kBlockTextTarget = 2000;
// A block numbers the entries of each of its lists (fonts, paragraphs,
// paragraph formats, strings, fields, cell formats) in 16 bits: one more
// than this in a list answers 3 as it is added.
inline constexpr std::size_t kMaxBlockEntries = 0xFFFF;

// The packed records: a field may sit at an unaligned address, so copy it
// (+field) before binding a reference to it, as EXPECT_EQ does.
#pragma pack(push, 1)
// The host's cell record, written by the writer as cell records A (bytes
// 0..17) and B (bytes 18..37).
// Trivial, so that rows of records copy as bytes: CellRecord{} is all zero.
struct CellRecord {
    std::uint16_t firstChar;    // 1-based position in the block text
    std::uint16_t lastChar;     // the cell's closing line feed
    std::uint32_t x;            // twips
    std::uint32_t width;        // twips
    std::uint16_t formatIndex;  // 1-based in the block's cell-format table
    std::uint16_t mergeFlags;
    std::uint16_t reserved0;
    std::uint16_t formulaString;       // 1-based string index, 0 none
    std::uint16_t numberFormatString;  // 1-based string index, 0 none
    std::uint8_t numeric;
    std::uint8_t reserved1[15];
};

#pragma pack(pop)
static_assert(sizeof(CellRecord) == 38);
static_assert(std::is_trivial_v<CellRecord>);

struct PgBlock {
    std::uint16_t format = 0;  // 1-based in the block's paragraph formats
    std::uint16_t first = 0;   // 1-based positions in the block text
    std::uint16_t last = 0;
    std::uint16_t reserved = 0;
};

#pragma pack(push, 1)
// The 94-byte paragraph-format record: the paragraph record, then a fixed tail.
struct BigPar {
    QVParagraph paragraph;
    std::uint8_t tail[32] = {0x01, 0x00, 0x01, 0x00, 0x09, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00,
                             0x2E, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x22, 0x20,
                             0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50};
};
#pragma pack(pop)
static_assert(sizeof(BigPar) == 94);

// Paragraph flags.
inline constexpr std::uint16_t kAlignMask = 0xC000;
inline constexpr std::uint16_t kAlignRight = 0x4000;
inline constexpr std::uint16_t kAlignCenter = 0x8000;
inline constexpr std::uint16_t kAlignJustify = 0xC000;
inline constexpr std::uint16_t kRightToLeft = 0x0100;

struct QVFieldData {
    std::uint16_t id = 0;   // 1-based
    std::uint8_t type = 0;  // 1: text
    std::uint16_t reserved = 0;
    std::uint8_t reserved2 = 0;
    std::uint32_t reservedValue = 0;
    std::vector<std::uint8_t> data;  // fields of other types
    std::u16string text;             // type 1
};

[[nodiscard]] QVFieldData MakeFieldData();

// What the cells of a block add up to, counted as the block is cut.
struct BlockCounts {
    std::uint64_t textUnits = 0;  // every visible cell's text and line feed
    std::uint64_t cells = 0;
    std::uint64_t visible = 0;
    std::uint64_t runs = 0;        // a visible cell without runs of its own has one
    std::uint64_t extraUnits = 0;  // the formulas and link targets of the visible cells
    std::uint64_t codedCells = 0;  // visible cells whose format has a number format
    std::uint64_t codeUnits = 0;   // the units of their codes
    std::uint16_t mergeFlags = 0;  // of all its cells, or-ed

    BlockCounts& operator+=(const BlockCounts& other);
};

// A string of a block's table: its units in the block's string text.
struct BlockString {
    std::uint64_t hash = 0;  // HashText of the units
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// A block's index of each entry of one of its document's lists (by the
// entry's 1-based index), for the block being built: an index set for an
// earlier block reads as none, so a new block starts without emptying it.
class BlockIndexes {
public:
    // 0: none yet in this block.
    [[nodiscard]] std::uint16_t Get(std::size_t entry, std::uint32_t block) const {
        return entry < slots_.size() && slots_[entry].block == block ? slots_[entry].index : 0;
    }
    // Inline: a sheet of many formats sets one a cell (bench/ImportBench styles).
    void Set(std::size_t entry, std::uint32_t block, std::uint16_t index) {
        if (entry >= slots_.size()) [[unlikely]]
            Grow(entry);
        slots_[entry] = Slot{block, index};
    }

private:
    void Grow(std::size_t entry);
    struct Slot {
        std::uint32_t block = 0;  // the block the index is for; 0 none
        std::uint16_t index = 0;
    };
    std::vector<Slot> slots_;
};

// What the cells of one document get from their formats. A sheet may give
// every cell a format of its own, and many formats lead to the same few
// codes, runs and paragraphs: those are kept by value, each once, found by
// a hash of it and compared in full. What a cell without runs of its own
// or a field gets is kept by its format's address and its type, which
// alone decide it, so that a format met again costs one lookup
// (bench/ImportBench styles: 200,000 formats over a million cells). Each
// list holds at most one entry a pair of format and type the visible cells
// have, so it grows with the cells; the formats must stay as they are
// while the document is written.
struct DocumentLookups {
    // The host's string of a number-format code, which only the code decides.
    struct HostFormat {
        std::u16string code;
        std::u16string text;
        std::uint64_t hash = 0;  // HashText of text
    };
    std::vector<HostFormat> hostFormats;
    HashIndex<std::uint32_t> hostFormatIndex;  // by HashText of the code
    // The host format of each number-format entry the formats share, by
    // its address: a format's code is found without reading it.
    struct EntryHostFormat {
        const NumberFormatEntry* entry = nullptr;
        std::uint32_t hostFormat = 0;  // 1-based in hostFormats
    };
    std::vector<EntryHostFormat> hostFormatOfEntry;
    HashIndex<std::uint32_t> entryIndex;  // by the entry's address
    // The paragraph format of a cell without runs of its own, which only
    // its paragraph record with the flags it gets decides.
    struct MadeParagraph {
        QVParagraph paragraph;  // the format's record, its flags as the cell gets them
        BigPar format;
        std::uint64_t hash = 0;  // HashBytes of format
    };
    std::vector<MadeParagraph> paragraphs;
    HashIndex<std::uint32_t> paragraphIndex;  // by HashBytes of paragraph
    std::uint32_t lastParagraph = 0;          // the one ParagraphOf found last, 0 none
    // The first document font of the same value as each, by 1-based index
    // (0 unused), and the document fonts by value.
    std::vector<std::uint16_t> sameFonts;
    HashIndex<std::uint32_t> fontValueIndex;
    // The implied runs of the cells' formats over no text, in the
    // document's fonts, each kept once; the one found last for each
    // document font is tried first.
    std::vector<QVFontBlock> runs;
    HashIndex<std::uint32_t> runIndex;
    std::vector<std::uint32_t> runOfFont;
    // What a cell without runs of its own or a field gets from its format
    // and type: the document's entries, and the block's indexes of them for
    // the block they were last used in.
    struct PlainStyle {
        const CellFormat* format = nullptr;
        std::uint32_t run = 0;         // 1-based in runs
        std::uint32_t hostFormat = 0;  // 1-based in hostFormats, 0 no code
        std::uint32_t paragraph = 0;   // 1-based in paragraphs
        std::uint32_t block = 0;       // the block of the indexes below, 0 none
        std::uint16_t blockFont = 0;
        std::uint16_t blockString = 0;
        std::uint16_t paragraphFormat = 0;
        std::int8_t type = 0;
        // The first record met of the value of the format's cell record
        // (RecordLike), none without a format.
        const CellInfo* record = nullptr;
    };
    static_assert(sizeof(PlainStyle) == 40, "one a format: kept small");
    ChunkedList<PlainStyle> plainStyles;       // its items stay where they are
    HashIndex<std::uint32_t> plainStyleIndex;  // by the format's address and the type
    // The pair each column of the rows met last, and its style: a column's
    // cells mostly repeat the format of the cell above (bench/ImportBench
    // numbers), found without the index.
    struct ColumnStyle {
        const CellFormat* format = nullptr;
        PlainStyle* style = nullptr;  // none yet
        std::int8_t type = 0;
    };
    std::vector<ColumnStyle> styleOfColumn;
    // The block being built, counted from 1: indexes kept for another are stale.
    std::uint32_t block = 1;
    // The formats' cell records, the first met of each value, by HashBytes
    // of it: formats of equal records share one address, so that the cell
    // format table finds their cells' entries alike by the address alone
    // (bench/ImportBench styles: 200,000 formats of 400 records).
    std::vector<const CellInfo*> records;
    HashIndex<std::uint32_t> recordIndex;
    const CellInfo* lastRecord = nullptr;  // the one RecordLike found last

    // The 1-based index of the host string of code (non-empty), converted the first time.
    std::uint32_t HostFormatOf(std::u16string_view code);
    // The same for the code of a shared entry (non-empty), found by its address.
    std::uint32_t HostFormatOf(const NumberFormatEntry& entry);
    // The 1-based index of the paragraph format made of paragraph (its flags set).
    std::uint32_t ParagraphOf(const QVParagraph& paragraph);
    std::uint32_t FindOrAddParagraph(const QVParagraph& paragraph);
    // The 1-based index of run (over no text).
    std::uint32_t RunOf(const QVFontBlock& run);
    // The first record met of the value of record, which stays where it is.
    const CellInfo* RecordLike(const CellInfo& record);
    const CellInfo* FindOrAddRecord(const CellInfo& record);
    // The first document font of the value of font (1-based, within fonts).
    // Inline once every font is known (bench/ImportBench styles: one a cell).
    std::uint16_t FirstFontLike(const std::vector<std::shared_ptr<QVLogFont>>& fonts, std::uint16_t font) {
        if (sameFonts.size() > fonts.size()) [[likely]]
            return sameFonts[font];
        return AddFontsLike(fonts, font);
    }
    // FirstFontLike after adding the fonts that joined the document since.
    std::uint16_t AddFontsLike(const std::vector<std::shared_ptr<QVLogFont>>& fonts, std::uint16_t font);
};

class TextBlock {
public:
    // Adds the sheet's default face as string 1.
    TextBlock(std::vector<std::shared_ptr<Row>> rows, OutputDocument& document);

    std::vector<std::shared_ptr<Row>> rows;
    // The host's record of each cell of the rows, row by row: laid out with
    // the block, so the grid keeps none.
    std::vector<CellRecord> records;
    BlockCounts counts;                   // as the block was cut (none for a block made directly)
    std::size_t textLength = 0;           // the text's length as built
    std::vector<QVFontBlock> fontBlocks;  // starts 1-based in the block text
    OutputDocument* document;             // its font list is the runs' index space
    std::vector<QVLogFont> fonts;
    std::vector<PgBlock> paragraphBlocks;
    std::vector<BigPar> paragraphFormats;
    std::vector<BlockString> strings;
    std::u16string stringText;  // the strings' units, one after the other
    std::vector<QVFieldData> fields;
    std::vector<CellInfo> cellFormats;  // the cell-format table, made as the block is written
    // The record each cell's entry of the cell-format table is keyed by, as
    // the records: a record of its format's value (a plain cell's is the
    // document's first of that value), none without a format. Set as the
    // paragraphs are built.
    std::vector<const CellInfo*> recordKeys;

    [[nodiscard]] std::u16string_view StringText(const BlockString& string) const {
        return std::u16string_view(stringText).substr(string.offset, string.size);
    }

    // Empties the text and the lists once the block is written (the
    // records go; the other lists keep their room for the next rows).
    void Clear();
    // Empties the block for the next rows of its document, as made (the
    // default face string 1) but for the room of its lists and its
    // document's lookups.
    void Restart();

    // Lookups behind the block's deduplication: a hash of the record
    // bytes or of the text to the 1-based indexes of the entries.
    EntryIndex paragraphIndex;
    EntryIndex stringIndex;
    EntryIndex cellFormatIndex;
    // The block's entries of the document's: equal values have equal
    // indexes, so a cell finds what an earlier one added without hashing
    // it (bench/ImportBench styles: 500 fonts, a cell's font mostly not
    // the one before). The block's fonts are the document's, each value
    // once: found by the first document font of its value.
    BlockIndexes fontOfDocumentFont;  // by the first document font of the value
    BlockIndexes stringOfHostFormat;  // by lookups.hostFormats
    BlockIndexes formatOfParagraph;   // by lookups.paragraphs
    // The formula strings added last: a column's formulas mostly read
    // alike (bench/ImportBench formulas: shared formulas down columns).
    std::array<std::uint16_t, 4> recentFormulas{};
    std::size_t nextRecentFormula = 0;
    // What the blocks of one document work out alike, so that each is
    // worked out once however many cells and formats lead to it.
    DocumentLookups lookups;
};

// The 14 default tab stops, every 1134 twips.
[[nodiscard]] const TabStop* DefaultTabStops();
// Flags 0, indent 0, all tab stops unset.
[[nodiscard]] BigPar ParagraphTemplate();

// Covered: not the first column or not the first row of a merged range.
[[nodiscard]] inline bool IsCovered(const Cell& cell) {
    return (cell.mergeFlags & (kMergeRightOfFirst | kMergeBelowFirst)) != 0;
}

// The cell record of the cell's format, none without one: the key of a
// cell not keyed by its document's first record of that value.
[[nodiscard]] const CellInfo* CellRecordKey(const Cell& cell);

// One record per cell of the block, with its merge flags and placement;
// records laid out already stay as they are.
void LayOutCellRecords(TextBlock& block);

// Rows in groups: a row with a cell below the first row of a merged range
// joins the group before it.
[[nodiscard]] std::vector<std::vector<std::shared_ptr<Row>>> GroupMergedRows(const OutputDocument& document);
// The blocks the document's rows are cut into: rows [first, end) and what
// their cells add up to. A block ends before a row group that would take
// it past kMaxBlockText units or kMaxBlockRows rows. Throws 3 when one row
// group alone needs more, or the blocks would be more than kMaxTextBlocks.
struct BlockCut {
    std::size_t first = 0;
    std::size_t end = 0;
    BlockCounts counts;
};
[[nodiscard]] std::vector<BlockCut> CutTextBlocks(const OutputDocument& document);
// The blocks of CutTextBlocks, each with lookups of its own: the document's rows
// move into them (it keeps none, and keeps them all when this fails).
[[nodiscard]] std::vector<std::shared_ptr<TextBlock>> BuildTextBlocks(OutputDocument& document);

// Fills the block text and lists, sets every cell record's text positions,
// string indices and numeric flag (the records laid out first). Throws 3
// when a list would pass kMaxBlockEntries.
void BuildParagraphs(TextBlock& block);
// firstRun: index of the cell's first font block (the right-to-left check
// looks only at the cell's own runs).
void AddParagraphBlock(TextBlock& block, BigPar& format, std::size_t firstRun);
[[nodiscard]] std::uint16_t AddParagraphFormat(TextBlock& block, const BigPar& format);
[[nodiscard]] std::uint16_t AddUniqueString(TextBlock& block, std::u16string_view text);

// The host's number-format string of a format code ("" when it has none).
[[nodiscard]] std::u16string HostNumberFormat(std::u16string_view code);

}  // namespace Vexlor::Import
