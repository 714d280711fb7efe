#include "package/ZipPackage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <zlib.h>

#include "base/Utf.h"

namespace {

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kSignatureRecord = 0x05054b50;
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kCentralSize = 46;
constexpr std::uint64_t kLocalSize = 30;

// Deflate cannot expand one input byte to more than 1032 output bytes (a
// 258-byte match coded in two bits); the constant covers block headers.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1024;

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
    return ::operator new(static_cast<std::size_t>(items) * size, std::nothrow);
}
void InflateFree(voidpf, voidpf block) { ::operator delete(block); }

// A bounds-checked little-endian read: false when [at, at + width) leaves the input.
bool ReadU32(const std::uint8_t* data, std::uint64_t size, std::uint64_t at, std::uint32_t& v) {
    if (at > size || size - at < 4) return false;
    v = U32(data + at);
    return true;
}

}  // namespace

// ---- PartData ---------------------------------------------------------------

void PartData::SetView(const std::uint8_t* data, std::size_t size) {
    owned_.reset();
    data_ = data;
    size_ = size;
}

void PartData::SetOwned(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size) {
    owned_ = std::move(buffer);
    data_ = owned_.get();
    size_ = size;
}

// ---- Part -------------------------------------------------------------------

Part::Part() {
    PutU32(central_.data(), kCentralSignature);
    central_[4] = 20;  // version made by
    central_[6] = 20;  // version needed
    PutU32(local_.data(), kLocalSignature);
    local_[4] = 20;
}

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
    if (size - localOffset - kLocalSize < nameLength) return 2;
    std::memcpy(local_.data(), local, kLocalSize);
    if (U32(local) != kLocalSignature) return 2;

    input_ = input;
    inputSize_ = inputSize;
    dataOffset_ = localOffset + kLocalSize + nameLength + extraLength;
    name_.assign(reinterpret_cast<const char*>(local + kLocalSize), nameLength);

    // With a data descriptor the local CRC and sizes are zero; take the central ones.
    if (U16(local_.data() + 6) & 0x8) {
        std::memcpy(local_.data() + 14, central_.data() + 16, 12);
    }
    return 0;
}

PartDataStatus Part::GetData(PartData& out, std::uint64_t* budget) const {
    out = PartData();
    const std::uint16_t method = Method();
    // The high byte names the writer's host system; only the low byte is a version.
    const std::uint8_t version = VersionNeeded() & 0xFF;
    if ((method & 0xFFF7) != 0 || (version != 10 && version != 20)) return PartDataUnsupported;
    if (!input_) return PartDataDamaged;

    const std::uint32_t size = UncompressedSize();
    PartData result;
    if (method == 0) {
        // Stored: handed out in place, after checking that it lies in the input.
        if (dataOffset_ > inputSize_ || inputSize_ - dataOffset_ < size) return PartDataDamaged;
        result.SetView(input_ + dataOffset_, size);
    } else {
        // Check what the compressed data can produce before allocating for it.
        const std::uint64_t compressed = CompressedSize();
        if (compressed == 0) return PartDataDamaged;
        if (dataOffset_ > inputSize_ || inputSize_ - dataOffset_ < compressed) return PartDataDamaged;
        if (size > compressed * kMaxDeflateRatio + kDeflateSlack) return PartDataDamaged;
        if (budget) {
            if (size > *budget) return PartDataNoBuffer;
            *budget -= size;
        }
        std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size ? size : 1]);
        if (!buffer) return PartDataNoBuffer;
        const PartDataStatus status = Inflate(buffer.get(), size);
        if (status != PartDataOk) return status;
        result.SetOwned(std::move(buffer), size);
    }

    const std::uint32_t localSize = U32(local_.data() + 22);
    if (localSize > result.size()) return PartDataCrcMismatch;
    const uLong crc =
        crc32_z(0L, result.data() ? result.data() : reinterpret_cast<const Bytef*>(""), localSize);
    if (static_cast<std::uint32_t>(crc) != U32(local_.data() + 14)) return PartDataCrcMismatch;
    out = std::move(result);
    return PartDataOk;
}

PartDataStatus Part::Inflate(std::uint8_t* buffer, std::uint32_t size) const {
    z_stream stream{};
    stream.zalloc = InflateAlloc;
    stream.zfree = InflateFree;
    switch (inflateInit2(&stream, -15)) {
        case Z_OK: break;
        case Z_MEM_ERROR: return PartDataNoBuffer;
        default: return PartDataInflateInitFailed;
    }
    stream.next_in = const_cast<Bytef*>(input_ + dataOffset_);
    stream.avail_in = CompressedSize();
    stream.next_out = buffer;  // never NULL, also for an empty entry
    stream.avail_out = size;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (rc == Z_MEM_ERROR) return PartDataNoBuffer;
    if (rc != Z_STREAM_END) return PartDataDamaged;
    // A stream that ends short of the declared size leaves a zero tail; the
    // CRC over the local size decides whether that is the entry.
    std::memset(buffer + produced, 0, size - produced);
    return PartDataOk;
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
    for (std::uint64_t e = size - kEndRecordSize; e >= 1; --e) {
        if (data_[e] != 0x50 || U32(data_ + e) != kEndRecordSignature) continue;
        if (ValidateEndOfCentralDirectory(e, budget)) {
            std::memcpy(endRecord_.data(), data_ + e, kEndRecordSize);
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
    if (total < 1 || dirSize >= e || dirOffset >= e || dirOffset + dirSize > e) return false;

    std::uint64_t consumed = 0;
    std::uint32_t entries = 0;
    std::uint32_t signature = 0;
    while (ReadU32(data_, size_, dirOffset + consumed, signature) && signature == kCentralSignature) {
        if (budget == 0) return false;
        --budget;
        if (consumed + kCentralSize > dirSize) return false;
        const std::uint8_t* header = data_ + dirOffset + consumed;
        const std::uint64_t localOffset = U32(header + 42);
        if (localOffset >= e) return false;
        if (localOffset >= dirOffset && localOffset <= dirOffset + dirSize) return false;
        const std::uint64_t length = kCentralSize + U16(header + 28) + U16(header + 30) + U16(header + 32);
        if (length > dirSize || consumed + length > dirSize) return false;
        std::uint32_t localSignature = 0;
        if (!ReadU32(data_, size_, localOffset, localSignature) || localSignature != kLocalSignature)
            return false;
        consumed += length;
        if (++entries == total) return true;
    }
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
        if (part.ReadHeaders(data_, size_, at) == 0) parts_.try_emplace(part.Name(), part);
        const std::uint8_t* header = data_ + at;
        at += kCentralSize + U16(header + 28) + U16(header + 30) + U16(header + 32);
    }
    return true;
}

bool ZipPackage::GetPart(std::string_view name, Part& out) const {
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    const auto it = parts_.find(name);
    if (it == parts_.end()) return false;
    out = it->second;
    return true;
}

PartDataStatus ZipPackage::Extract(const Part& part, PartData& out) {
    return part.GetData(out, &inflateBudget_);
}

bool ZipPackage::GetPart(std::u16string_view name, Part& out) const {
    return GetPart(std::string_view(ToMultiByte(name, 65001)), out);
}

std::string ToMultiByte(std::u16string_view text, std::uint32_t /*codePage*/) {
    return Vexlor::Platform::ToUtf8(text);
}
