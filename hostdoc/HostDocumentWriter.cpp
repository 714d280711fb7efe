#include "hostdoc/HostDocumentWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/FilterResult.h"
#include "hostdoc/CellFormatTable.h"
#include "import/CellFormat.h"

namespace Vexlor::Import {

namespace {

constexpr UINT kZeroFilledMoveable = GMEM_MOVEABLE | GMEM_ZEROINIT;  // 0x42
constexpr std::uint64_t kMaxOutputSize = 0xFFFFFFFFull;
constexpr std::uint64_t kSmallOutput = 16u << 20;

std::uint16_t CheckedU16(std::uint64_t value) {
    if (value > 0xFFFF) ThrowResult(ResultFailure);
    return static_cast<std::uint16_t>(value);
}

// Little-endian writes into a locked span of the output; every write is
// checked against the span so a miscount can never run past it.
class SpanWriter {
public:
    SpanWriter(std::uint8_t* base, std::uint64_t length) : base_(base), length_(length) {}

    void U8(std::uint8_t v) { Bytes(&v, 1); }
    void U16(std::uint16_t v) {
        const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        Bytes(b, 2);
    }
    void U32(std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                   std::uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    void Bytes(const void* data, std::uint64_t n) {
        std::uint8_t* at = Take(n);
        if (n != 0) std::memcpy(at, data, n);
    }
    void Text(std::u16string_view text) {
        if constexpr (std::endian::native == std::endian::little) {
            Bytes(text.data(), 2 * std::uint64_t(text.size()));
        } else {
            for (char16_t c : text) U16(c);
        }
    }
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

std::uint64_t FieldDataLength(const QVFieldData& field) {
    return field.type == 1 ? 2 * std::uint64_t(field.text.size()) + 2 : field.data.size();
}

void WriteHeader(SpanWriter& out, std::uint16_t blocks) {
    out.U16(1800);
    out.U16(blocks);
    out.U32(kHostHeaderSize);
    out.Skip(6);
}

// The most one block can take: every font, paragraph and cell format
// distinct (number-format strings are guessed at twice their code).
std::uint64_t BlockSizeBound(const TextBlock& block) {
    std::uint64_t runs = 0, visible = 0, cells = 0, extra = 0;
    for (const auto& row : block.rows)
        for (const auto& cell : row->cells) {
            ++cells;
            if (IsCovered(*cell)) continue;
            ++visible;
            runs += std::max<std::size_t>(cell->runs.size(), 1);
            extra += 16 + 2 * (cell->hyperlinkTarget.size() + cell->formula.size());
            if (cell->format != nullptr && cell->format->numberFormat)
                extra += 2 + 4 * std::uint64_t(cell->format->numberFormat->code.size());
        }
    const std::uint64_t fonts = std::min<std::uint64_t>(runs, block.document->fonts.size() + visible);
    return 2 * std::uint64_t(block.textUnits) + 200 + 38 * runs + 130 * fonts + 118 * (visible + 1) +
           118 * cells + extra;
}

void WriteTrailer(SpanWriter& out, const OutputDocument& document) {
    const bool landscape = document.orientation == 1;
    const std::uint32_t w = landscape ? document.pageHeight : document.pageWidth;
    const std::uint32_t h = landscape ? document.pageWidth : document.pageHeight;
    out.Skip(4);
    out.U32(48);
    out.U32(48);
    out.U32(w);
    out.U32(h);
    for (int i = 0; i < 4; ++i) out.U16(1134);
    out.U32(0x40000000);
    out.Skip(24);
    out.U16(1);     // 56
    out.U32(122);   // 58
    out.U32(50);    // 62
    out.U16(0x4000);  // 66
    out.Skip(4);
    for (int i = 0; i < 4; ++i) out.U16(567);  // 72
    out.U32(w);     // 80
    out.U32(h);     // 84
    for (std::uint16_t margin : document.margins) out.U16(margin);  // 88
    out.U32(landscape ? 0x403F0A20u : 0x803F0A20u);  // 96
    out.Skip(8);
    out.U16(1);     // 108
    out.Skip(6);
    out.U32(283);   // 116
    out.Skip(16);
    out.U16(44);    // 136
    out.Skip(32);
    out.U32(7);     // 170
    out.Skip(6);
}

}  // namespace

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
    return handle;
}

std::uint32_t CellRecordA(const Cell& cell, std::uint8_t* destination) {
    if (destination != nullptr) std::memcpy(destination, &cell.record, 18);
    return 18;
}

std::uint32_t CellRecordB(const Cell& cell, std::uint8_t* destination) {
    if (destination != nullptr) std::memcpy(destination, reinterpret_cast<const std::uint8_t*>(&cell.record) + 18, 20);
    return 20;
}

std::uint64_t WriteCellRecordsA(std::uint8_t* destination, const TextBlock& block) {
    std::uint64_t n = 0;
    for (const auto& row : block.rows)
        for (const auto& cell : row->cells) n += CellRecordA(*cell, destination ? destination + n : nullptr);
    return n;
}

std::uint64_t WriteCellRecordsB(std::uint8_t* destination, const TextBlock& block) {
    std::uint64_t n = 0;
    for (const auto& row : block.rows)
        for (const auto& cell : row->cells) n += CellRecordB(*cell, destination ? destination + n : nullptr);
    return n;
}

std::uint64_t CellFormatRecordsA(std::uint8_t* destination, const std::vector<CellInfo>& table) {
    if (destination != nullptr)
        for (std::size_t i = 0; i < table.size(); ++i) std::memcpy(destination + 28 * i, &table[i], 28);
    return 28 * std::uint64_t(table.size());
}

std::uint64_t CellFormatRecordsB(std::uint8_t* destination, const std::vector<CellInfo>& table) {
    if (destination != nullptr)
        for (std::size_t i = 0; i < table.size(); ++i)
            std::memcpy(destination + 52 * i, reinterpret_cast<const std::uint8_t*>(&table[i]) + 28, 52);
    return 52 * std::uint64_t(table.size());
}

void WriteTextBlock(TextBlock& block, HostBuffer& output, std::uint64_t& size) {
    std::vector<CellInfo> table;
    BuildCellFormatTable(block, table);
    const std::uint64_t cellsA = WriteCellRecordsA(nullptr, block);
    const std::uint64_t cellsB = WriteCellRecordsB(nullptr, block);
    BuildParagraphs(block);

    const std::uint64_t L = block.text.size();
    if (L > kMaxBlockText) ThrowResult(ResultFailure);
    const std::uint16_t nFB = CheckedU16(block.fontBlocks.size());
    const std::uint16_t nLF = CheckedU16(block.fonts.size());
    const std::uint16_t nPg = CheckedU16(block.paragraphBlocks.size());
    const std::uint16_t nBP = CheckedU16(block.paragraphFormats.size());
    const std::uint16_t nStr = CheckedU16(block.strings.size());
    const std::uint16_t nFld = CheckedU16(block.fields.size());
    const std::uint16_t nCF = CheckedU16(table.size());
    const std::uint16_t nRows = CheckedU16(block.rows.size());
    const std::uint16_t nFirstRow = CheckedU16(block.rows.empty() ? 0 : block.rows.front()->cells.size());

    std::uint64_t fieldBytes = 0;
    for (const auto& field : block.fields) fieldBytes += 14 + FieldDataLength(field);
    std::uint64_t stringBytes = 0;
    if (nStr != 0) {
        stringBytes = 2;
        for (const auto& s : block.strings) stringBytes += 2 * std::uint64_t(s.text.size()) + 2;
    }
    const std::uint64_t S = 58 + 38ull * nFB + 130ull * nLF + 24ull * nPg + 94ull * nBP +
                            80ull * nCF + cellsA + cellsB + fieldBytes + stringBytes;
    const std::uint64_t blockSize = 2 * L + 10 + S;
    if (S > kMaxOutputSize || size + blockSize > kMaxOutputSize) ThrowResult(ResultFailure);

    output.Resize(size + blockSize);
    {
        LockedOutput locked(output.Handle(), ResultFailure);
        SpanWriter out(locked.Data() + size, blockSize);
        out.U32(static_cast<std::uint32_t>(L) | 0x20000);  // 1
        out.Text(block.text);                              // 2
        out.Skip(2);                                       // 3
        out.U32(static_cast<std::uint32_t>(S));            // 4
        out.U16(nFB);                                      // 5
        out.U16(nLF);
        out.U16(nPg);
        out.U16(nBP);
        out.Skip(4);                                       // 6
        out.U16(nCF);                                      // 7
        out.U16(nFld);
        out.U16(nStr != 0 ? 0x8D9D : 0x8C9D);              // 8
        for (const QVFontBlock& run : block.fontBlocks) {  // 9
            out.U16(run.font);
            out.U16(run.start);
            out.U16(run.length);
            out.U16(run.reserved0);
            out.U32(run.textColor);
            out.U16(run.fieldId);
            out.U8(run.fieldFlags);
            out.U8(run.inField);
            out.U32(run.background);
        }
        for (const auto& font : block.fonts) {  // 10
            out.Bytes(font.get(), 18);
            out.Skip(32);
        }
        for (const PgBlock& paragraph : block.paragraphBlocks) {  // 11
            out.U16(paragraph.format);
            out.U16(paragraph.first);
            out.U16(paragraph.last);
        }
        for (const BigPar& format : block.paragraphFormats) out.Bytes(&format, 62);  // 12
        CellFormatRecordsA(out.Take(28ull * nCF), table);                          // 13
        for (const QVFieldData& field : block.fields) {                            // 14
            out.U16(field.id);
            out.U8(field.type);
            out.Skip(3);
            out.U32(field.reservedValue);
            out.U32(static_cast<std::uint32_t>(FieldDataLength(field)));
            if (field.type == 1) {
                out.Text(field.text);
                out.Skip(2);
            } else {
                out.Bytes(field.data.data(), field.data.size());
            }
        }
        for (const auto& font : block.fonts) {  // 15
            out.Skip(16);
            out.Bytes(font->face, 64);
        }
        for (const BigPar& format : block.paragraphFormats)  // 16
            out.Bytes(reinterpret_cast<const std::uint8_t*>(&format) + 62, 32);
        for (const QVFontBlock& run : block.fontBlocks) {  // 17
            out.U16(run.reserved1);
            out.Skip(2);
            out.U16(run.reserved2);
            out.Skip(11);
            out.U8(run.verticalPosition);
        }
        for (const PgBlock& paragraph : block.paragraphBlocks) {  // 18
            out.U16(paragraph.reserved);
            out.Skip(16);
        }
        out.U16(1);  // 19
        out.U16(1);
        out.U16(1);
        out.U16(static_cast<std::uint16_t>(L + 1));
        out.Skip(16);
        if (nStr != 0) {  // 20
            out.U16(nStr);
            for (const auto& s : block.strings) {
                out.Text(s.text);
                out.Skip(2);
            }
        }
        CellFormatRecordsB(out.Take(52ull * nCF), table);  // 21
        out.U16(1);                                         // 22
        out.U16(nRows);
        out.U16(nFirstRow);
        out.Skip(8);
        WriteCellRecordsA(out.Take(cellsA), block);  // 23
        out.U16(1);                                   // 24
        WriteCellRecordsB(out.Take(cellsB), block);  // 25
        if (out.Position() != blockSize) ThrowResult(ResultFailure);
    }
    size += blockSize;
    block.Clear();
}

HGLOBAL WriteHostDocument(OutputDocument& document) {
    std::vector<std::shared_ptr<TextBlock>> blocks = BuildTextBlocks(document);
    const std::uint16_t count = CheckedU16(blocks.size());
    // The blocks hold the rows now: each block's rows go as soon as it is
    // written, so the grid shrinks while the output grows.
    document.rows.clear();
    document.rows.shrink_to_fit();
    HostBuffer output;
    // Reserving the most the document can take up front lets every block
    // grow the output in place. The reservation is zero-filled by the
    // system as its pages are first written, so what is never written costs
    // no memory; a large one that cannot be had falls back to growing.
    std::uint64_t bound = kHostHeaderSize + kHostTrailerSize;
    for (const auto& block : blocks) bound += BlockSizeBound(*block);
    bound = std::min(bound, kMaxOutputSize);
    if (bound <= kSmallOutput) {
        output.Resize(bound);
    } else {
        try {
            output.Resize(bound);
        } catch (int) {
        }
    }
    output.Resize(kHostHeaderSize);
    {
        LockedOutput locked(output.Handle(), ResultOutOfMemory);
        SpanWriter out(locked.Data(), kHostHeaderSize);
        WriteHeader(out, count);
    }
    std::uint64_t size = kHostHeaderSize;
    for (auto& block : blocks) {
        WriteTextBlock(*block, output, size);
        block.reset();  // each block's rows and records go once it is written
    }
    blocks.clear();
    output.Resize(size + kHostTrailerSize);
    {
        LockedOutput locked(output.Handle(), ResultOutOfMemory);
        SpanWriter out(locked.Data() + size, kHostTrailerSize);
        WriteTrailer(out, document);
    }
    return output.Release();
}

}  // namespace Vexlor::Import
