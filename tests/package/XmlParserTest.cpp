/*
 * Runs XML parts out of ZIP packages, and plain XML strings, through the parser and checks the
 * outcome by the int that is thrown. ZipWriter builds a package in memory, a test may damage an
 * entry before Package finishes and opens it, ParsePart finds and parses one part, and Counter
 * counts the nodes that arrive. ThrownCode turns the outcome into a number: -1 for a normal
 * return, 3 for a memory or block limit, 4 for a damaged part, 9 for a missing part or refused
 * XML. The last test changes bytes at random and accepts no outcome besides these.
 */
#include "package/XMLParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "package/XmlNames.h"
#include "support/TextHelpers.h"
#include "support/ZipWriter.h"

namespace {

using namespace Vexlor::Import;
using Parsers::ParsePart;
using Parsers::ParseXml;

// Keeps only totals, so a text delivered in two pieces would show as texts == 2 even though
// textLength stayed the same.
class Counter : public Parsers::XmlNodeReceiver {
public:
    int starts = 0, ends = 0, texts = 0;
    std::size_t textLength = 0;
    void OnElementStart(std::shared_ptr<DOM::Element>) override { ++starts; }
    void OnElementEnd(std::int32_t, std::int32_t) override { ++ends; }
    void OnTextNode(std::shared_ptr<DOM::TextNode> t) override {
        ++texts;
        textLength += t->text.size();
    }
};

// The thrown result of a call, or -1 when it returns.
template <typename F>
int ThrownCode(F&& f) {
    // Only an int is caught. An exception of another type passes through and fails the calling
    // test, which the robustness test relies on. As -1 stands for a normal return, it cannot also
    // serve as a thrown code.
    try {
        f();
    } catch (int code) {
        return code;
    }
    return -1;
}

// Holds the archive together with its reader. The bytes are declared first and so are built first,
// and they stay in place while parts are read. Finish is called here, so every change to an entry
// must be made before a Package is constructed.
struct Package {
    std::string bytes;
    ZipPackage zip;
    explicit Package(const xftest::ZipWriter& writer) : bytes(writer.Finish()) {
        // ASSERT cannot be used in a constructor; after a failed EXPECT the test goes on with an
        // unopened zip.
        EXPECT_TRUE(zip.Open(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             static_cast<std::uint32_t>(bytes.size())));
    }
};

// The two flags at the end of ParsePart settle what a missing part means: true, false throws 9;
// true, true returns true; false, false returns false. In none of these cases does the receiver
// hear anything.
TEST(ParsePart, MissingPartRules) {
    xftest::ZipWriter writer;
    writer.Add("xl/workbook.xml", "<workbook/>");
    // Damaged twice: the checksum is wrong and <a> is never closed. The expected answer is 4, so
    // the damage outranks the XML error, which would give 9.
    writer.Add("xl/bad.xml", "<a>", xftest::kStored).crc = 1;
    Package p(writer);
    Counter c;
    EXPECT_EQ(ThrownCode([&] { (void)ParsePart(p.zip, u"/xl/missing.xml", c, true, false); }), 9);
    EXPECT_TRUE(ParsePart(p.zip, u"/xl/missing.xml", c, true, true));
    EXPECT_FALSE(ParsePart(p.zip, u"/xl/missing.xml", c, false, false));
    EXPECT_EQ(c.starts, 0);
    EXPECT_TRUE(ParsePart(p.zip, u"/xl/workbook.xml", c, true, false));
    EXPECT_EQ(c.starts, 1);
    // A stored CRC that does not match.
    EXPECT_EQ(ThrownCode([&] { (void)ParsePart(p.zip, u"/xl/bad.xml", c, true, false); }), 4);
}

TEST(ParsePart, DamagedPartsAreReadErrorsBeforeTheirXml) {
    // An empty part is checked like any other, and a damaged part fails as
    // damaged however its bytes would parse.
    xftest::ZipWriter writer;
    // The CRC-32 of no bytes is 0, so a stored 1 cannot match even though there is nothing to
    // read.
    writer.Add("xl/empty-bad-crc.xml", "", xftest::kStored).crc = 1;
    writer.Add("xl/empty-deflated-bad-crc.xml", "").crc = 1;
    // In a deflate stream that starts with 0xFF the first block has type 3, which the format
    // reserves, so inflating fails at once.
    writer.Add("xl/empty-garbage.xml", "").payload = std::string(8, '\xff');
    writer.Add("xl/empty.xml", "", xftest::kStored);
    writer.Add("xl/garbage.xml", "<a/>").payload = std::string(8, '\xff');
    Package p(writer);
    Counter c;
    for (const char16_t* name : {u"/xl/empty-bad-crc.xml", u"/xl/empty-deflated-bad-crc.xml",
                                 u"/xl/empty-garbage.xml", u"/xl/garbage.xml"}) {
        SCOPED_TRACE(xftest::Narrow(name));
        EXPECT_EQ(ThrownCode([&] { (void)ParsePart(p.zip, name, c, true, false); }), 4);
    }
    // A sound empty part is XML that is not well formed.
    EXPECT_EQ(ThrownCode([&] { (void)ParsePart(p.zip, u"/xl/empty.xml", c, true, false); }), 9);
    EXPECT_EQ(c.starts, 0);
}

// Parts are parsed as they inflate, so the XML may fail, or stop at a
// limit, before the part's sizes and checksum are known: the rest is then
// inflated unparsed, and a damaged part is a read error (4) whatever its
// XML; a sound one answers for its XML (9, or 3 for a tag past the
// parser's block limit).
TEST(ParsePart, DamagedPartsAnswerAsDamagedWhereverTheParseStops) {
    // 3 MiB of blanks put the end of the XML far behind its start, yet they deflate to a small
    // part.
    const std::string blanks(3 << 20, ' ');
    const std::string sound = "<a>" + blanks + "<b/></a>";
    // The wrong end tag stands within the first ten bytes, with all the blanks still to be
    // inflated after it.
    const std::string earlyError = "<a><b></a>" + blanks;
    const std::string lateError = "<a>" + blanks + "<b></a>";
    // The attribute value alone has as many bytes as the limit, so the whole tag goes past it.
    const std::string hugeTag = "<a><b c=\"" + std::string(SaxReader::kMaxParserBlockBytes, 'x') + "\"/></a>";
    struct Case {
        const char* name;
        // A reference, so the megabyte strings above are not copied for each case; they must
        // outlive the table.
        const std::string& xml;
        enum { None, BadCrc, CutShort, LongerDeclared } damage;
        int code;  // -1: parsed
    };
    const Case cases[] = {
        {"sound", sound, Case::None, -1},
        {"bad checksum", sound, Case::BadCrc, 4},
        {"cut short", sound, Case::CutShort, 4},
        {"declared longer than it inflates", sound, Case::LongerDeclared, 4},
        {"XML error in the first stretch", earlyError, Case::None, 9},
        {"XML error in the first stretch, bad checksum", earlyError, Case::BadCrc, 4},
        {"XML error in the last stretch", lateError, Case::None, 9},
        {"XML error in the last stretch, cut short", lateError, Case::CutShort, 4},
        {"tag past the block limit", hugeTag, Case::None, 3},
        {"tag past the block limit, bad checksum", hugeTag, Case::BadCrc, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xftest::ZipWriter writer;
        xftest::ZipEntry& entry = writer.Add("xl/part.xml", c.xml);
        switch (c.damage) {
            case Case::None: break;
            // Flipping one bit of the true checksum makes sure that it differs.
            case Case::BadCrc: entry.crc = xftest::Crc32(c.xml) ^ 1; break;
            case Case::CutShort: {
                const std::string deflated = xftest::Deflate(c.xml);
                // Drops the last quarter of the deflated bytes, and with it the end of the stream.
                // In the case with the late XML error the faulty tag is lost too, and the answer
                // is 4.
                entry.payload = deflated.substr(0, deflated.size() * 3 / 4);
                break;
            }
            case Case::LongerDeclared:
                // Everything inflates, but 100 bytes fewer come out than declared, which counts as
                // damage.
                entry.uncompressedSize = static_cast<std::uint32_t>(c.xml.size() + 100);
                break;
        }
        Package p(writer);
        Counter counter;
        EXPECT_EQ(ThrownCode([&] { (void)ParsePart(p.zip, u"/xl/part.xml", counter, true, false); }), c.code);
        if (c.code == -1) {
            // One start for a and one for b.
            EXPECT_EQ(counter.starts, 2);
        }
    }
}

TEST(ParsePart, HugeDeclaredSizeIsAReadError) {
    // About 200 bytes that declare 4 GiB: result 4 at once, nothing allocated.
    xftest::ZipWriter writer;
    xftest::ZipEntry& e = writer.Add("xl/workbook.xml", "<workbook/>");
    // Both size fields get the same huge value, so they agree with each other and only the claim
    // itself can be refused.
    e.uncompressedSize = 0xFFFFFFFFu;
    e.localUncompressedSize = 0xFFFFFFFFu;
    Package p(writer);
    Counter c;
    EXPECT_EQ(ThrownCode([&] { (void)ParsePart(p.zip, u"/xl/workbook.xml", c, true, false); }), 4);
}

TEST(ParsePart, ParserThatCannotBeMadeIsOutOfMemory) {
    xftest::ZipWriter writer;
    writer.Add("xl/workbook.xml", "<workbook/>");
    Package p(writer);
    Counter c;
    // Arms a failure that is used up by the next parser made, so no other parse may come between
    // this and the call it is meant for.
    FailNextSaxParserCreation();
    EXPECT_EQ(ThrownCode([&] { (void)ParsePart(p.zip, u"/xl/workbook.xml", c, true, false); }), 3);
    EXPECT_EQ(c.starts, 0);
    EXPECT_TRUE(ParsePart(p.zip, u"/xl/workbook.xml", c, true, false));  // only the next one failed
}

TEST(ParsePart, FindsTolerantNames) {
    xftest::ZipWriter writer;
    // The entry is stored with backslashes and without a leading slash, and is still found by its
    // part name. Letter case does count: sheet1 does not find Sheet1.
    writer.Add("xl\\worksheets\\Sheet1.xml", "<worksheet/>");
    Package p(writer);
    Counter c;
    EXPECT_FALSE(ParsePart(p.zip, u"/xl/worksheets/sheet1.xml", c, false, false));
    EXPECT_TRUE(ParsePart(p.zip, u"/xl/worksheets/Sheet1.xml", c, true, false));
    EXPECT_EQ(c.starts, 1);
}

TEST(XmlParser, RefusedDocumentsThrow9) {
    const std::string deep = [] {
        std::string s;
        // The depth is written out here, so this case holds only while SaxReader::kMaxDepth is at
        // most 1000.
        for (int i = 0; i < 1001; ++i) s += "<a>";
        for (int i = 0; i < 1001; ++i) s += "</a>";
        return s;
    }();
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"not well formed", "<a><b></a>"},
        {"empty", ""},
        {"text only", "hello"},
        {"two roots", "<a/><b/>"},
        {"undefined entity", "<a>&nope;</a>"},
        {"document type", "<!DOCTYPE a><a/>"},
        {"billion laughs",
         "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'>"
         "<!ENTITY lol2 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>"
         "<!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>]><a>&lol3;</a>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><a>&x;</a>"},
        {"external dtd", "<!DOCTYPE a SYSTEM 'http://example.com/a.dtd'><a/>"},
        {"nesting too deep", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counter counter;
        EXPECT_EQ(ThrownCode([&] { ParseXml(c.xml, counter); }), 9);
    }
}

TEST(XmlParser, NestingUpToTheLimitIsRead) {
    std::string xml;
    // Exactly at the limit, the counterpart of the deep document above: this depth must still
    // parse, and every start must get its end.
    for (unsigned i = 0; i < SaxReader::kMaxDepth; ++i) xml += "<a>";
    for (unsigned i = 0; i < SaxReader::kMaxDepth; ++i) xml += "</a>";
    Counter c;
    ParseXml(xml, c);
    EXPECT_EQ(c.starts, static_cast<int>(SaxReader::kMaxDepth));
    EXPECT_EQ(c.ends, static_cast<int>(SaxReader::kMaxDepth));
}

TEST(XmlParser, ReceiverExceptionsPassThroughUnchanged) {
    class Thrower : public Parsers::XmlNodeReceiver {
    public:
        int seen = 0;
        bool throwInt = true;
        void OnElementStart(std::shared_ptr<DOM::Element> e) override {
            ++seen;
            // The element a is counted and passes; the first c is the second start and throws. Had
            // the parse gone on after that, seen would have reached 4.
            if (e->nameId == ElementID::c) {
                if (throwInt) throw 42;
                throw std::runtime_error("reader failed");
            }
        }
    };
    Thrower t;
    EXPECT_EQ(ThrownCode([&] { ParseXml("<a><c/><c/><c/></a>", t); }), 42);
    EXPECT_EQ(t.seen, 2);  // the parse stopped at the first throw
    t.throwInt = false;
    EXPECT_THROW(ParseXml("<a><c/></a>", t), std::runtime_error);
}

TEST(XmlParser, LargeTextIsMergedInLinearTime) {
    // Many references split the text into many pieces.
    std::string xml = "<t>";
    // Each round adds the three characters ab&, as &amp; becomes one, so 200000 rounds give
    // 600000. They must arrive as a single text node.
    for (int i = 0; i < 200000; ++i) xml += "ab&amp;";
    xml += "</t>";
    Counter c;
    ParseXml(xml, c);
    EXPECT_EQ(c.texts, 1);
    EXPECT_EQ(c.textLength, 600000u);
}

TEST(XmlParser, WhitespaceBetweenTagsIsText) {
    Counter c;
    // The line break with two blanks before b is one text, and the line break after it is the
    // other.
    ParseXml("<a>\n  <b/>\n</a>", c);
    EXPECT_EQ(c.texts, 2);
}

}  // namespace

namespace {

// Damaged packages never crash, hang or throw anything but a result code.
TEST(PackageRobustness, MutatedPackagesGiveResultCodes) {
    xftest::ZipWriter writer;
    writer.Add("[Content_Types].xml",
               "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
               "<Default Extension='xml' ContentType='application/xml'/></Types>");
    writer.Add(
        "xl/worksheets/sheet1.xml",
        "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheetData>"
        "<row r='1'><c r='A1' t='s'><v>0</v></c><c r='B1'><v>1.5</v></c></row></sheetData></worksheet>");
    writer.Add("xl/stored.xml", "<a b='c'>text &amp; more</a>", xftest::kStored);
    const std::string original = writer.Finish();
    // A fixed seed makes every run damage the same bytes, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    // The unsigned product wraps modulo 2^32, which is well defined. The lambda stores the new
    // seed and returns it.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = original;
        const int flips = 1 + static_cast<int>(next() % 4);
        // The new byte is taken from the higher bits, since the lowest bits of such a generator
        // repeat after a few steps. It may happen to equal the old byte.
        for (int f = 0; f < flips; ++f) bytes[next() % bytes.size()] = static_cast<char>(next() >> 16);
        // In 429 of the 3000 rounds the package is also cut, to a length from 0 to one byte less
        // than it had.
        if (round % 7 == 0) bytes.resize(next() % bytes.size());
        ZipPackage zip;
        // A package that cannot be opened has been refused properly, and the round ends there.
        // Only packages that still open go on to parsing.
        if (!zip.Open(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      static_cast<std::uint32_t>(bytes.size())))
            continue;
        for (const auto& [name, part] : zip.Entries()) {
            Counter counter;
            const int code =
                ThrownCode([&] { (void)ParsePart(zip, xftest::Widen(name), counter, true, false); });
            // An entry name may be damaged as well, so a part that is listed but cannot be found
            // by its name may answer 9.
            EXPECT_TRUE(code == -1 || code == 3 || code == 4 || code == 9) << code;
        }
    }
}

}  // namespace
