// Read-only zip reader over a package that is already in memory.
//
// `ZipPackage::Open` finds and validates the end of the central directory,
// then indexes every entry by the name in its local header (the first entry
// of a name wins). `Part::GetData` extracts one entry: a stored entry is
// handed out in place (no copy), a deflated one is inflated into a buffer of
// exactly its uncompressed size; the CRC-32 is checked either way.
//
// Input is untrusted: every offset and length is checked in 64-bit
// arithmetic before a pointer is formed, a declared size never drives an
// allocation the compressed data cannot fill, and the backward search for
// the end record does bounded work, and the entries inflated through
// `ZipPackage::Extract` share one budget (kMaxInflatedBytes). zlib running
// out of memory is PartDataNoBuffer, like the buffer itself. ZIP64 and
// multi-disk archives are not supported. `PartStream` reads an entry in
// pieces instead, so that a large part never needs a buffer of its own.
// Tested by tests/package/ZipPackageTest.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <zlib.h>

// The bytes that the inflated entries of one package may take together,
// far above a real workbook's parts (the sheet part of ten million cells
// among them); an extraction beyond it answers PartDataNoBuffer before it
// allocates. Entries stored without compression are read in place and cost
// nothing.
inline constexpr std::uint64_t kMaxInflatedBytes = std::uint64_t(1) << 30;

// The result of `Part::GetData`.
enum PartDataStatus : std::uint32_t {
    PartDataOk = 0,                 // success
    PartDataNoBuffer = 4,           // the output buffer or the inflate state cannot be made
    PartDataDamaged = 5,            // damaged deflate data, or data outside the input
    PartDataUnsupported = 6,        // method other than stored/deflate, or version needed not 10/20
    PartDataCrcMismatch = 7,        // CRC-32 (or the local size) does not match
    PartDataInflateInitFailed = 8,  // the inflate stream cannot be initialised
};

// The bytes of one extracted entry: a view into the input for a stored
// entry, an owned buffer for an inflated one. Movable, not copyable.
class PartData {
public:
    PartData() = default;
    PartData(PartData&&) noexcept = default;
    PartData& operator=(PartData&&) noexcept = default;

    [[nodiscard]] const std::uint8_t* data() const { return data_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    [[nodiscard]] std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

    void SetView(const std::uint8_t* data, std::size_t size);
    void SetOwned(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size);

private:
    std::unique_ptr<std::uint8_t[]> owned_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// One entry of the index. Copies share the input bytes, never copy them.
class Part {
public:
    Part();
    virtual ~Part() = default;
    Part(const Part&) = default;
    Part& operator=(const Part&) = default;

    // Extracts the entry into out (emptied first). Anything but PartDataOk
    // leaves out empty. budget, when given, holds the bytes that inflated
    // entries may still take: an inflated entry's size is taken from it
    // before its buffer is made, and one larger than what is left gives
    // PartDataNoBuffer.
    [[nodiscard]] PartDataStatus GetData(PartData& out, std::uint64_t* budget = nullptr) const;

    // 0 success, 2 bad signature or a header outside the input. The central
    // header lies at centralOffset of the input.
    [[nodiscard]] std::uint32_t ReadHeaders(const std::uint8_t* input, std::uint32_t inputSize,
                                            std::uint64_t centralOffset);

    [[nodiscard]] const std::string& Name() const { return name_; }
    // Fields of the headers as read (the local CRC and sizes come from the
    // central header when the entry has a data descriptor).
    [[nodiscard]] std::uint16_t Method() const;
    [[nodiscard]] std::uint16_t VersionNeeded() const;
    [[nodiscard]] std::uint32_t CompressedSize() const;
    [[nodiscard]] std::uint32_t UncompressedSize() const;

private:
    friend class PartStream;

    std::array<std::uint8_t, 46> central_{};
    std::array<std::uint8_t, 30> local_{};
    const std::uint8_t* input_ = nullptr;  // the whole input; the data lies at dataOffset_
    std::uint32_t inputSize_ = 0;
    std::uint64_t dataOffset_ = 0;  // may lie past the input: checked on extraction
    std::string name_;
};

// One entry read in pieces, with the checks, budget and results of
// Part::GetData: Read hands out the bytes GetData would give, in order, and
// Finish gives the status GetData would have given. The CRC-32 is known only
// at the end, so a reader of the pieces must not trust what it read until
// Finish has answered PartDataOk. Holds views of the part's input, which
// must outlive it.
class PartStream {
public:
    PartStream() = default;
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;
    ~PartStream();

    // Checks the entry and charges its size to budget (when given) as
    // GetData does. Anything but PartDataOk leaves nothing to read. A
    // stream is opened once.
    [[nodiscard]] PartDataStatus Open(const Part& part, std::uint64_t* budget = nullptr);
    // Writes the next bytes of the entry to out, at most capacity of them,
    // and returns how many: fewer only at the end; 0 at the end or once the
    // entry has failed.
    [[nodiscard]] std::size_t Read(std::uint8_t* out, std::size_t capacity);
    // Reads what is left and checks the sizes and the CRC-32.
    [[nodiscard]] PartDataStatus Finish();

private:
    // Updates the CRC with bytes handed out at offset handedOut_.
    void Account(const std::uint8_t* bytes, std::size_t count);
    // The next bytes of a stream read in pieces (zlib).
    std::size_t InflateNext(std::uint8_t* out, std::size_t count);
    // All of the entry at once (libdeflate, about twice as fast): the stream
    // must end within the declared size.
    std::size_t InflateWhole(std::uint8_t* out, std::size_t count);
    // After the declared size: the deflate stream must end there.
    void CheckStreamEnd();
    void EndInflate();

    z_stream stream_{};
    bool inflating_ = false;  // stream_ holds an inflate state
    bool streamEnded_ = false;
    const std::uint8_t* stored_ = nullptr;  // a stored entry's bytes in the input
    std::uint64_t size_ = 0;                // the declared size, all that is handed out
    std::uint64_t handedOut_ = 0;
    std::uint64_t crcLength_ = 0;  // the local header's size: the CRC covers that many bytes
    std::uint32_t expectedCrc_ = 0;
    std::uint32_t crc_ = 0;
    PartDataStatus status_ = PartDataDamaged;  // until opened
};

namespace Vexlor::Packaging {
// An entry opened as a document part, filled by the tolerant lookup.
class DocumentPart : public Part {
public:
    DocumentPart() = default;
    DocumentPart& operator=(const Part& part) {
        Part::operator=(part);
        return *this;
    }
};
}  // namespace Vexlor::Packaging

class ZipPackage {
public:
    ZipPackage();
    virtual ~ZipPackage() = default;

    // Finds the directory and indexes the entries. false: no usable zip
    // package (NULL buffer, 22 bytes or less, no valid end record, a
    // directory that breaks off). Meant to be called once.
    [[nodiscard]] bool Open(const std::uint8_t* buffer, std::uint32_t size);

    // Looks a name up byte for byte (case-sensitive) after removing one
    // leading "/"; the wide form converts the name to UTF-8 first.
    [[nodiscard]] bool GetPart(std::string_view name, Part& out) const;
    [[nodiscard]] bool GetPart(std::u16string_view name, Part& out) const;

    // Part::GetData of one of this package's entries, whose inflated size is
    // first charged to the package's budget (kMaxInflatedBytes): past it,
    // PartDataNoBuffer without allocating.
    [[nodiscard]] PartDataStatus Extract(const Part& part, PartData& out);
    // PartStream::Open of one of this package's entries, charged to the
    // same budget.
    [[nodiscard]] PartDataStatus OpenStream(const Part& part, PartStream& out);

    [[nodiscard]] const std::map<std::string, Part, std::less<>>& Entries() const { return parts_; }
    [[nodiscard]] const std::uint8_t* Data() const { return data_; }
    [[nodiscard]] std::uint32_t Size() const { return size_; }

private:
    // How many directory records all candidate end records may walk together
    // (beyond what one real directory needs), so that inputs packed with fake
    // end records cost linear time.
    [[nodiscard]] bool ValidateEndOfCentralDirectory(std::uint64_t e, std::uint64_t& budget) const;
    [[nodiscard]] bool ReadCentralDirectory();

    std::array<std::uint8_t, 22> endRecord_{};
    std::map<std::string, Part, std::less<>> parts_;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint64_t inflateBudget_ = kMaxInflatedBytes;  // what Extract may still inflate
};

// The whole text converted to the given code page, without a terminating
// NUL. Only UTF-8 (65001) is used; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string ToMultiByte(std::u16string_view text, std::uint32_t codePage = 65001);
