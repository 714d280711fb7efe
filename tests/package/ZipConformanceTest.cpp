// The end record's checks one by one, the digital signature record that may
// close the directory, and the CRC rule that covers only the local size.
#include "package/ZipPackage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/ZipWriter.h"

namespace {

// The pointer refers to the string's own buffer, so the string must stay alive and unchanged while
// it is used.
const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Zip fields are little-endian, so the loop starts at the highest byte: the bytes 34 12 give 0x12,
// then 0x1234. The cast to an unsigned byte keeps a char of 0x80 or more from being sign-extended
// into the higher bits.
std::uint32_t Get(const std::string& s, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

// Overwrites in place and keeps only the low width bytes: 500 in two bytes is stored as F4 01.
void Set(std::string& s, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// One stored entry and no comment: the end record is the last 22 bytes.
struct Archive {
    std::string bytes;
    std::size_t e = 0;  // end record offset
    std::uint32_t dirOffset = 0, dirSize = 0;
    Archive() {
        xftest::ZipWriter zip;
        zip.Add("a.xml", "<a/>", xftest::kStored);
        zip.Add("b.xml", "<b/>", xftest::kStored);
        bytes = zip.Finish();
        // 22 is the fixed length of an end record. An archive comment would follow it and make
        // this offset wrong.
        e = bytes.size() - 22;
        dirSize = Get(bytes, e + 12, 4);
        dirOffset = Get(bytes, e + 16, 4);
    }
};

TEST(ZipConformance, EndRecordChecks) {
    struct Case {
        const char* name;
        std::function<void(Archive&)> change;
        bool opens;
    };
    // Offsets from e are end record fields: 4 and 6 the disk numbers, 8 and 10 the entry counts,
    // 12 and 16 the directory's size and start, 20 the comment length. Offset 42 in the first
    // central header is the position of its local header. The directory ends where the record
    // starts, so a size one byte larger overlaps the record and one byte smaller cuts the last
    // header short.
    const Case cases[] = {
        {"sound", [](Archive&) {}, true},
        {"this disk 1", [](Archive& a) { Set(a.bytes, a.e + 4, 1, 2); }, false},
        {"directory disk 1", [](Archive& a) { Set(a.bytes, a.e + 6, 1, 2); }, false},
        {"entries on this disk not read", [](Archive& a) { Set(a.bytes, a.e + 8, 0, 2); }, true},
        {"comment length not read", [](Archive& a) { Set(a.bytes, a.e + 20, 500, 2); }, true},
        {"no entries", [](Archive& a) { Set(a.bytes, a.e + 10, 0, 2); }, false},
        {"fewer entries than stored", [](Archive& a) { Set(a.bytes, a.e + 10, 1, 2); }, true},
        {"more entries than stored", [](Archive& a) { Set(a.bytes, a.e + 10, 3, 2); }, false},
        {"size reaches the record", [](Archive& a) { Set(a.bytes, a.e + 12, std::uint32_t(a.e), 4); }, false},
        {"offset reaches the record", [](Archive& a) { Set(a.bytes, a.e + 16, std::uint32_t(a.e), 4); },
         false},
        {"directory runs into the record", [](Archive& a) { Set(a.bytes, a.e + 12, a.dirSize + 1, 4); },
         false},
        {"last header longer than the size", [](Archive& a) { Set(a.bytes, a.e + 12, a.dirSize - 1, 4); },
         false},
        {"local offset inside the directory",
         [](Archive& a) { Set(a.bytes, a.dirOffset + 42, a.dirOffset, 4); }, false},
        {"local offset without a local header", [](Archive& a) { Set(a.bytes, a.dirOffset + 42, 1, 4); },
         false},
        {"local offset at the record",
         [](Archive& a) { Set(a.bytes, a.dirOffset + 42, std::uint32_t(a.e), 4); }, false},
        {"directory offset off a header", [](Archive& a) { Set(a.bytes, a.e + 16, a.dirOffset + 1, 4); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh archive for each case keeps the changes from adding up, so each result comes
        // from one changed field.
        Archive a;
        c.change(a);
        ZipPackage package;
        EXPECT_EQ(package.Open(Bytes(a.bytes), std::uint32_t(a.bytes.size())), c.opens);
    }
}

TEST(ZipConformance, DigitalSignatureRecordClosesTheDirectory) {
    // The directory holds one entry and then a signature record; the end
    // record counts two entries and covers both.
    xftest::ZipWriter zip;
    zip.Add("a.xml", "<a/>", xftest::kStored);
    const std::string one = zip.Finish();
    const std::size_t e = one.size() - 22;
    // 0x05054b50 is the zip format's digital signature id. The other value stands for an unknown
    // record, which must make the open fail.
    for (const std::uint32_t signature : {0x05054b50u, 0x01234567u}) {
        SCOPED_TRACE(signature);
        std::string record = one.substr(e);
        Set(record, 10, 2, 2);
        // The extra 6 bytes are the 4-byte id and a 2-byte data length of 0. They go in after the
        // directory, so its start offset in the record stays right.
        Set(record, 12, Get(one, e + 12, 4) + 6, 4);
        std::string bytes = one.substr(0, e);
        xftest::PutLE(bytes, signature, 4);
        xftest::PutLE(bytes, 0, 2);
        bytes += record;
        ZipPackage package;
        const bool opens = package.Open(Bytes(bytes), std::uint32_t(bytes.size()));
        EXPECT_EQ(opens, signature == 0x05054b50u);
        if (opens) {
            // The signature record takes up one of the two counted entries but is not listed as a
            // part.
            EXPECT_EQ(package.Entries().size(), 1u);
            Part part;
            EXPECT_TRUE(package.GetPart(std::string_view("a.xml"), part));
        }
    }
}

TEST(ZipConformance, CrcCoversTheLocalSize) {
    const std::string text = "0123456789";
    struct Case {
        const char* name;
        std::uint16_t method;
        bool descriptor;
        std::uint32_t localSize;
        std::uint32_t crc;
        std::uint32_t status;
    };
    // The text has 10 bytes, but the check covers as many as the local header declares: with a
    // local size of 4 the CRC must be that of "0123", and the CRC of all ten gives status 7. A
    // local size of 0 leaves nothing to check and matches 0, the CRC of no bytes.
    const Case cases[] = {
        {"stored, leading bytes", xftest::kStored, false, 4, xftest::Crc32("0123"), 0},
        {"stored, whole crc against the leading bytes", xftest::kStored, false, 4, xftest::Crc32(text), 7},
        {"stored, empty local size", xftest::kStored, false, 0, 0, 0},
        {"deflated, leading bytes", xftest::kDeflated, false, 3, xftest::Crc32("012"), 0},
        // A data descriptor takes the central CRC and sizes.
        {"descriptor, central crc", xftest::kDeflated, true, 0, xftest::Crc32(text), 0},
        {"descriptor, wrong central crc", xftest::kStored, true, 0, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xftest::ZipWriter zip;
        xftest::ZipEntry& entry = zip.Add("p.xml", text, c.method);
        entry.crc = c.crc;
        if (c.descriptor) {
            entry.dataDescriptor = true;
        } else {
            // The central size stays at 10, and all ten bytes are expected back.
            entry.localUncompressedSize = c.localSize;
        }
        const std::string bytes = zip.Finish();
        ZipPackage package;
        ASSERT_TRUE(package.Open(Bytes(bytes), std::uint32_t(bytes.size())));
        Part part;
        ASSERT_TRUE(package.GetPart(std::string_view("p.xml"), part));
        PartData data;
        EXPECT_EQ(part.GetData(data), c.status);
        // The whole entry comes out, whatever part of it the CRC covered.
        EXPECT_EQ(std::string(data.text()), c.status == 0 ? text : "");
    }
}

}  // namespace

namespace {

TEST(ZipConformance, DeflateStreamEndingBeforeTheDeclaredSize) {
    // The stream ends early: the rest of the declared size is zero and the
    // CRC over the local size decides.
    const std::string text = "<a>ends early</a>";
    // 17 bytes of text and 6 zeros make 23, the size the entry declares below.
    const std::string padded = text + std::string(6, '\0');
    struct Case {
        const char* name;
        std::optional<std::uint32_t> localSize;
        std::uint32_t crc;
        std::uint32_t status;
    };
    // With a local size of 17 the CRC covers just the text, though 23 bytes come out. Without one
    // the local size follows the declared 23, so the CRC must include the six zeros, and that of
    // the text alone gives status 7.
    const Case cases[] = {
        {"local size is what the stream gives", std::uint32_t(text.size()), xftest::Crc32(text), 0},
        {"both sizes larger, crc of the padded bytes", std::nullopt, xftest::Crc32(padded), 0},
        {"both sizes larger, crc of the stream", std::nullopt, xftest::Crc32(text), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xftest::ZipWriter zip;
        xftest::ZipEntry& entry = zip.Add("p.xml", text, xftest::kDeflated);
        entry.uncompressedSize = std::uint32_t(padded.size());
        entry.localUncompressedSize = c.localSize;
        entry.crc = c.crc;
        const std::string bytes = zip.Finish();
        ZipPackage package;
        ASSERT_TRUE(package.Open(Bytes(bytes), std::uint32_t(bytes.size())));
        Part part;
        ASSERT_TRUE(package.GetPart(std::string_view("p.xml"), part));
        PartData data;
        EXPECT_EQ(part.GetData(data), c.status);
        // Strings compare over their full length, so the six trailing zeros must be there too.
        EXPECT_EQ(std::string(data.text()), c.status == 0 ? padded : "");
    }
}

}  // namespace
