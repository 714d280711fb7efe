// Writes the finished cell grid as the host engine's document block: a
// 14-byte header, one block per text block (text, counts, the records'
// A parts, fields, the B parts, strings, cell formats and the table), and a
// 180-byte page trailer, into one movable global memory block. Every byte
// not written is zero (the block is allocated and grown zero-filled). Each
// text block is measured first and the output grown once for it.
//
// Every count, index and position that goes into a 16-bit field is checked,
// sizes are computed in 64 bits, and an output beyond 4 GiB is refused:
// each such failure throws FilterResult 9; a failed allocation throws 3.
// The output belongs to a guard until it is returned, so a failure never
// leaks it. Tested by tests/hostdoc/HostDocumentWriterTest.cpp and, heap
// trims on and off against each other, by tests/filter/PageReuseTest.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostdoc/TextBlock.h"
#include "import/OutputDocument.h"
#include "xlsxfilter.h"

namespace Vexlor::Import {

inline constexpr std::uint32_t kHostHeaderSize = 14;
inline constexpr std::uint32_t kHostTrailerSize = 180;

// The output block that a failure frees; Release hands it over.
class HostBuffer {
public:
    HostBuffer() = default;
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;
    ~HostBuffer();

    // Allocates or grows to size bytes, zero-filled; the old block stays
    // owned when growing fails (3). Sizes beyond 4 GiB throw 9.
    void Resize(std::uint64_t size);
    [[nodiscard]] HGLOBAL Handle() const { return handle_; }
    [[nodiscard]] std::uint64_t Size() const { return size_; }
    [[nodiscard]] HGLOBAL Release();
    // Readies the block's pages up to end (data: the block, locked), a
    // stretch ahead at a time, so that writing does not fault them in one
    // by one; content is unchanged.
    void PrepareThrough(std::uint8_t* data, std::uint64_t end);

private:
    HGLOBAL handle_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t prepared_ = 0;  // bytes readied from the start
};

// The whole document; the caller owns the returned handle. The grid's rows
// are handed to the text blocks and released block by block as they are
// written: afterwards the document has no rows (page setup and fonts stay).
// For a large grid the heap's free pages go back to the system as the rows
// go, so that the grid shrinks while the output grows; XF_HEAP_TRIM=0 in
// the environment (read once) turns that off.
[[nodiscard]] HGLOBAL WriteHostDocument(OutputDocument& document);

namespace TestHooks {
// Turns handing freed heap pages back on or off, as XF_HEAP_TRIM does;
// returns whether it was on.
bool SetHeapTrim(bool on);
// How many times the writer has handed the heap's free pages back.
[[nodiscard]] std::size_t HeapTrims();
}  // namespace TestHooks

// Appends one text block at offset size of the output (its current length)
// and empties the block's text and lists afterwards; size becomes the new
// length.
void WriteTextBlock(TextBlock& block, HostBuffer& output, std::uint64_t& size);

// Record writers: write to destination when it is not null, and return the
// number of bytes either way.
std::uint32_t CellRecordA(const CellRecord& record, std::uint8_t* destination);  // 18 bytes
std::uint32_t CellRecordB(const CellRecord& record, std::uint8_t* destination);  // 20 bytes
std::uint64_t WriteCellRecordsA(std::uint8_t* destination, const TextBlock& block);
std::uint64_t WriteCellRecordsB(std::uint8_t* destination, const TextBlock& block);
std::uint64_t CellFormatRecordsA(std::uint8_t* destination, const std::vector<CellInfo>& table);
std::uint64_t CellFormatRecordsB(std::uint8_t* destination, const std::vector<CellInfo>& table);

}  // namespace Vexlor::Import
