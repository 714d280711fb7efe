/*
 * Indexes a zip archive held in memory and hands out its entries, whole or in pieces, without
 * copying the input. Opening searches backwards for an end record whose directory checks out, then
 * walks that directory and keeps one Part per name. Extraction goes through PartStream in both
 * cases: Open checks and charges the entry, Read produces bytes and feeds the CRC, and Finish
 * gives the verdict. The first failure is kept in the stream's status_, which stops further reads
 * and is what Finish returns. Parts and stored data point into the caller's buffer, so it must
 * outlive them.
 */
#include "package/ZipPackage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <libdeflate.h>

#include "base/Utf.h"

namespace {

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Accepted in place of a central header as a sign that the directory ends early.
constexpr std::uint32_t kSignatureRecord = 0x05054b50;
// Fixed lengths of the three records, without the variable fields that follow. They are 64-bit so
// that sums with 32-bit offsets cannot wrap.
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kCentralSize = 46;
constexpr std::uint64_t kLocalSize = 30;

// Deflate cannot expand one input byte to more than 1032 output bytes (a
// 258-byte match coded in two bits); the constant covers block headers.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1024;

// Assembles bytes one by one, so neither alignment nor the host's byte order matters: 50 4B gives
// 0x4B50. There is no bounds check here; the caller must have made one.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// zlib allocates through operator new, like the rest of the library.
voidpf InflateAlloc(voidpf, uInt items, uInt size) {
    // Must return null rather than throw: zlib turns null into Z_MEM_ERROR, which becomes
    // PartDataNoBuffer. The cast widens the product before multiplying.
    return ::operator new(static_cast<std::size_t>(items) * size, std::nothrow);
}
void InflateFree(voidpf, voidpf block) { ::operator delete(block); }

// A bounds-checked little-endian read: false when [at, at + width) leaves the input.
bool ReadU32(const std::uint8_t* data, std::uint64_t size, std::uint64_t at, std::uint32_t& v) {
    // The first test keeps size - at from wrapping. With size 100, at 96 is the last offset
    // accepted; at 97 leaves only 3 bytes. On failure v is unchanged.
    if (at > size || size - at < 4) return false;
    v = U32(data + at);
    return true;
}

}  // namespace

// ---- PartData ---------------------------------------------------------------

void PartData::SetView(const std::uint8_t* data, std::size_t size) {
    // Drops a buffer held from earlier use; the viewed bytes stay the caller's and must outlive
    // this object.
    owned_.reset();
    data_ = data;
    size_ = size;
}

void PartData::SetOwned(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size) {
    owned_ = std::move(buffer);
    // Taken from owned_ because buffer is already null after the move.
    data_ = owned_.get();
    size_ = size;
}

// ---- Part -------------------------------------------------------------------

Part::Part() {
    // A default part has valid signatures and version but a null input_, so opening a stream on it
    // gives PartDataDamaged.
    PutU32(central_.data(), kCentralSignature);
    central_[4] = 20;  // version made by
    central_[6] = 20;  // version needed
    PutU32(local_.data(), kLocalSignature);
    local_[4] = 20;
}

// These four read the central header; the local header's own method and version are never
// consulted.
std::uint16_t Part::Method() const { return U16(central_.data() + 10); }
std::uint16_t Part::VersionNeeded() const { return U16(central_.data() + 6); }
std::uint32_t Part::CompressedSize() const { return U32(central_.data() + 20); }
std::uint32_t Part::UncompressedSize() const { return U32(central_.data() + 24); }

std::uint32_t Part::ReadHeaders(const std::uint8_t* input, std::uint32_t inputSize,
                                std::uint64_t centralOffset) {
    const std::uint64_t size = inputSize;
    if (centralOffset > size || size - centralOffset < kCentralSize) return 2;
    const std::uint8_t* central = input + centralOffset;
    if (U32(central) != kCentralSignature) return 2;
    std::memcpy(central_.data(), central, kCentralSize);

    const std::uint64_t localOffset = U32(central + 42);
    if (localOffset > size || size - localOffset < kLocalSize) return 2;
    const std::uint8_t* local = input + localOffset;
    const std::uint64_t nameLength = U16(local + 26);
    const std::uint64_t extraLength = U16(local + 28);
    // Only the name has to fit here, since it is copied below. The extra field and the data may
    // run past the input, which PartStream::Open checks.
    if (size - localOffset - kLocalSize < nameLength) return 2;
    std::memcpy(local_.data(), local, kLocalSize);
    if (U32(local) != kLocalSignature) return 2;

    input_ = input;
    inputSize_ = inputSize;
    // A local header at 100 with an 8-byte name and a 4-byte extra field puts the data at 142.
    dataOffset_ = localOffset + kLocalSize + nameLength + extraLength;
    name_.assign(reinterpret_cast<const char*>(local + kLocalSize), nameLength);

    // With a data descriptor the local CRC and sizes are zero; take the central ones.
    if (U16(local_.data() + 6) & 0x8) {
        // CRC, compressed size and uncompressed size lie in the same order in both headers, so one
        // 12-byte copy moves all three.
        std::memcpy(local_.data() + 14, central_.data() + 16, 12);
    }
    return 0;
}

PartDataStatus Part::GetData(PartData& out, std::uint64_t* budget) const {
    out = PartData();
    PartStream stream;
    PartDataStatus status = stream.Open(*this, budget);
    if (status != PartDataOk) return status;
    const std::uint32_t size = UncompressedSize();
    // Built apart from out and moved there only after Finish succeeds, so a caller never sees
    // bytes that failed the check.
    PartData result;
    if (Method() == 0) {
        // Stored: handed out in place; Finish checks it where it lies.
        result.SetView(input_ + dataOffset_, size);
    } else {
        std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size ? size : 1]);
        if (!buffer) return PartDataNoBuffer;
        (void)stream.Read(buffer.get(), size);
        result.SetOwned(std::move(buffer), size);
    }
    // The count from Read can be ignored above because a failure stays in the stream and comes
    // back here.
    status = stream.Finish();
    if (status == PartDataOk) out = std::move(result);
    return status;
}

// ---- PartStream -------------------------------------------------------------

PartStream::~PartStream() { EndInflate(); }

void PartStream::EndInflate() {
    // The flag makes this callable repeatedly: Read calls it on failure, Finish when done, and the
    // destructor in case neither did.
    if (inflating_) inflateEnd(&stream_);
    inflating_ = false;
}

PartDataStatus PartStream::Open(const Part& part, std::uint64_t* budget) {
    // A second Open also ends the stream that was open, since status_ becomes PartDataDamaged and
    // Read then gives 0.
    if (inflating_ || status_ == PartDataOk) return status_ = PartDataDamaged;  // opened once
    const std::uint16_t method = part.Method();
    // The high byte names the writer's host system; only the low byte is a version.
    const std::uint8_t version = part.VersionNeeded() & 0xFF;
    // The mask ignores bit 3 alone, so exactly 0 (stored) and 8 (deflate) pass; 9 leaves 1 and 12
    // leaves 4.
    if ((method & 0xFFF7) != 0 || (version != 10 && version != 20)) return status_ = PartDataUnsupported;
    if (!part.input_) return status_ = PartDataDamaged;

    size_ = part.UncompressedSize();
    // Length and CRC come from the local header while size_ comes from the central one; Finish
    // deals with a difference.
    crcLength_ = U32(part.local_.data() + 22);
    expectedCrc_ = U32(part.local_.data() + 14);
    const std::uint64_t inputSize = part.inputSize_;
    const std::uint64_t at = part.dataOffset_;
    if (method == 0) {
        if (at > inputSize || inputSize - at < size_) return status_ = PartDataDamaged;
        stored_ = part.input_ + at;
        return status_ = PartDataOk;
    }
    // Check what the compressed data can produce before anything is charged.
    const std::uint64_t compressed = part.CompressedSize();
    // Even an empty deflate stream needs an end-of-block code, so no input at all is damage, also
    // when the declared size is 0.
    if (compressed == 0) return status_ = PartDataDamaged;
    if (at > inputSize || inputSize - at < compressed) return status_ = PartDataDamaged;
    // Ten compressed bytes allow a declared size of up to 10 * 1032 + 1024 = 11344.
    if (size_ > compressed * kMaxDeflateRatio + kDeflateSlack) return status_ = PartDataDamaged;
    // Charged only after the checks above, so an entry refused there costs nothing. Once taken,
    // the charge is not given back if inflating fails later.
    if (budget) {
        if (size_ > *budget) return status_ = PartDataNoBuffer;
        *budget -= size_;
    }
    stream_.zalloc = InflateAlloc;
    stream_.zfree = InflateFree;
    // Negative window bits select raw deflate, which is how zip stores it, without a zlib header
    // or checksum. The allocators must be set before this call.
    switch (inflateInit2(&stream_, -15)) {
        case Z_OK: break;
        case Z_MEM_ERROR: return status_ = PartDataNoBuffer;
        default: return status_ = PartDataInflateInitFailed;
    }
    // Set only after a successful init, so that EndInflate never ends a state that was not made.
    inflating_ = true;
    stream_.next_in = const_cast<Bytef*>(part.input_ + at);
    stream_.avail_in = static_cast<uInt>(compressed);
    return status_ = PartDataOk;
}

void PartStream::Account(const std::uint8_t* bytes, std::size_t count) {
    if (handedOut_ < crcLength_) {
        // With crcLength_ 100, handedOut_ 90 and count 30, the CRC takes 10 bytes and handedOut_
        // becomes 120. Bytes must arrive in entry order.
        const std::uint64_t covered = std::min<std::uint64_t>(count, crcLength_ - handedOut_);
        crc_ = libdeflate_crc32(crc_, bytes, static_cast<std::size_t>(covered));
    }
    handedOut_ += count;
}

std::size_t PartStream::Read(std::uint8_t* out, std::size_t capacity) {
    if (status_ != PartDataOk) return 0;
    // Clipping to what is left keeps handedOut_ from passing size_, so this subtraction cannot
    // wrap.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size_ - handedOut_));
    if (count == 0) return 0;
    if (stored_) {
        std::memcpy(out, stored_ + handedOut_, count);
    } else {
        std::size_t produced = 0;
        if (!streamEnded_) {
            // libdeflate cannot resume, so it is used only when the first read has room for the
            // entire entry. Any smaller first read commits the stream to zlib.
            produced = handedOut_ == 0 && count == size_ ? InflateWhole(out, count) : InflateNext(out, count);
            // A failed read returns before Account, so neither the CRC nor handedOut_ moves,
            // though out may have been partly written.
            if (status_ != PartDataOk) {
                EndInflate();
                return 0;
            }
        }
        // A stream that ends short of the declared size leaves a zero tail;
        // the CRC over the local size decides whether that is the entry.
        if (produced < count) std::memset(out + produced, 0, count - produced);
    }
    Account(out, count);
    return count;
}

std::size_t PartStream::InflateNext(std::uint8_t* out, std::size_t count) {
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(count);
    const int rc = inflate(&stream_, Z_NO_FLUSH);
    // Ending with room left is no error here; Read zero-fills the rest.
    if (rc == Z_STREAM_END) {
        streamEnded_ = true;
    } else if (rc == Z_MEM_ERROR) {
        status_ = PartDataNoBuffer;
    } else if ((rc != Z_OK && rc != Z_BUF_ERROR) || stream_.avail_out != 0) {
        // Room left and no end: the input ran out, or the data is damaged.
        status_ = PartDataDamaged;
    }
    return count - stream_.avail_out;
}

std::size_t PartStream::InflateWhole(std::uint8_t* out, std::size_t count) {
    libdeflate_decompressor* whole = libdeflate_alloc_decompressor();
    if (!whole) {
        status_ = PartDataNoBuffer;
        return 0;
    }
    std::size_t consumed = 0, produced = 0;
    // Passing &produced lets output shorter than count succeed; with a null pointer there
    // libdeflate would report it as an error.
    const libdeflate_result rc = libdeflate_deflate_decompress_ex(whole, stream_.next_in, stream_.avail_in,
                                                                  out, count, &consumed, &produced);
    libdeflate_free_decompressor(whole);
    // More than the declared size, like damaged data or input that runs
    // out, makes the entry damaged.
    if (rc != LIBDEFLATE_SUCCESS) {
        status_ = PartDataDamaged;
        return 0;
    }
    // zlib's state was never advanced, so this flag must keep InflateNext and CheckStreamEnd from
    // running on it.
    streamEnded_ = true;
    return produced;
}

void PartStream::CheckStreamEnd() {
    // Past the declared size nothing more may come out; the end of the stream
    // may still lie in the input (an end-of-block code needs no room).
    std::uint8_t none = 0;
    while (!streamEnded_) {
        // zlib rejects a null next_out even with no room, hence the dummy byte.
        stream_.next_out = &none;
        stream_.avail_out = 0;
        const int rc = inflate(&stream_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            streamEnded_ = true;
        } else if (rc == Z_MEM_ERROR) {
            status_ = PartDataNoBuffer;
            // Z_BUF_ERROR also lands in the next branch: no progress means more output is waiting
            // or the input is used up. That ends the loop too.
            return;
        } else if (rc != Z_OK) {
            status_ = PartDataDamaged;
            return;
        }
    }
}

PartDataStatus PartStream::Finish() {
    if (status_ != PartDataOk) return status_;
    if (stored_) {
        // Adds whatever Read has not yet handed out, straight from the input; for GetData that is
        // the whole entry.
        Account(stored_ + handedOut_, static_cast<std::size_t>(size_ - handedOut_));
    } else {
        std::uint8_t rest[4096];
        // Unread data must still be inflated for the CRC. Read gives 0 before the end only on
        // failure, which stops the loop.
        while (handedOut_ < size_ && Read(rest, sizeof rest) != 0) {}
        if (status_ == PartDataOk) CheckStreamEnd();
        EndInflate();
        if (status_ != PartDataOk) return status_;
    }
    // A local size above the declared one can never be covered by the CRC, so it counts as a
    // mismatch whatever the CRC says.
    if (crcLength_ > size_ || static_cast<std::uint32_t>(crc_) != expectedCrc_) status_ = PartDataCrcMismatch;
    return status_;
}

// ---- ZipPackage -------------------------------------------------------------

ZipPackage::ZipPackage() { PutU32(endRecord_.data(), kEndRecordSignature); }

bool ZipPackage::Open(const std::uint8_t* buffer, std::uint32_t size) {
    if (!buffer) return false;
    data_ = buffer;
    size_ = size;
    if (size <= kEndRecordSize) return false;
    // One real directory walks at most size / 46 records; the rest of the
    // budget is for fake end records in a comment.
    std::uint64_t budget = size / 8 + 131072;
    // Starts at the last offset where a full end record fits and moves towards the front, so the
    // valid record nearest the end wins. The budget is shared by all candidates: 8000 bytes of
    // input allow 1000 + 131072 = 132072 steps.
    for (std::uint64_t e = size - kEndRecordSize; e >= 1; --e) {
        if (data_[e] != 0x50 || U32(data_ + e) != kEndRecordSignature) continue;
        if (ValidateEndOfCentralDirectory(e, budget)) {
            std::memcpy(endRecord_.data(), data_ + e, kEndRecordSize);
            // The search does not resume if this fails.
            return ReadCentralDirectory();
        }
        if (budget == 0) return false;
    }
    return false;
}

bool ZipPackage::ValidateEndOfCentralDirectory(std::uint64_t e, std::uint64_t& budget) const {
    const std::uint8_t* record = data_ + e;
    if (U32(record) != kEndRecordSignature || U16(record + 4) != 0 || U16(record + 6) != 0) return false;
    const std::uint32_t total = U16(record + 10);
    const std::uint64_t dirSize = U32(record + 12);
    const std::uint64_t dirOffset = U32(record + 16);
    // The directory must lie wholly before the end record, and an archive with no entries is
    // refused.
    if (total < 1 || dirSize >= e || dirOffset >= e || dirOffset + dirSize > e) return false;

    std::uint64_t consumed = 0;
    std::uint32_t entries = 0;
    std::uint32_t signature = 0;
    while (ReadU32(data_, size_, dirOffset + consumed, signature) && signature == kCentralSignature) {
        if (budget == 0) return false;
        --budget;
        // Keeps the fixed header inside the directory, and so inside the input, before its fields
        // are read below.
        if (consumed + kCentralSize > dirSize) return false;
        const std::uint8_t* header = data_ + dirOffset + consumed;
        const std::uint64_t localOffset = U32(header + 42);
        if (localOffset >= e) return false;
        // A local header may lie before or after the directory but not within it or right at its
        // end.
        if (localOffset >= dirOffset && localOffset <= dirOffset + dirSize) return false;
        // An 11-byte name with no extra field or comment gives 57, the distance to the next
        // record.
        const std::uint64_t length = kCentralSize + U16(header + 28) + U16(header + 30) + U16(header + 32);
        if (length > dirSize || consumed + length > dirSize) return false;
        std::uint32_t localSignature = 0;
        if (!ReadU32(data_, size_, localOffset, localSignature) || localSignature != kLocalSignature)
            return false;
        consumed += length;
        if (++entries == total) return true;
    }
    // Reached when fewer than total records were found; accepted only if the walk stopped at a
    // signature record.
    return ReadU32(data_, size_, dirOffset + consumed, signature) && signature == kSignatureRecord;
}

bool ZipPackage::ReadCentralDirectory() {
    const std::uint32_t total = U16(endRecord_.data() + 10);
    std::uint64_t at = U32(endRecord_.data() + 16);
    for (std::uint32_t i = 0; i < total; ++i) {
        std::uint32_t signature = 0;
        if (!ReadU32(data_, size_, at, signature)) return false;
        if (signature != kCentralSignature) return signature == kSignatureRecord;
        if (size_ - at < kCentralSize) return false;
        Part part;
        // An entry with bad headers is left out, but the walk goes on. try_emplace keeps the first
        // entry of a repeated name.
        if (part.ReadHeaders(data_, size_, at) == 0) parts_.try_emplace(part.Name(), part);
        const std::uint8_t* header = data_ + at;
        // May move past the input; the checks at the top of the next round catch that.
        at += kCentralSize + U16(header + 28) + U16(header + 30) + U16(header + 32);
    }
    return true;
}

bool ZipPackage::GetPart(std::string_view name, Part& out) const {
    // "/a/b.xml" finds "a/b.xml", while "//a" looks for "/a". When nothing is found, out is
    // unchanged.
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    const auto it = parts_.find(name);
    if (it == parts_.end()) return false;
    out = it->second;
    return true;
}

PartDataStatus ZipPackage::Extract(const Part& part, PartData& out) {
    // The budget shrinks with every inflated entry, including one extracted twice.
    return part.GetData(out, &inflateBudget_);
}

PartDataStatus ZipPackage::OpenStream(const Part& part, PartStream& out) {
    return out.Open(part, &inflateBudget_);
}

bool ZipPackage::GetPart(std::u16string_view name, Part& out) const {
    // The temporary string lives until the call returns, so the view into it stays valid during
    // the lookup.
    return GetPart(std::string_view(ToMultiByte(name, 65001)), out);
}

std::string ToMultiByte(std::u16string_view text, std::uint32_t /*codePage*/) {
    return Vexlor::Platform::ToUtf8(text);
}
