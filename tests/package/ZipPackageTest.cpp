#include "package/ZipPackage.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ZipWriter.h"

namespace {

using xftest::ZipWriter;

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::uint32_t Size(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }

struct Opened {
    std::string bytes;
    ZipPackage package;
    bool ok = false;
    explicit Opened(std::string b) : bytes(std::move(b)) { ok = package.Open(Bytes(bytes), Size(bytes)); }
};

// Extracts one entry; the status and, on success, the text.
std::pair<std::uint32_t, std::string> Extract(const ZipPackage& package, std::string_view name) {
    Part part;
    if (!package.GetPart(name, part)) return {~0u, ""};
    PartData data;
    const PartDataStatus status = part.GetData(data);
    return {status, std::string(data.text())};
}

// The same through a PartStream read in pieces of the given size.
std::pair<std::uint32_t, std::string> Stream(const ZipPackage& package, std::string_view name,
                                             std::size_t piece) {
    Part part;
    if (!package.GetPart(name, part)) return {~0u, ""};
    PartStream stream;
    PartDataStatus status = stream.Open(part);
    std::string text;
    if (status == PartDataOk) {
        std::string buffer(piece, '\0');
        for (std::size_t n; (n = stream.Read(reinterpret_cast<std::uint8_t*>(buffer.data()), piece)) != 0;)
            text.append(buffer, 0, n);
        status = stream.Finish();
    }
    if (status != PartDataOk) text.clear();
    return {status, text};
}

TEST(ZipPackage, RefusesWhatIsNoPackage) {
    ZipPackage empty;
    EXPECT_FALSE(empty.Open(nullptr, 100));
    const std::string tiny(22, '\0');
    EXPECT_FALSE(ZipPackage().Open(Bytes(tiny), Size(tiny)));
    const std::string noise(4096, 'x');
    EXPECT_FALSE(ZipPackage().Open(Bytes(noise), Size(noise)));
    // An end record with no entries.
    ZipWriter zip;
    const std::string none = zip.Finish() + std::string(8, '\0');
    EXPECT_FALSE(ZipPackage().Open(Bytes(none), Size(none)));
}

TEST(ZipPackage, ExtractsStoredInPlaceAndDeflated) {
    ZipWriter zip;
    zip.Add("stored.xml", "<a>stored</a>", xftest::kStored);
    zip.Add("deflated.xml", std::string(10000, 'z') + "<b/>");
    zip.Add("empty.xml", "", xftest::kDeflated);
    zip.Add("empty-stored.xml", "", xftest::kStored);
    Opened z(zip.Finish());
    ASSERT_TRUE(z.ok);
    EXPECT_EQ(z.package.Entries().size(), 4u);

    EXPECT_EQ(Extract(z.package, "stored.xml"), std::make_pair(0u, std::string("<a>stored</a>")));
    EXPECT_EQ(Extract(z.package, "deflated.xml"), std::make_pair(0u, std::string(10000, 'z') + "<b/>"));
    // An empty deflated entry extracts (the inflate output may not be NULL).
    EXPECT_EQ(Extract(z.package, "empty.xml"), std::make_pair(0u, std::string()));
    EXPECT_EQ(Extract(z.package, "empty-stored.xml"), std::make_pair(0u, std::string()));

    // A stored entry is a view into the input, not a copy.
    Part part;
    ASSERT_TRUE(z.package.GetPart(std::string_view("stored.xml"), part));
    PartData data;
    ASSERT_EQ(part.GetData(data), PartDataOk);
    EXPECT_GE(data.data(), Bytes(z.bytes));
    EXPECT_LT(data.data(), Bytes(z.bytes) + z.bytes.size());
}

// The inflated entries of one package share a budget: what is taken stays
// taken, an entry larger than what is left answers NoBuffer before its
// buffer is made, and stored entries cost nothing.
TEST(ZipPackage, InflatedEntriesShareOneBudget) {
    ZipWriter zip;
    zip.Add("a.xml", std::string(1000, 'a'));
    zip.Add("b.xml", std::string(3000, 'b'));
    zip.Add("c.xml", std::string(50000, 'c'), xftest::kStored);
    Opened z(zip.Finish());
    ASSERT_TRUE(z.ok);
    Part a, b, c;
    ASSERT_TRUE(z.package.GetPart(std::string_view("a.xml"), a));
    ASSERT_TRUE(z.package.GetPart(std::string_view("b.xml"), b));
    ASSERT_TRUE(z.package.GetPart(std::string_view("c.xml"), c));
    PartData data;
    std::uint64_t budget = 3500;
    EXPECT_EQ(a.GetData(data, &budget), PartDataOk);
    EXPECT_EQ(budget, 2500u);
    EXPECT_EQ(b.GetData(data, &budget), PartDataNoBuffer);
    EXPECT_EQ(data.size(), 0u);
    EXPECT_EQ(budget, 2500u);
    EXPECT_EQ(c.GetData(data, &budget), PartDataOk);
    EXPECT_EQ(budget, 2500u);
    EXPECT_EQ(a.GetData(data, &budget), PartDataOk);
    EXPECT_EQ(b.GetData(data), PartDataOk);  // no budget given: none applies

    // The package's own budget, taken by every extraction through it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(z.package.Extract(b, data), PartDataOk);
    EXPECT_EQ(std::string(data.text()), std::string(3000, 'b'));
}

TEST(ZipPackage, FindsEndRecordBeforeCommentWithFakeRecord) {
    ZipWriter zip;
    zip.Add("a.xml", "<a/>");
    std::string fake;
    xftest::PutLE(fake, 0x06054b50, 4);
    fake += std::string(18, '\x7f');  // fails the checks
    zip.comment = "note " + fake + " end";
    Opened z(zip.Finish());
    ASSERT_TRUE(z.ok);
    EXPECT_EQ(Extract(z.package, "a.xml").second, "<a/>");
}

TEST(ZipPackage, LookupRules) {
    ZipWriter zip;
    zip.Add("xl/workbook.xml", "first");
    zip.Add("xl/workbook.xml", "second");  // the first of a name wins
    zip.Add(
        "xl/B\xC3\xBC"
        "cher.xml",
        "umlaut");
    Opened z(zip.Finish());
    ASSERT_TRUE(z.ok);
    EXPECT_EQ(Extract(z.package, "xl/workbook.xml").second, "first");
    EXPECT_EQ(Extract(z.package, "/xl/workbook.xml").second, "first");
    Part part;
    EXPECT_FALSE(z.package.GetPart(std::string_view("xl/Workbook.xml"), part));
    EXPECT_FALSE(z.package.GetPart(std::string_view("//xl/workbook.xml"), part));
    EXPECT_TRUE(z.package.GetPart(std::u16string_view(u"/xl/B\u00FCcher.xml"), part));
    EXPECT_EQ(part.Name(),
              "xl/B\xC3\xBC"
              "cher.xml");
}

TEST(ZipPackage, IndexesByLocalNameAndReadsDataDescriptors) {
    ZipWriter zip;
    zip.Add("central-name", "<x/>").localName = "local-name";
    xftest::ZipEntry& described = zip.Add("described.xml", std::string(500, 'd'));
    described.dataDescriptor = true;
    Opened z(zip.Finish());
    ASSERT_TRUE(z.ok);
    Part part;
    EXPECT_FALSE(z.package.GetPart(std::string_view("central-name"), part));
    EXPECT_EQ(Extract(z.package, "local-name").second, "<x/>");
    EXPECT_EQ(Extract(z.package, "described.xml"), std::make_pair(0u, std::string(500, 'd')));
}

TEST(ZipPackage, ExtractionStatuses) {
    struct Case {
        const char* name;
        void (*damage)(xftest::ZipEntry&);
        std::uint32_t status;
        std::size_t zeroTail = 0;  // on success: zero bytes after the data
    };
    const Case cases[] = {
        {"stored bad crc",
         [](xftest::ZipEntry& e) {
             e.method = 0;
             e.crc = 0x12345678;
         },
         7},
        {"deflated bad crc", [](xftest::ZipEntry& e) { e.crc = 1; }, 7},
        {"local size beyond data", [](xftest::ZipEntry& e) { e.localUncompressedSize = 9999; }, 7},
        {"deflated compressed size 0", [](xftest::ZipEntry& e) { e.compressedSize = 0; }, 5},
        {"method 12", [](xftest::ZipEntry& e) { e.method = 12; }, 6},
        {"method 9 (deflate64)", [](xftest::ZipEntry& e) { e.method = 9; }, 6},
        {"version 45", [](xftest::ZipEntry& e) { e.versionNeeded = 45; }, 6},
        {"version 10", [](xftest::ZipEntry& e) { e.versionNeeded = 10; }, 0},
        // The high byte is the writer's host system (3: Unix), not part of the version.
        {"version 20 from a Unix writer", [](xftest::ZipEntry& e) { e.versionNeeded = 0x0314; }, 0},
        {"version 45 from a Unix writer", [](xftest::ZipEntry& e) { e.versionNeeded = 0x032D; }, 6},
        {"stored beyond the input",
         [](xftest::ZipEntry& e) {
             e.method = 0;
             e.uncompressedSize = 1u << 30;
         },
         5},
        {"compressed beyond the input", [](xftest::ZipEntry& e) { e.compressedSize = 1u << 30; }, 5},
        {"garbage deflate", [](xftest::ZipEntry& e) { e.payload = std::string(40, '\xff'); }, 5},
        {"truncated deflate", [](xftest::ZipEntry& e) { e.payload = xftest::Deflate(e.data).substr(0, 10); },
         5},
        // The stream ends before the declared size: the zero tail fails the CRC.
        {"declared larger than produced", [](xftest::ZipEntry& e) { e.uncompressedSize = 3000; }, 7},
        {"declared smaller than produced", [](xftest::ZipEntry& e) { e.uncompressedSize = 100; }, 5},
        // The CRC covers the local size: the real data, so the zero tail stays.
        {"declared larger than the data the local header covers",
         [](xftest::ZipEntry& e) {
             e.uncompressedSize = 3000;
             e.localUncompressedSize = 2004;
         },
         0, 996},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipWriter zip;
        c.damage(zip.Add("p.xml", std::string(2000, 'q') + "tail"));
        zip.Add("next.xml", "<next/>");
        Opened z(zip.Finish());
        ASSERT_TRUE(z.ok);
        const auto [status, text] = Extract(z.package, "p.xml");
        EXPECT_EQ(status, c.status);
        if (status != 0) {
            EXPECT_TRUE(text.empty());
        } else {
            EXPECT_EQ(text, std::string(2000, 'q') + "tail" + std::string(c.zeroTail, '\0'));
        }
        // Read in pieces, every entry gives what it gives whole.
        for (const std::size_t piece : {1, 7, 4096}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(Stream(z.package, "p.xml", piece), std::make_pair(status, text));
        }
        EXPECT_EQ(Extract(z.package, "next.xml").second, "<next/>");
    }
}

TEST(ZipPackage, HugeDeclaredSizeIsDamagedWithoutAllocating) {
    // About 200 bytes that claim 4 GiB: refused before any allocation.
    ZipWriter zip;
    xftest::ZipEntry& e = zip.Add("xl/worksheets/sheet1.xml", "<worksheet/>");
    e.uncompressedSize = 0xFFFFFFFFu;
    e.localUncompressedSize = 0xFFFFFFFFu;
    Opened z(zip.Finish());
    ASSERT_TRUE(z.ok);
    EXPECT_LT(z.bytes.size(), 300u);
    EXPECT_EQ(Extract(z.package, "xl/worksheets/sheet1.xml").first, 5u);
}

TEST(ZipPackage, HeadersOutsideTheInputAreRefused) {
    {
        // A local header offset past the end fails the directory checks.
        ZipWriter zip;
        zip.Add("a.xml", "<a/>").localHeaderOffset = 0x7FFFFFF0u;
        Opened z(zip.Finish());
        EXPECT_FALSE(z.ok);
    }
    {
        // A local name length that runs past the input leaves the entry out.
        ZipWriter zip;
        zip.Add("a.xml", "<a/>");
        std::string bytes = zip.Finish();
        bytes[26] = '\xff';
        bytes[27] = '\xff';
        Opened z(bytes);
        Part part;
        EXPECT_FALSE(z.package.GetPart(std::string_view("a.xml"), part));
    }
    {
        // A local extra length that puts the data past the input.
        ZipWriter zip;
        zip.Add("a.xml", "<a/>", xftest::kStored);
        std::string bytes = zip.Finish();
        bytes[28] = '\xff';
        bytes[29] = '\xff';
        Opened z(bytes);
        ASSERT_TRUE(z.ok);
        EXPECT_EQ(Extract(z.package, "a.xml").first, 5u);
    }
    {
        // The directory offset of the end record points past the directory.
        ZipWriter zip;
        zip.Add("a.xml", "<a/>");
        zip.directoryOffset = 0xFFFFFF00u;
        EXPECT_FALSE(Opened(zip.Finish()).ok);
    }
}

TEST(ZipPackage, ManyFakeEndRecordsCostBoundedWork) {
    // A directory of many entries and a comment packed with end records that
    // each point at it with an entry count it cannot satisfy. Unbounded, every
    // fake walks the whole directory.
    ZipWriter zip;
    for (int i = 0; i < 30000; ++i) zip.Add("e" + std::to_string(i), "", xftest::kStored);
    const std::string probe = zip.Finish();
    // Directory offset and size from the real end record.
    const std::uint8_t* end = Bytes(probe) + probe.size() - 22;
    const std::uint32_t size = end[12] | end[13] << 8 | end[14] << 16 | end[15] << 24;
    const std::uint32_t offset = end[16] | end[17] << 8 | end[18] << 16 | end[19] << 24;
    std::string fakes;
    while (fakes.size() + 22 < 65000) {
        xftest::PutLE(fakes, 0x06054b50, 4);
        xftest::PutLE(fakes, 0, 4);
        xftest::PutLE(fakes, 65535, 2);
        xftest::PutLE(fakes, 65535, 2);
        xftest::PutLE(fakes, size, 4);
        xftest::PutLE(fakes, offset, 4);
        xftest::PutLE(fakes, 0, 2);
    }
    zip.comment = fakes;
    Opened z(zip.Finish());
    // The walk budget runs out among the fakes: the package does not open.
    EXPECT_FALSE(z.ok);
}

TEST(ZipPackage, ToMultiByteWritesUtf8) {
    EXPECT_EQ(ToMultiByte(u"abc"), "abc");
    EXPECT_EQ(ToMultiByte(u"\u00FC\u20AC"), "\xC3\xBC\xE2\x82\xAC");
    EXPECT_EQ(ToMultiByte(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ToMultiByte(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
