/*
 * Serialises the collected entries into a zip archive in memory: local headers with their
 * payloads, then the central directory, then the end record. Finish walks the entries twice, and
 * the offsets noted in the first pass are matched by position in the second, so both must keep the
 * same order. Values are computed from the data unless an override is set. Finish changes no
 * member, so it can be called again after further edits.
 */
#include "support/ZipWriter.h"

#include <stdexcept>
#include <vector>

#include <zlib.h>

namespace xftest {

ZipEntry& ZipWriter::Add(std::string name, std::string data, std::uint16_t method) {
    // A deque keeps references to its elements valid when it grows at the end, which lets callers
    // hold on to the returned entry while adding more.
    ZipEntry& entry = entries_.emplace_back();
    entry.name = std::move(name);
    entry.data = std::move(data);
    entry.method = method;
    return entry;
}

void PutLE(std::string& out, std::uint64_t value, int bytes) {
    // Lowest byte first: 0x1234 in two bytes gives 34 12. Higher bytes that do not fit the width
    // are dropped.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t Crc32(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string Deflate(std::string_view data) {
    z_stream stream{};
    // Negative window bits select raw deflate with a 32 KiB window and no zlib header or trailer,
    // the form zip entries hold.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The bound covers the worst case, so a single call with Z_FINISH can complete the stream; the
    // unused tail is cut off afterwards.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    // Runs before the result is checked so that the stream's memory is freed on the throwing path
    // too.
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

std::string ZipWriter::Finish() const {
    std::string out = prefix;
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> payloads;
    for (const ZipEntry& e : entries_) {
        std::string payload = e.payload ? *e.payload : (e.method == kDeflated ? Deflate(e.data) : e.data);
        const std::uint32_t crc = e.crc.value_or(Crc32(e.data));
        const std::uint32_t csize = e.compressedSize.value_or(static_cast<std::uint32_t>(payload.size()));
        const std::uint32_t usize = e.uncompressedSize.value_or(static_cast<std::uint32_t>(e.data.size()));
        const std::string& localName = e.localName ? *e.localName : e.name;
        // Taken before the header is written and counted from the start of the output, prefix
        // included: a 10-byte prefix puts the first header at 10.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        PutLE(out, 0x04034b50, 4);
        PutLE(out, e.versionNeeded, 2);
        PutLE(out, e.dataDescriptor ? 8 : 0, 2);
        PutLE(out, e.method, 2);
        PutLE(out, 0, 2);     // time
        PutLE(out, 0x21, 2);  // date: 1980-01-01
        PutLE(out, e.dataDescriptor ? 0 : crc, 4);
        PutLE(out, e.dataDescriptor ? 0 : csize, 4);
        // With a data descriptor the zero wins, even over a local size override.
        PutLE(out, e.dataDescriptor ? 0 : e.localUncompressedSize.value_or(usize), 4);
        PutLE(out, localName.size(), 2);
        PutLE(out, e.localExtra.size(), 2);
        out += localName;
        out += e.localExtra;
        out += payload;
        if (e.dataDescriptor) {
            PutLE(out, 0x08074b50, 4);
            PutLE(out, crc, 4);
            PutLE(out, csize, 4);
            PutLE(out, usize, 4);
        }
    }
    const std::uint32_t directoryStart = static_cast<std::uint32_t>(out.size());
    std::uint16_t count = 0;
    std::size_t index = 0;
    for (const ZipEntry& e : entries_) {
        // The index advances before omitted entries are skipped; otherwise each later entry would
        // get its predecessor's offset.
        const std::uint32_t offset = offsets[index++];
        if (e.omitFromDirectory) continue;
        ++count;
        std::string payload = e.payload ? *e.payload : (e.method == kDeflated ? Deflate(e.data) : e.data);
        PutLE(out, 0x02014b50, 4);
        PutLE(out, 20, 2);  // version made by
        PutLE(out, e.versionNeeded, 2);
        PutLE(out, e.dataDescriptor ? 8 : 0, 2);
        PutLE(out, e.method, 2);
        PutLE(out, 0, 2);
        PutLE(out, 0x21, 2);
        PutLE(out, e.crc.value_or(Crc32(e.data)), 4);
        PutLE(out, e.compressedSize.value_or(static_cast<std::uint32_t>(payload.size())), 4);
        PutLE(out, e.uncompressedSize.value_or(static_cast<std::uint32_t>(e.data.size())), 4);
        PutLE(out, e.name.size(), 2);
        PutLE(out, e.centralExtra.size(), 2);
        PutLE(out, e.comment.size(), 2);
        PutLE(out, 0, 2);  // disk
        PutLE(out, 0, 2);  // internal attributes
        PutLE(out, 0, 4);  // external attributes
        PutLE(out, e.localHeaderOffset.value_or(offset), 4);
        out += e.name;
        out += e.centralExtra;
        out += e.comment;
    }
    const std::uint32_t directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;
    PutLE(out, 0x06054b50, 4);
    PutLE(out, 0, 2);
    PutLE(out, 0, 2);
    // Written twice, for this disk and for the whole archive. Omitted entries are not counted,
    // while an override replaces both.
    PutLE(out, entryCount.value_or(count), 2);
    PutLE(out, entryCount.value_or(count), 2);
    PutLE(out, directorySize, 4);
    PutLE(out, directoryOffset.value_or(directoryStart), 4);
    PutLE(out, comment.size(), 2);
    out += comment;
    return out;
}

}  // namespace xftest
