#include "hostdoc/TextBlock.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/FilterResult.h"
#include "import/CellFormat.h"
#include "numfmt/NumberFormatConversion.h"

namespace Vexlor {

std::uint64_t HashText(std::u16string_view text) {
    std::uint64_t h = 0;
    for (char16_t c : text) h = h * 31 + c;
    return h;
}

std::uint64_t HashBytes(const void* data, std::size_t size) {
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

template <class Index>
void HashIndex<Index>::Insert(std::uint64_t hash, Index index) {
    if (2 * (count_ + 1) > slots_.size()) {
        std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old)
            if (slot.index != 0) {
                std::size_t k = SlotOf(slot.hash, mask);
                while (slots_[k].index != 0) k = (k + 1) & mask;
                slots_[k] = slot;
            }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t k = SlotOf(hash, mask);
    while (slots_[k].index != 0) k = (k + 1) & mask;
    slots_[k] = Slot{hash, index};
    ++count_;
}

// The room grew with the entries, so emptying costs what filling did.
template <class Index>
void HashIndex<Index>::Clear() {
    if (count_ != 0) std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
}

template class HashIndex<std::uint16_t>;
template class HashIndex<std::uint32_t>;

}  // namespace Vexlor

namespace Vexlor::Import {

namespace {

// Next 1-based index of a list whose index has 16 bits.
std::uint16_t NextIndex(std::size_t size) {
    if (size >= kMaxBlockEntries) ThrowResult(ResultOutOfMemory);
    return static_cast<std::uint16_t>(size + 1);
}

constexpr std::array<TabStop, 14> kDefaultTabStops = [] {
    std::array<TabStop, 14> stops{};
    for (std::size_t k = 0; k < stops.size(); ++k)
        stops[k] = TabStop{1, static_cast<std::uint16_t>(1134 * (k + 1))};
    return stops;
}();

std::uint16_t AlignmentBits(const Cell& cell) {
    HorizontalAlignment alignment = HorizontalAlignment::General;
    if (cell.format != nullptr && (cell.format->applyFlags & kApplyAlignment))
        alignment = cell.format->horizontal;
    switch (alignment) {
        case HorizontalAlignment::Center:
        case HorizontalAlignment::CenterContinuous: return kAlignCenter;
        case HorizontalAlignment::Distributed:
        case HorizontalAlignment::Justify: return kAlignJustify;
        case HorizontalAlignment::Right: return kAlignRight;
        case HorizontalAlignment::Fill:
        case HorizontalAlignment::Left: return 0;
        case HorizontalAlignment::General:
            if (cell.type == CellTypeBoolean) return kAlignCenter;
            if (cell.type == CellTypeDate || cell.type == CellTypeNumber) return kAlignRight;
            return 0;
    }
    return 0;
}

void FillTabStops(QVParagraph& paragraph) {
    TabStop tabs[14];
    std::memcpy(tabs, paragraph.tabs, sizeof tabs);
    if (tabs[0].position == 32767) {
        std::copy(kDefaultTabStops.begin(), kDefaultTabStops.end(), tabs);
    } else {
        std::size_t n = 0;
        while (n < 14 && tabs[n].position != 32767) ++n;
        if (n == 14) return;
        const std::uint16_t p = tabs[n - 1].position;
        std::size_t m = 0;
        while (m < 14 && kDefaultTabStops[m].position <= p) ++m;
        if (m == 14) return;
        if (n < m) {
            for (std::size_t k = 0; m + k < 14; ++k) tabs[n + k] = kDefaultTabStops[m + k];
        } else {
            for (std::size_t k = n; k < 14; ++k) tabs[k] = kDefaultTabStops[k];
        }
    }
    std::memcpy(paragraph.tabs, tabs, sizeof tabs);
}

}  // namespace

QVFieldData MakeFieldData() { return QVFieldData{}; }

BlockCounts& BlockCounts::operator+=(const BlockCounts& other) {
    textUnits += other.textUnits;
    cells += other.cells;
    visible += other.visible;
    runs += other.runs;
    extraUnits += other.extraUnits;
    codedCells += other.codedCells;
    codeUnits += other.codeUnits;
    mergeFlags |= other.mergeFlags;
    return *this;
}

const DocumentLookups::HostFormat& DocumentLookups::HostFormatOf(std::u16string_view code) {
    const std::uint64_t codeHash = HashText(code);
    if (const std::uint32_t found =
            hostFormatIndex.Find(codeHash, [&](std::uint32_t i) { return hostFormats[i - 1].code == code; }))
        return hostFormats[found - 1];
    HostFormat host;
    host.code = code;
    host.text = HostNumberFormat(code);
    host.hash = HashText(host.text);
    hostFormats.push_back(std::move(host));
    hostFormatIndex.Insert(codeHash, static_cast<std::uint32_t>(hostFormats.size()));
    return hostFormats.back();
}

const DocumentLookups::MadeParagraph& DocumentLookups::ParagraphOf(const QVParagraph& paragraph) {
    const std::uint64_t key = HashBytes(&paragraph, sizeof paragraph);
    if (const std::uint32_t found = paragraphIndex.Find(
            key, [&](std::uint32_t i) { return SameBytes(paragraphs[i - 1].paragraph, paragraph); }))
        return paragraphs[found - 1];
    MadeParagraph made;
    made.paragraph = paragraph;
    made.format = ParagraphTemplate();
    made.format.paragraph = paragraph;
    FillTabStops(made.format.paragraph);
    made.hash = HashBytes(&made.format, sizeof made.format);
    paragraphs.push_back(made);
    paragraphIndex.Insert(key, static_cast<std::uint32_t>(paragraphs.size()));
    return paragraphs.back();
}

TextBlock::TextBlock(std::vector<std::shared_ptr<Row>> blockRows, OutputDocument& doc)
    : rows(std::move(blockRows)), document(&doc) {
    (void)AddUniqueString(*this, GetSheetDefaults().defaultFace);
}

void TextBlock::Clear() {
    textLength = 0;
    // A block's records grow with its cells, covered ones too: they go.
    records.clear();
    records.shrink_to_fit();
    fontBlocks.clear();
    fonts.clear();
    paragraphBlocks.clear();
    paragraphFormats.clear();
    strings.clear();
    stringText.clear();
    fields.clear();
    cellFormats.clear();
    fontIndex.Clear();
    paragraphIndex.Clear();
    stringIndex.Clear();
    cellFormatIndex.Clear();
    blockFontOfDocumentFont.clear();
    recentFormulas = {};
    nextRecentFormula = 0;
    plainCellStyles.clear();
    plainCellStyleCount = 0;
}

const TabStop* DefaultTabStops() { return kDefaultTabStops.data(); }

BigPar ParagraphTemplate() { return BigPar{}; }

void LayOutCellRecords(TextBlock& block) {
    std::size_t cells = 0;
    for (const auto& row : block.rows) cells += row->cells.size();
    if (block.records.size() == cells) return;
    block.records.clear();
    block.records.reserve(cells);
    std::vector<CellPlacement> placements;
    // The records of the row placed last, as every row like it starts.
    std::vector<CellRecord> prepared;
    const Row* placed = nullptr;
    // Where a row's cells sit follows from the column widths and their merge
    // flags: a row with the flags of the row before sits as that one does.
    // Without merged cells (as counted when the block was cut) the lengths
    // alone tell (bench/ImportBench numbers: its rows are placed alike).
    const bool merges = block.counts.cells != cells || block.counts.mergeFlags != 0;
    auto samePlacement = [merges](const Row& a, const Row& b) {
        return a.cells.size() == b.cells.size() &&
               (!merges ||
                std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(),
                           [](const Cell& x, const Cell& y) { return x.mergeFlags == y.mergeFlags; }));
    };
    for (const auto& row : block.rows) {
        if (placed == nullptr || !samePlacement(*placed, *row)) {
            placements.resize(row->cells.size());
            PlaceRow(*block.document, *row, placements.data());
            prepared.assign(row->cells.size(), CellRecord{});
            for (std::size_t c = 0; c < row->cells.size(); ++c) {
                prepared[c].x = placements[c].x;
                prepared[c].width = placements[c].width;
                prepared[c].mergeFlags = row->cells[c].mergeFlags;
            }
            placed = row.get();
        }
        block.records.insert(block.records.end(), prepared.begin(), prepared.end());
    }
}

std::vector<std::vector<std::shared_ptr<Row>>> GroupMergedRows(const OutputDocument& document) {
    std::vector<std::vector<std::shared_ptr<Row>>> groups;
    for (const auto& row : document.rows) {
        const bool continues = std::any_of(row->cells.begin(), row->cells.end(), [](const Cell& c) {
            return (c.mergeFlags & kMergeBelowFirst) != 0;
        });
        if (groups.empty() || !continues) groups.emplace_back();
        groups.back().push_back(row);
    }
    return groups;
}

namespace {

// Counts one row's cells, as its block is cut. A column's cells mostly
// share one format: the code of the format seen last is at hand
// (bench/ImportBench numbers).
struct RowCounter {
    const OutputDocument& document;
    const CellFormat* format = nullptr;  // none: no number format either
    std::size_t codeUnits = 0;           // of format's code
    bool coded = false;                  // format has a number format

    void Count(BlockCounts& counts, const Row& row) {
        counts.cells += row.cells.size();
        std::uint64_t visible = 0, textUnits = 0, runs = 0, codedCells = 0, units = 0;
        std::uint16_t merged = 0;
        for (const Cell& cell : row.cells) {
            merged |= cell.mergeFlags;
            if (IsCovered(cell)) continue;
            ++visible;
            textUnits += 1 + cell.text.size();
            runs += cell.runs == 0 ? 1 : CellRuns(document, cell).size();
            // Most cells have no extras: no call to find them (bench/ImportBench numbers).
            if (cell.extra != 0)
                if (const CellExtra* more = FindCellExtra(document, cell))
                    counts.extraUnits += more->hyperlinkTarget.size() + more->formula.size();
            if (cell.format != format) {
                format = cell.format;
                coded = format != nullptr && format->numberFormat;
                codeUnits = coded ? format->numberFormat->code.size() : 0;
            }
            if (coded) {
                ++codedCells;
                units += codeUnits;
            }
        }
        counts.visible += visible;
        counts.textUnits += textUnits;
        counts.runs += runs;
        counts.codedCells += codedCells;
        counts.codeUnits += units;
        counts.mergeFlags |= merged;
    }
};

}  // namespace

std::vector<BlockCut> CutTextBlocks(const OutputDocument& document) {
    std::vector<BlockCut> cuts;
    std::size_t pendingFirst = 0;  // the first row of the block being cut
    BlockCounts running;
    auto close = [&](std::size_t end) {
        if (end > pendingFirst) {
            if (cuts.size() == kMaxTextBlocks) ThrowResult(ResultOutOfMemory);
            cuts.push_back(BlockCut{pendingFirst, end, running});
        }
        pendingFirst = end;
        running = {};
    };
    // The groups of GroupMergedRows, found in place: rows [first, end).
    const auto& rows = document.rows;
    RowCounter counter{document};
    auto continues = [](const Row& row) {
        return std::any_of(row.cells.begin(), row.cells.end(),
                           [](const Cell& c) { return (c.mergeFlags & kMergeBelowFirst) != 0; });
    };
    for (std::size_t first = 0, end = 0; first < rows.size(); first = end) {
        BlockCounts group;
        for (end = first; end < rows.size() && (end == first || continues(*rows[end])); ++end)
            counter.Count(group, *rows[end]);
        if (running.textUnits + group.textUnits > kMaxBlockText || end - pendingFirst > kMaxBlockRows) {
            close(first);
            if (group.textUnits > kMaxBlockText || end - first > kMaxBlockRows)
                ThrowResult(ResultOutOfMemory);
        }
        running += group;
        if (running.textUnits >= kBlockTextTarget) close(end);
    }
    close(rows.size());
    return cuts;
}

void TextBlock::Restart() {
    Clear();
    rows.clear();
    counts = {};
    (void)AddUniqueString(*this, GetSheetDefaults().defaultFace);
}

std::vector<std::shared_ptr<TextBlock>> BuildTextBlocks(OutputDocument& document) {
    // Cutting can fail: the rows move only once nothing else can.
    const std::vector<BlockCut> cuts = CutTextBlocks(document);
    std::vector<std::shared_ptr<TextBlock>> blocks;
    blocks.reserve(cuts.size());
    for (const BlockCut& cut : cuts) {
        blocks.push_back(std::make_shared<TextBlock>(std::vector<std::shared_ptr<Row>>(), document));
        TextBlock& block = *blocks.back();
        block.rows.reserve(cut.end - cut.first);
        block.counts = cut.counts;
    }
    // The rows move into the room made for them.
    auto& rows = document.rows;
    for (std::size_t b = 0; b < cuts.size(); ++b)
        for (std::size_t r = cuts[b].first; r < cuts[b].end; ++r)
            blocks[b]->rows.push_back(std::move(rows[r]));
    rows.clear();
    return blocks;
}

namespace {

// text's index, with its hash known.
std::uint16_t AddHashedString(TextBlock& block, std::u16string_view text, std::uint64_t hash) {
    if (std::uint16_t found = block.stringIndex.Find(
            hash, [&](std::uint16_t i) { return block.StringText(block.strings[i - 1]) == text; }))
        return found;
    const std::uint16_t index = NextIndex(block.strings.size());
    const auto offset = static_cast<std::uint32_t>(block.stringText.size());
    block.stringText.append(text);
    block.strings.push_back(BlockString{hash, offset, static_cast<std::uint32_t>(text.size())});
    block.stringIndex.Insert(hash, index);
    return index;
}

// format's index, with its hash known.
std::uint16_t AddHashedParagraphFormat(TextBlock& block, const BigPar& format, std::uint64_t hash) {
    if (std::uint16_t found = block.paragraphIndex.Find(
            hash, [&](std::uint16_t i) { return SameBytes(block.paragraphFormats[i - 1], format); }))
        return found;
    const std::uint16_t index = NextIndex(block.paragraphFormats.size());
    block.paragraphFormats.push_back(format);
    block.paragraphIndex.Insert(hash, index);
    return index;
}

}  // namespace

std::uint16_t AddUniqueString(TextBlock& block, std::u16string_view text) {
    return AddHashedString(block, text, HashText(text));
}

std::uint16_t AddParagraphFormat(TextBlock& block, const BigPar& format) {
    return AddHashedParagraphFormat(block, format, HashBytes(&format, sizeof format));
}

void AddFontBlock(TextBlock& block, const QVFontBlock& run, const QVLogFont& font, std::uint16_t cellStart) {
    QVFontBlock copy = run;
    const std::uint64_t hash = HashBytes(&font, sizeof font);
    std::uint16_t index =
        block.fontIndex.Find(hash, [&](std::uint16_t i) { return SameBytes(block.fonts[i - 1], font); });
    if (index == 0) {
        index = NextIndex(block.fonts.size());
        block.fonts.push_back(font);
        block.fontIndex.Insert(hash, index);
    }
    copy.font = index;
    copy.start = static_cast<std::uint16_t>(copy.start + cellStart);
    block.fontBlocks.push_back(copy);
}

namespace {

std::uint16_t NextParagraphStart(const TextBlock& block) {
    return block.paragraphBlocks.empty() ? 1
                                         : static_cast<std::uint16_t>(block.paragraphBlocks.back().last + 1);
}

// A paragraph whose first run, from firstRun on, is in an Arabic font reads right to left.
bool StartsRightToLeft(const TextBlock& block, std::size_t firstRun, std::uint16_t first) {
    for (std::size_t i = firstRun; i < block.fontBlocks.size(); ++i) {
        const QVFontBlock& run = block.fontBlocks[i];
        if (run.start > first) break;
        if (run.start == first && run.length != 0 && run.font >= 1 && run.font <= block.fonts.size() &&
            block.fonts[run.font - 1].charSet == 178)
            return true;
    }
    return false;
}

// Appends to a list with room reserved: only a list without room takes the
// call that grows it, so appending stays small enough to inline
// (bench/ImportBench numbers: a run and a paragraph a cell).
template <class T>
[[gnu::noinline]] void GrowAndAppend(std::vector<T>& list, const T& item) {
    list.push_back(item);
}
template <class T>
[[gnu::always_inline]] inline void Append(std::vector<T>& list, const T& item) {
    if (list.size() == list.capacity()) [[unlikely]] {
        GrowAndAppend(list, item);
        return;
    }
    list.emplace_back(item);
}

// Inlined: every visible cell has its paragraph (bench/ImportBench numbers).
[[gnu::always_inline]] inline void PushParagraphBlock(TextBlock& block, std::uint16_t format,
                                                      std::uint16_t first) {
    PgBlock paragraph;
    paragraph.format = format;
    paragraph.first = first;
    paragraph.last = std::max(static_cast<std::uint16_t>(block.textLength), first);
    if (block.paragraphBlocks.size() >= kMaxBlockEntries) ThrowResult(ResultOutOfMemory);
    Append(block.paragraphBlocks, paragraph);
}

}  // namespace

void AddParagraphBlock(TextBlock& block, BigPar& format, std::size_t firstRun) {
    const std::uint16_t first = NextParagraphStart(block);
    if (!(format.paragraph.flags & kRightToLeft) && StartsRightToLeft(block, firstRun, first))
        format.paragraph.flags |= kRightToLeft;
    FillTabStops(format.paragraph);
    PushParagraphBlock(block, AddParagraphFormat(block, format), first);
}

namespace {

// The text field of the cell's hyperlink: its id, 0 when it has none.
std::uint16_t AddHyperlinkField(TextBlock& block, const Cell& cell) {
    const CellExtra* extra = FindCellExtra(*block.document, cell);
    if (extra == nullptr || extra->hyperlinkColumn < 0 || extra->hyperlinkRow < 0 ||
        extra->hyperlinkTarget.empty())
        return 0;
    QVFieldData field = MakeFieldData();
    field.text = extra->hyperlinkTarget;
    field.type = 1;
    field.id = NextIndex(block.fields.size());
    block.fields.push_back(std::move(field));
    return block.fields.back().id;
}

// The 1-based string index of the host number format of the cell's
// format; 0 when it has no code.
std::uint16_t AddNumberFormatString(TextBlock& block, const Cell& cell) {
    if (cell.format == nullptr || !cell.format->numberFormat || cell.format->numberFormat->code.empty())
        return 0;
    const DocumentLookups::HostFormat& host = block.lookups.HostFormatOf(cell.format->numberFormat->code);
    return AddHashedString(block, host.text, host.hash);
}

// The cell's runs (its own, else the implied one) in block fonts, placed
// at position and tied to the field when it has one; the last run takes
// the closing line feed.
void AddCellRuns(TextBlock& block, const Cell& cell, std::uint16_t fieldId, std::uint16_t position) {
    QVFontBlock implied;
    const RunList own = CellRuns(*block.document, cell);
    const QVFontBlock* runs = own.data();
    std::size_t runCount = own.size();
    if (runCount == 0) {
        implied = ImpliedRun(*block.document, cell);
        runs = &implied;
        runCount = 1;
    }
    const auto& documentFonts = block.document->fonts;
    auto& known = block.blockFontOfDocumentFont;
    for (std::size_t i = 0; i < runCount; ++i) {
        QVFontBlock run = runs[i];
        if (fieldId != 0) {
            run.fieldId = fieldId;
            run.fieldFlags |= 0x10;
            run.inField = 1;
        }
        if (run.font < 1 || run.font > documentFonts.size()) ThrowResult(ResultFailure);
        // A document font seen before in this block has its block index already.
        if (known.size() <= run.font) known.resize(documentFonts.size() + 1, 0);
        if (const std::uint16_t index = known[run.font]; index != 0) {
            run.font = index;
            run.start = static_cast<std::uint16_t>(run.start + position);
            block.fontBlocks.push_back(run);
        } else {
            const std::uint16_t documentFont = run.font;
            AddFontBlock(block, run, *documentFonts[documentFont - 1], position);
            known[documentFont] = block.fontBlocks.back().font;
        }
    }
    block.fontBlocks.back().length = static_cast<std::uint16_t>(block.fontBlocks.back().length + 1);
}

// The cell's text and its closing line feed; position moves past them.
void AppendCellText(TextBlock& block, const Cell& cell, CellRecord& record, std::uint16_t& position) {
    block.textLength += cell.text.size();
    record.lastChar = static_cast<std::uint16_t>(block.textLength + 1);
    block.textLength += 1;
    position = static_cast<std::uint16_t>(record.lastChar + 1);
}

// The cell's paragraph; its runs start at firstRun.
void AddCellParagraph(TextBlock& block, const Cell& cell, std::size_t firstRun) {
    // The paragraph format follows from the format's paragraph record and
    // the flags the cell gets here: alignment, and the right-to-left bit as
    // the paragraph gets it, so the format made for them holds for every
    // cell that gets them.
    QVParagraph paragraph = cell.format != nullptr ? cell.format->paragraph : QVParagraph{};
    paragraph.flags = static_cast<std::uint16_t>((paragraph.flags & ~kAlignMask) | AlignmentBits(cell));
    const std::uint16_t first = NextParagraphStart(block);
    if (!(paragraph.flags & kRightToLeft) && StartsRightToLeft(block, firstRun, first))
        paragraph.flags |= kRightToLeft;
    const DocumentLookups::MadeParagraph& made = block.lookups.ParagraphOf(paragraph);
    const std::uint16_t index = AddHashedParagraphFormat(block, made.format, made.hash);
    PushParagraphBlock(block, index, first);
}

// The host reads these cell types as numbers.
constexpr std::uint32_t kNumericCellTypes =
    (1u << CellTypeDate) | (1u << CellTypeNumber) | (1u << CellTypeString);

bool IsNumericCellType(std::int8_t type) {
    return type >= 0 && type < 32 && ((kNumericCellTypes >> type) & 1) != 0;
}

// The number-format string, runs, text and paragraph of a cell worked out
// in full; a plain cell's results are kept in its empty slot. Out of line,
// so that the common path of a cell like an earlier one stays small
// (bench/ImportBench numbers).
[[gnu::noinline]] void BuildCellInFull(TextBlock& block, const Cell& cell, CellRecord& record,
                                       std::uint16_t& position, std::uint16_t fieldId,
                                       TextBlock::PlainCellStyle* plain) {
    record.numberFormatString = AddNumberFormatString(block, cell);
    const std::size_t firstRun = block.fontBlocks.size();
    AddCellRuns(block, cell, fieldId, position);
    AppendCellText(block, cell, record, position);
    AddCellParagraph(block, cell, firstRun);
    if (plain != nullptr) {
        plain->format = cell.format;
        plain->type = cell.type;
        plain->numberFormatString = record.numberFormatString;
        plain->paragraphFormat = block.paragraphBlocks.back().format;
        plain->run = block.fontBlocks.back();
        ++block.plainCellStyleCount;
    }
}

// A cell without runs of its own or a field gets all but its formula from
// its format and type: a cell like it earlier in the block found it already.
[[gnu::always_inline]] inline void AddPlainCell(TextBlock& block, const Cell& cell, CellRecord& record,
                                                std::uint16_t& position,
                                                const TextBlock::PlainCellStyle& plain) {
    record.numberFormatString = plain.numberFormatString;
    Append(block.fontBlocks, plain.run);
    QVFontBlock& run = block.fontBlocks.back();
    run.start = position;
    run.length = static_cast<std::uint16_t>(std::min<std::size_t>(cell.text.size(), 0xFFFF) + 1);
    AppendCellText(block, cell, record, position);
    PushParagraphBlock(block, plain.paragraphFormat, NextParagraphStart(block));
}

// The string of a cell's formula: one added lately, compared in full, or
// found as any other.
std::uint16_t AddFormulaString(TextBlock& block, std::u16string_view formula) {
    for (const std::uint16_t recent : block.recentFormulas)
        if (recent != 0 && block.StringText(block.strings[recent - 1]) == formula) return recent;
    const std::uint16_t index = AddUniqueString(block, formula);
    block.recentFormulas[block.nextRecentFormula] = index;
    block.nextRecentFormula = (block.nextRecentFormula + 1) % block.recentFormulas.size();
    return index;
}

// A visible cell's record, runs, text and paragraph: the one path of every
// cell. Inlined, so that a plain cell like an earlier one costs no call
// (bench/ImportBench numbers: its columns repeat a few formats).
[[gnu::always_inline]] inline void BuildCell(TextBlock& block, const Cell& cell, CellRecord& record,
                                             std::uint16_t& position) {
    record.firstChar = static_cast<std::uint16_t>(block.textLength + 1);
    record.numeric = IsNumericCellType(cell.type) ? 1 : 0;
    // Most cells have no extras: no call to find them.
    const std::uint16_t fieldId = cell.extra != 0 ? AddHyperlinkField(block, cell) : 0;
    if (cell.hasFormula) record.formulaString = AddFormulaString(block, CellFormula(*block.document, cell));
    TextBlock::PlainCellStyle* plain =
        fieldId == 0 && cell.runs == 0 ? block.PlainCellStyleSlot(cell) : nullptr;
    if (plain != nullptr && plain->paragraphFormat != 0) {
        AddPlainCell(block, cell, record, position, *plain);
        return;
    }
    BuildCellInFull(block, cell, record, position, fieldId, plain);
}

}  // namespace

void BuildParagraphs(TextBlock& block) {
    // Reserved once as counted when the block was cut, so appending never
    // reallocates.
    block.fontBlocks.reserve(block.counts.runs);
    block.paragraphBlocks.reserve(block.counts.visible + 1);
    block.plainCellStyles.assign(TextBlock::kPlainCellStyleSlots, {});
    block.plainCellStyleCount = 0;
    std::uint16_t position = 1;
    LayOutCellRecords(block);
    CellRecord* next = block.records.data();
    for (const auto& row : block.rows)
        for (const Cell& cell : row->cells) {
            CellRecord& record = *next++;
            if (IsCovered(cell)) {
                record.firstChar = position;
                record.lastChar = static_cast<std::uint16_t>(position - 1);
                continue;
            }
            BuildCell(block, cell, record, position);
        }
    PgBlock closing;
    if (block.paragraphBlocks.empty()) {
        // No visible cell: a closing paragraph of the plain format.
        closing.format = AddParagraphFormat(block, [] {
            BigPar format = ParagraphTemplate();
            std::copy_n(DefaultTabStops(), 14, format.paragraph.tabs);
            return format;
        }());
        closing.first = closing.last = 1;
    } else {
        closing = block.paragraphBlocks.back();
        closing.first = closing.last = static_cast<std::uint16_t>(closing.last + 1);
    }
    if (block.paragraphBlocks.size() >= kMaxBlockEntries) ThrowResult(ResultOutOfMemory);
    block.paragraphBlocks.push_back(closing);
}

std::u16string HostNumberFormat(std::u16string_view code) { return Parsers::ConvertNumberFormat(code); }

}  // namespace Vexlor::Import
