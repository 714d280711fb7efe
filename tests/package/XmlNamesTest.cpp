/*
 * Checks the tables that turn XML names, namespace URIs, content types and relationship types into
 * integer ids, an id being the index of its row. One test walks five tables and looks up every key
 * as 8-bit and 16-bit text. The next pins chosen ids as literal numbers and expects -1 for a text
 * with no row, and the last maps namespace ids to prefixes. Adding a row in the middle of a table
 * moves the ids after it and breaks the numbers pinned there.
 */
#include "package/XmlNames.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TextHelpers.h"

namespace {

using namespace Vexlor::Import;

using xftest::Widen;

// Takes the lookups as callables because each table has its own function. Row i must come back as
// i, so two rows with the same key fail here: one text can return only one id, and at least one of
// the rows would miss its own.
template <typename Table, typename Lookup8, typename Lookup16>
void ExpectEveryRowFindsItself(const Table& table, Lookup8 lookup8, Lookup16 lookup16) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::string_view key;
        // Tests at compile time whether the rows have a uri member. The branch not taken is
        // discarded, so a table whose rows only have a name still compiles.
        if constexpr (requires { table[i].uri; })
            key = table[i].uri;
        else
            key = table[i].name;
        SCOPED_TRACE(std::string(key));
        EXPECT_EQ(lookup8(key), static_cast<std::int32_t>(i));
        EXPECT_EQ(lookup16(Widen(key)), static_cast<std::int32_t>(i));
    }
}

// The lookups have an 8-bit and a 16-bit overload, and a bare overloaded name can't be deduced as
// a template argument, so lambdas pick one of them.
TEST(XmlNames, EveryRowLooksUpToItsOwnId) {
    ExpectEveryRowFindsItself(
        NamespaceTable, [](std::string_view s) { return LookupNamespace(s); },
        [](const std::u16string& s) { return LookupNamespace(std::u16string_view(s)); });
    // Includes qvProtect and qvVer, which sit out of order between trPr and txbx.
    ExpectEveryRowFindsItself(
        ElementNameTable, [](std::string_view s) { return LookupElementName(s); },
        [](const std::u16string& s) { return LookupElementName(std::u16string_view(s)); });
    ExpectEveryRowFindsItself(
        AttributeNameTable, [](std::string_view s) { return LookupAttributeName(s); },
        [](const std::u16string& s) { return LookupAttributeName(std::u16string_view(s)); });
    ExpectEveryRowFindsItself(
        ContentTypeTable, [](std::string_view s) { return LookupContentType(s); },
        [](const std::u16string& s) { return LookupContentType(std::u16string_view(s)); });
    ExpectEveryRowFindsItself(
        RelationshipTypeTable, [](std::string_view s) { return LookupRelationshipType(s); },
        [](const std::u16string& s) { return LookupRelationshipType(std::u16string_view(s)); });
}

TEST(XmlNames, Lookups) {
    struct Case {
        const char* what;
        std::int32_t got, expected;
    };
    // The lookups run while this array is built, before the loop, so the trace label below names a
    // wrong id but not a lookup that crashes. The near misses of "row" (424) show that the match
    // is whole and case-sensitive: "Row", "ro" and "rows" give -1.
    const Case cases[] = {
        {"element row", LookupElementName(u"row"), 424},
        {"element Row", LookupElementName(u"Row"), -1},
        {"element qvProtect", LookupElementName("qvProtect"), 542},
        {"element qvVer", LookupElementName(u"qvVer"), 543},
        {"element txbx", LookupElementName(u"txbx"), 544},
        {"element empty", LookupElementName(u""), -1},
        {"element prefix of a name", LookupElementName(u"ro"), -1},
        {"element longer than a name", LookupElementName(u"rows"), -1},
        {"attribute xfId", LookupAttributeName(u"xfId"), 263},
        {"attribute xmlns", LookupAttributeName(u"xmlns"), 264},
        {"attribute r", LookupAttributeName("r"), AttributeID::r},
        {"namespace transitional main",
         LookupNamespace(u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"), 105},
        {"namespace strict main", LookupNamespace(u"http://purl.oclc.org/ooxml/spreadsheetml/main"), 20},
        {"namespace content types",
         LookupNamespace(u"http://schemas.openxmlformats.org/package/2006/content-types"), 99},
        {"namespace package relationships",
         LookupNamespace(u"http://schemas.openxmlformats.org/package/2006/relationships"), 102},
        {"namespace office relationships",
         LookupNamespace(u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"), 97},
        {"namespace dublin core", LookupNamespace(u"http://purl.org/dc/elements/1.1/"), 23},
        {"namespace xml", LookupNamespace(u"http://www.w3.org/XML/1998/namespace"), 116},
        {"namespace vml", LookupNamespace(u"urn:schemas-microsoft-com:vml"), 123},
        {"namespace empty", LookupNamespace(u""), -1},
        {"content type styles",
         LookupContentType(u"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"), 91},
        {"content type image/x-ms-bmp", LookupContentType(u"image/x-ms-bmp"), 148},
        {"relationship theme strict",
         LookupRelationshipType(u"http://purl.oclc.org/ooxml/officeDocument/relationships/theme"), 66},
        {"relationship lower-case core properties",
         LookupRelationshipType(
             u"http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties"),
         182},
        {"relationship path missing",
         LookupRelationshipType(
             u"http://schemas.microsoft.com/office/2006/relationships/xlExternalLinkPath/xlPathMissing"),
         90},
        {"target mode External", LookupTargetMode(u"External"), 0},
        {"target mode external", LookupTargetMode(u"external"), -1},
        {"boolean on", LookupBoolean(u"on"), 4},
        {"boolean TRUE", LookupBoolean(u"TRUE"), -1},
        // A non-ASCII text sorts after every row and is never found.
        {"non-ASCII", LookupElementName(u"r\u00F6w"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}

// Several namespaces can share a prefix: ids 83 and 4 both give "a". Id 105, the main spreadsheet
// namespace, is a known row without a prefix, so it gets index -1 and an empty string.
TEST(XmlNames, NamespacePrefixes) {
    EXPECT_EQ(NamespacePrefixIndex(83), 0);
    EXPECT_EQ(NamespacePrefix(83), "a");
    EXPECT_EQ(NamespacePrefix(4), "a");
    EXPECT_EQ(NamespacePrefixIndex(97), 8);
    EXPECT_EQ(NamespacePrefix(97), "r");
    EXPECT_EQ(NamespacePrefix(114), "xsi");
    EXPECT_EQ(NamespacePrefix(110), "qv25");
    EXPECT_EQ(NamespacePrefixIndex(105), -1);
    EXPECT_EQ(NamespacePrefix(105), "");
    // -1 is also what LookupNamespace returns for an unknown URI, so such a result can be passed
    // straight on.
    EXPECT_EQ(NamespacePrefixIndex(-1), -1);
    EXPECT_EQ(NamespacePrefixIndex(124), -1);
    // The maker's own namespaces sort between rows 106 and 111.
    EXPECT_LT(NamespaceTable[106].uri, NamespaceTable[107].uri);
    EXPECT_LT(NamespaceTable[110].uri, NamespaceTable[111].uri);
}

}  // namespace
