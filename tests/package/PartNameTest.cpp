/*
 * Checks how part names inside a package are cleaned up, resolved and looked up. NormalizePartName
 * and ResolveRelationshipTarget rewrite a string in place, so their tables pair inputs with the
 * expected text. The lookup test writes a small zip archive in memory, opens it as a package and
 * asks FindPartTolerant for a name that may be spelled differently from the stored one.
 */
#include "package/PartName.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TextHelpers.h"
#include "support/ZipWriter.h"

namespace {

using Vexlor::Packaging::DocumentPart;
using Vexlor::Packaging::FindPartTolerant;
using Vexlor::Packaging::NormalizePartName;
using Vexlor::Packaging::ResolveRelationshipTarget;

using xftest::Utf8;

TEST(PartName, Normalize) {
    struct Case {
        std::u16string in, out;
    };
    const Case cases[] = {
        {u"/xl/./styles.xml", u"/xl/styles.xml"},
        {u"/././a", u"/a"},
        {u"/xl/worksheets/.", u"/xl/worksheets/"},
        {u"/xl/worksheets/../sharedStrings.xml", u"/xl/sharedStrings.xml"},
        {u"/a/b/../../c", u"/c"},
        {u"/xl/media/..", u"/xl/"},
        {u"/a/../../b", u"/../b"},  // a "/../" at the very start stays
        {u"/../x", u"/../x"},
        {u"/a/../b/../c", u"/c"},
        {u"/../../a/../b", u"/../../b"},  // ".." segments are kept, the pair after them removed
        {u"a/../b", u"a/../b"},           // no "/" before the segment: left alone
        {u"x/y/../z", u"x/z"},
        {u"/x/..", u"/"},
        {u"/..", u"/.."},
        {u"/../..", u"/../.."},
        {u"", u""},
        {u"/", u"/"},
        {u"/xl/workbook.xml", u"/xl/workbook.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.in));
        // A copy is needed because the call overwrites its argument and the table is const.
        std::u16string name = c.in;
        NormalizePartName(name);
        EXPECT_EQ(Utf8(name), Utf8(c.out));
    }
}

TEST(PartName, NormalizeLongNamesInLinearTime) {
    // Each pair removal restarts the search; done naively this is quadratic.
    std::u16string name = u"/";
    // Builds 200000 segments followed by as many "../", which cancel from the middle outwards
    // until only "/end" is left.
    for (int i = 0; i < 200000; ++i) name += u"a/";
    for (int i = 0; i < 200000; ++i) name += u"../";
    name += u"end";
    NormalizePartName(name);
    EXPECT_EQ(Utf8(name), "/end");

    std::u16string flat;
    // Here each pair stands next to the previous one: "/seg/../seg/.." shrinks to "/seg/.." and
    // then to "/".
    for (int i = 0; i < 200000; ++i) flat += u"/seg/..";
    NormalizePartName(flat);
    EXPECT_EQ(Utf8(flat), "/");

    std::u16string dots;
    for (int i = 0; i < 300000; ++i) dots += u"/.";
    NormalizePartName(dots);
    EXPECT_EQ(Utf8(dots), "/");
}

TEST(PartName, ResolveRelationshipTarget) {
    struct Case {
        std::u16string base, target, out;
    };
    const Case cases[] = {
        {u"/xl/", u"worksheets/sheet1.xml", u"/xl/worksheets/sheet1.xml"},
        {u"/xl/", u"/xl/./a.xml", u"/xl/./a.xml"},  // absolute: not normalised
        {u"/xl/worksheets/", u"../media/image1.png", u"/xl/media/image1.png"},
        {u"/xl/", u"", u""},
        {u"", u"xl/workbook.xml", u"xl/workbook.xml"},
        {u"/", u"xl/workbook.xml", u"/xl/workbook.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.base + u" + " + c.target));
        std::u16string target = c.target;
        // The base is put before a relative target and the result normalised: "/xl/worksheets/"
        // with "../media/image1.png" gives "/xl/media/image1.png". An empty target stays empty.
        ResolveRelationshipTarget(c.base, target);
        EXPECT_EQ(Utf8(target), Utf8(c.out));
    }
}

TEST(PartName, FindPartTolerant) {
    struct Case {
        const char* stored;
        std::u16string lookup;
        bool found;
    };
    // Backslashes in stored names count as slashes, and the first letter after the last slash may
    // differ in case. Case differences elsewhere, as in Worksheets or SHEET1, are a miss.
    const Case cases[] = {
        {"xl/worksheets/sheet1.xml", u"/xl/worksheets/sheet1.xml", true},
        {"xl\\worksheets\\sheet1.xml", u"/xl/worksheets/sheet1.xml", true},
        {"xl/worksheets/Sheet1.xml", u"/xl/worksheets/sheet1.xml", true},
        {"xl/worksheets/sheet1.xml", u"/xl/worksheets/Sheet1.xml", true},
        {"xl/Worksheets/sheet1.xml", u"/xl/worksheets/sheet1.xml", false},
        {"xl/worksheets/SHEET1.xml", u"/xl/worksheets/sheet1.xml", false},
        {"xl/worksheets/1.xml", u"/xl/worksheets/1.xml", true},
        {"xl/worksheets/sheet1.xml", u"/xl/worksheets/", false},
        {"xl/worksheets/sheet1.xml", u"", false},
        {"Book.xml", u"book.xml", true},  // no "/": the first character is toggled
        {"xl/\xC3\x9C"
         "bersicht.xml",
         u"/xl/\u00DCbersicht.xml", true},
        {"xl/\xC3\xBC"
         "bersicht.xml",
         u"/xl/\u00DCbersicht.xml", false},  // only ASCII letters toggle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " <- " + Utf8(c.lookup));
        // A new archive with a single part for each case means that a hit can only be that part.
        xftest::ZipWriter zip;
        zip.Add(c.stored, "<x/>");
        // Declared before package and so destroyed after it, which keeps the bytes in place for as
        // long as the package exists.
        const std::string bytes = zip.Finish();
        ZipPackage package;
        ASSERT_TRUE(package.Open(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                 static_cast<std::uint32_t>(bytes.size())));
        DocumentPart part;
        EXPECT_EQ(FindPartTolerant(package, c.lookup, part), c.found);
        if (c.found) {
            // The part reports the stored spelling, not the requested one: looking up "book.xml"
            // yields "Book.xml".
            EXPECT_EQ(part.Name(), c.stored);
        }
    }
}

}  // namespace
