// A tiny zip writer for test fixtures: stored and deflated entries, data
// descriptors, duplicate names, chosen method, version, CRC and sizes, extra
// fields and an archive comment, so that each fixture is a few lines.
//
//   xftest::ZipWriter zip;
//   zip.Add("[Content_Types].xml", contentTypes);
//   zip.Add("xl/workbook.xml", workbook, xftest::kStored).crc = 0x1234;  // bad CRC
//   std::string bytes = zip.Finish();
//
// Every override is written as given, so damaged packages are just as easy
// to build as sound ones. Tested by tests/package/ZipPackageTest.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace xftest {

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

struct ZipEntry {
    std::string name;                  // written to both the local and the central header
    std::string data;                  // the uncompressed content
    std::uint16_t method = kDeflated;  // 0 stores, 8 deflates, any other stores the bytes as they are
    std::uint16_t versionNeeded = 20;
    bool dataDescriptor = false;  // flag bit 3: zero CRC and sizes locally, a descriptor after the data

    // Overrides; each replaces the computed value in both headers unless said.
    std::optional<std::string> payload;    // the bytes after the local header
    std::optional<std::string> localName;  // the local header's name only
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressedSize;
    std::optional<std::uint32_t> uncompressedSize;
    std::optional<std::uint32_t> localUncompressedSize;  // the local header's size only
    std::optional<std::uint32_t> localHeaderOffset;      // the central header's offset only
    std::string localExtra;
    std::string centralExtra;
    std::string comment;
    bool omitFromDirectory = false;  // local header and data only
};

class ZipWriter {
public:
    // Adds an entry; the reference stays valid for further overrides.
    ZipEntry& Add(std::string name, std::string data, std::uint16_t method = kDeflated);

    // The archive comment after the end record.
    std::string comment;
    // Bytes written before the first local header.
    std::string prefix;
    // Overrides of the end record (entry count, directory offset).
    std::optional<std::uint16_t> entryCount;
    std::optional<std::uint32_t> directoryOffset;

    // The whole archive.
    [[nodiscard]] std::string Finish() const;

private:
    std::deque<ZipEntry> entries_;
};

// Raw deflate (no zlib header) of the bytes, at the best compression.
[[nodiscard]] std::string Deflate(std::string_view data);

// zlib's CRC-32 of the bytes.
[[nodiscard]] std::uint32_t Crc32(std::string_view data);

// Appends a little-endian integer of the given byte width.
void PutLE(std::string& out, std::uint64_t value, int bytes);

}  // namespace xftest
