/*
 * Maps names, namespace URIs, content types and similar strings to the ids of rows in constant
 * tables, and a namespace id back to its prefix data. Each lookup searches one table and passes
 * the row it found, or null, through IdOf. The assertions check at compile time the row order and
 * the ids that these searches and the indexing by id rely on, so a misplaced row stops the build.
 */
#include "package/XmlNames.h"

#include "base/SortedTable.h"

namespace Vexlor::Import {
namespace {

// This table is searched by uri and also indexed by id in NamespacePrefix and
// NamespacePrefixIndex, so both its order and its ids have to hold.
static_assert(SortedWithRowIds(NamespaceTable, &NamespaceRow::uri));
static_assert(RowIdsAreRowNumbers(ElementNameTable));
// The ids in braces are the ones allowed to lie out of name order; any other name added out of
// place fails here.
static_assert(KeysRise(ElementNameTable, &NameRow::name, {ElementID::qvProtect, ElementID::qvVer}));
static_assert(ElementNameTable[ElementID::trPr].name < ElementNameTable[ElementID::txbx].name);
static_assert(RowIdsAreRowNumbers(AttributeNameTable));
static_assert(KeysRise(AttributeNameTable, &NameRow::name,
                       {AttributeID::date1904, AttributeID::uniqueCount}));
static_assert(SortedWithRowIds(ContentTypeTable, &NameRow::name));
static_assert(SortedWithRowIds(RelationshipTypeTable, &NameRow::name));
static_assert(SortedWithRowIds(TargetModeTable, &NameRow::name));
static_assert(SortedWithRowIds(BooleanTable, &NameRow::name));
// These assertions pin some ids to their exact strings, so an id that has come to stand for
// another row is noticed at compile time.
static_assert(NamespaceTable[NamespaceID::SpreadsheetML].uri ==
              "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
static_assert(NamespaceTable[NamespaceID::SpreadsheetMLStrict].uri ==
              "http://purl.oclc.org/ooxml/spreadsheetml/main");
static_assert(ContentTypeTable[ContentTypeID::RelationshipsPart].name ==
              "application/vnd.openxmlformats-package.relationships+xml");
static_assert(RelationshipTypeTable[RelationshipTypeID::OfficeDocument].name ==
              "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");

// qvProtect and qvVer keep their ids out of name order, so element names are
// searched through their row numbers in name order.
constexpr auto kElementOrder = KeyOrder(ElementNameTable, &NameRow::name);
// Checks the computed order as well, since the element lookups go by it and not by the rows' own
// order.
static_assert(KeysRiseInOrder(ElementNameTable, kElementOrder, &NameRow::name));
// Likewise date1904 and uniqueCount, added after the sorted attribute names.
constexpr auto kAttributeOrder = KeyOrder(AttributeNameTable, &NameRow::name);
static_assert(KeysRiseInOrder(AttributeNameTable, kAttributeOrder, &NameRow::name));

// Works for every table whose rows have an id; a null row means that the text was not found.
template <typename Row>
std::int32_t IdOf(const Row* row) {
    return row ? static_cast<std::int32_t>(row->id) : kNotInTable;
}

}  // namespace

std::int32_t LookupNamespace(std::string_view uri) {
    return IdOf(FindRow(NamespaceTable, uri, &NamespaceRow::uri));
}
std::int32_t LookupNamespace(std::u16string_view uri) {
    return IdOf(FindRow(NamespaceTable, uri, &NamespaceRow::uri));
}
std::int32_t LookupElementName(std::string_view name) {
    // The order array only steers the search: the result is the row's own id, not its position in
    // name order.
    return IdOf(FindRow(ElementNameTable, kElementOrder, name, &NameRow::name));
}
std::int32_t LookupElementName(std::u16string_view name) {
    return IdOf(FindRow(ElementNameTable, kElementOrder, name, &NameRow::name));
}
std::int32_t LookupAttributeName(std::string_view name) {
    return IdOf(FindRow(AttributeNameTable, kAttributeOrder, name, &NameRow::name));
}
std::int32_t LookupAttributeName(std::u16string_view name) {
    return IdOf(FindRow(AttributeNameTable, kAttributeOrder, name, &NameRow::name));
}
std::int32_t LookupContentType(std::string_view name) {
    return IdOf(FindRow(ContentTypeTable, name, &NameRow::name));
}
std::int32_t LookupContentType(std::u16string_view name) {
    return IdOf(FindRow(ContentTypeTable, name, &NameRow::name));
}
std::int32_t LookupRelationshipType(std::string_view name) {
    return IdOf(FindRow(RelationshipTypeTable, name, &NameRow::name));
}
std::int32_t LookupRelationshipType(std::u16string_view name) {
    return IdOf(FindRow(RelationshipTypeTable, name, &NameRow::name));
}
std::int32_t LookupTargetMode(std::u16string_view name) {
    return IdOf(FindRow(TargetModeTable, name, &NameRow::name));
}
// Gives the id of the spelling, not its truth value; ReadBool in XmlSimpleTypeParser.cpp decides
// which ids mean true.
std::int32_t LookupBoolean(std::u16string_view name) {
    return IdOf(FindRow(BooleanTable, name, &NameRow::name));
}
std::int32_t LookupBoolean(std::string_view name) {
    return IdOf(FindRow(BooleanTable, name, &NameRow::name));
}

std::int32_t NamespacePrefixIndex(std::int32_t namespaceId) {
    // MakeElement passes on the result of a namespace lookup untested, so kNotInTable arrives here
    // for an unknown URI and must not index the table.
    if (namespaceId < 0 || namespaceId >= NamespaceID::Count) return -1;
    return NamespaceTable[static_cast<std::size_t>(namespaceId)].prefixIndex;
}

std::string_view NamespacePrefix(std::int32_t namespaceId) {
    // An id outside the table gives an empty view.
    if (namespaceId < 0 || namespaceId >= NamespaceID::Count) return {};
    return NamespaceTable[static_cast<std::size_t>(namespaceId)].prefix;
}

}  // namespace Vexlor::Import
