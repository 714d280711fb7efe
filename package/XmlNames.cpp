#include "package/XmlNames.h"

#include <algorithm>
#include <cstddef>

namespace Vexlor::Import {
namespace {

// Code-unit order of an ASCII row name against a UTF-8 or UTF-16 text.
template <typename Char>
constexpr int Compare(std::string_view row, std::basic_string_view<Char> text) {
    const std::size_t n = std::min(row.size(), text.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<std::uint32_t>(static_cast<unsigned char>(row[i]));
        const auto b = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return row.size() == text.size() ? 0 : (row.size() < text.size() ? -1 : 1);
}

template <typename Row>
constexpr std::string_view Key(const Row& row) {
    if constexpr (requires { row.uri; })
        return row.uri;
    else
        return row.name;
}

template <typename Row, std::size_t N>
constexpr bool IdsAreRowNumbers(const std::array<Row, N>& table) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].id) != i) return false;
    return true;
}

// Rows sorted strictly by name, except the listed ones.
template <typename Row, std::size_t N>
constexpr bool SortedExcept(const std::array<Row, N>& table, std::size_t skipA = N, std::size_t skipB = N) {
    std::size_t previous = N;
    for (std::size_t i = 0; i < N; ++i) {
        if (i == skipA || i == skipB) continue;
        if (previous != N && !(Key(table[previous]) < Key(table[i]))) return false;
        previous = i;
    }
    return true;
}

// The row numbers in name order.
template <typename Row, std::size_t N>
constexpr std::array<std::uint16_t, N> SortedIndex(const std::array<Row, N>& table) {
    std::array<std::uint16_t, N> order{};
    for (std::size_t i = 0; i < N; ++i) order[i] = static_cast<std::uint16_t>(i);
    std::ranges::sort(order, [&](std::uint16_t a, std::uint16_t b) { return Key(table[a]) < Key(table[b]); });
    return order;
}

static_assert(IdsAreRowNumbers(NamespaceTable) && SortedExcept(NamespaceTable));
static_assert(IdsAreRowNumbers(ElementNameTable));
static_assert(SortedExcept(ElementNameTable, ElementID::qvProtect, ElementID::qvVer));
static_assert(Key(ElementNameTable[ElementID::trPr]) < Key(ElementNameTable[ElementID::txbx]));
static_assert(IdsAreRowNumbers(AttributeNameTable) && SortedExcept(AttributeNameTable));
static_assert(IdsAreRowNumbers(ContentTypeTable) && SortedExcept(ContentTypeTable));
static_assert(IdsAreRowNumbers(RelationshipTypeTable) && SortedExcept(RelationshipTypeTable));
static_assert(IdsAreRowNumbers(TargetModeTable) && SortedExcept(TargetModeTable));
static_assert(IdsAreRowNumbers(BooleanTable) && SortedExcept(BooleanTable));
static_assert(NamespaceTable[NamespaceID::SpreadsheetML].uri ==
              "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
static_assert(NamespaceTable[NamespaceID::SpreadsheetMLStrict].uri ==
              "http://purl.oclc.org/ooxml/spreadsheetml/main");
static_assert(ContentTypeTable[ContentTypeID::RelationshipsPart].name ==
              "application/vnd.openxmlformats-package.relationships+xml");
static_assert(RelationshipTypeTable[RelationshipTypeID::OfficeDocument].name ==
              "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");

constexpr auto kNamespaceOrder = SortedIndex(NamespaceTable);
constexpr auto kElementOrder = SortedIndex(ElementNameTable);
constexpr auto kAttributeOrder = SortedIndex(AttributeNameTable);
constexpr auto kContentTypeOrder = SortedIndex(ContentTypeTable);
constexpr auto kRelationshipTypeOrder = SortedIndex(RelationshipTypeTable);

template <typename Row, std::size_t N, typename Char>
std::int32_t Find(const std::array<Row, N>& table, const std::array<std::uint16_t, N>& order,
                  std::basic_string_view<Char> text) {
    std::size_t lo = 0, hi = N;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = Compare(Key(table[order[mid]]), text);
        if (c == 0) return static_cast<std::int32_t>(table[order[mid]].id);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return kNotInTable;
}

// For the small tables already sorted.
template <typename Row, std::size_t N, typename Char>
std::int32_t FindSorted(const std::array<Row, N>& table, std::basic_string_view<Char> text) {
    for (const Row& row : table)
        if (Compare(row.name, text) == 0) return static_cast<std::int32_t>(row.id);
    return kNotInTable;
}

}  // namespace

std::int32_t LookupNamespace(std::string_view uri) { return Find(NamespaceTable, kNamespaceOrder, uri); }
std::int32_t LookupNamespace(std::u16string_view uri) { return Find(NamespaceTable, kNamespaceOrder, uri); }
std::int32_t LookupElementName(std::string_view name) { return Find(ElementNameTable, kElementOrder, name); }
std::int32_t LookupElementName(std::u16string_view name) { return Find(ElementNameTable, kElementOrder, name); }
std::int32_t LookupAttributeName(std::string_view name) { return Find(AttributeNameTable, kAttributeOrder, name); }
std::int32_t LookupAttributeName(std::u16string_view name) {
    return Find(AttributeNameTable, kAttributeOrder, name);
}
std::int32_t LookupContentType(std::string_view name) { return Find(ContentTypeTable, kContentTypeOrder, name); }
std::int32_t LookupContentType(std::u16string_view name) {
    return Find(ContentTypeTable, kContentTypeOrder, name);
}
std::int32_t LookupRelationshipType(std::string_view name) {
    return Find(RelationshipTypeTable, kRelationshipTypeOrder, name);
}
std::int32_t LookupRelationshipType(std::u16string_view name) {
    return Find(RelationshipTypeTable, kRelationshipTypeOrder, name);
}
std::int32_t LookupTargetMode(std::u16string_view name) { return FindSorted(TargetModeTable, name); }
std::int32_t LookupBoolean(std::u16string_view name) { return FindSorted(BooleanTable, name); }

std::int32_t NamespacePrefixIndex(std::int32_t namespaceId) {
    if (namespaceId < 0 || namespaceId >= NamespaceID::Count) return -1;
    return NamespaceTable[static_cast<std::size_t>(namespaceId)].prefixIndex;
}

std::string_view NamespacePrefix(std::int32_t namespaceId) {
    if (namespaceId < 0 || namespaceId >= NamespaceID::Count) return {};
    return NamespaceTable[static_cast<std::size_t>(namespaceId)].prefix;
}

}  // namespace Vexlor::Import
