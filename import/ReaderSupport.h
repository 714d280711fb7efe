// Small helpers the part readers of the import share: namespace tests,
// attribute texts and checked number reading. Private to import/.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/FilterResult.h"
#include "package/DomNode.h"
#include "package/SaxReader.h"
#include "package/XmlNames.h"
#include "package/XmlSimpleTypeParser.h"

namespace Vexlor::Import {

namespace El = ElementID;
namespace At = AttributeID;

// The most elements one DOM fragment (a row, a list of the styles part, a
// shared string, a colour scheme) may hold: far above what a real part
// puts in one, and low enough that a hostile part cannot exhaust memory
// before the fragment ends.
inline constexpr std::size_t kMaxFragmentElements = std::size_t(1) << 20;

// Counts the elements of the fragment a reader is collecting; one more than
// kMaxFragmentElements is out of memory (3).
class FragmentBudget {
public:
    void Reset() { count_ = 0; }
    void Count() {
        if (++count_ > kMaxFragmentElements) ThrowResult(ResultOutOfMemory);
    }

private:
    std::size_t count_ = 0;
};

// The tag's local name when it is in one of the two SpreadsheetML
// namespaces, ns set to which; a view with no data otherwise. A part keeps
// to one of the two, so last (the one found last) is tried first.
// The other one is tried out of line.
[[nodiscard, gnu::noinline]] inline std::string_view OtherSpreadsheetLocalName(const SaxRawTag& tag,
                                                                               std::int32_t& last,
                                                                               std::int32_t& ns) {
    const std::int32_t other =
        last == NamespaceID::SpreadsheetML ? NamespaceID::SpreadsheetMLStrict : NamespaceID::SpreadsheetML;
    const std::string_view local = tag.LocalNameIn(NamespaceTable[std::size_t(other)].uri);
    if (local.data()) last = ns = other;
    return local;
}
[[nodiscard]] inline std::string_view SpreadsheetLocalName(const SaxRawTag& tag, std::int32_t& last,
                                                           std::int32_t& ns) {
    const std::string_view local = tag.LocalNameIn(NamespaceTable[std::size_t(last)].uri);
    if (!local.data()) [[unlikely]]
        return OtherSpreadsheetLocalName(tag, last, ns);
    ns = last;
    return local;
}

// SpreadsheetML main, strict or transitional.
[[nodiscard]] inline bool IsSpreadsheetNamespace(std::int32_t ns) {
    return ns == NamespaceID::SpreadsheetML || ns == NamespaceID::SpreadsheetMLStrict;
}
// DrawingML main, strict or transitional.
[[nodiscard]] inline bool IsDrawingNamespace(std::int32_t ns) {
    return ns == NamespaceID::DrawingML || ns == NamespaceID::DrawingMLStrict;
}

// The attribute's value text (empty when it has none).
[[nodiscard]] inline const std::u16string& Text(const DOM::Attribute& attribute) { return attribute.value; }

// An officeDocument relationship id (r:id), strict or transitional.
[[nodiscard]] inline bool IsRelationshipId(const DOM::Attribute& attribute) {
    return attribute.nameId == At::id && (attribute.namespaceId == NamespaceID::Relationships ||
                                          attribute.namespaceId == NamespaceID::RelationshipsStrict);
}

// A SpreadsheetML attribute of the given name.
[[nodiscard]] inline bool IsSpreadsheetAttribute(const DOM::Attribute& attribute, std::int32_t nameId) {
    return attribute.nameId == nameId && IsSpreadsheetNamespace(attribute.namespaceId);
}

// The SpreadsheetML attribute of that name, or none.
[[nodiscard]] inline const DOM::Attribute* FindSpreadsheetAttribute(const DOM::Element& element,
                                                                    std::int32_t nameId) {
    for (const auto& attribute : element.attributes) {
        if (IsSpreadsheetAttribute(*attribute, nameId)) return attribute.get();
    }
    return nullptr;
}

// The SpreadsheetML children of an element with the given name, in order.
[[nodiscard]] inline std::vector<std::shared_ptr<DOM::Element>> SpreadsheetChildren(
    const DOM::Element& element, std::int32_t nameId) {
    std::vector<std::shared_ptr<DOM::Element>> result;
    for (auto& child : element.GetChildElementsById(nameId)) {
        if (IsSpreadsheetNamespace(child->namespaceId)) result.push_back(std::move(child));
    }
    return result;
}

// The parent of a DOM element when it is an element, else none.
[[nodiscard]] inline DOM::Element* ParentElement(const DOM::Element& element) { return element.parent; }

// A whole text read as a finite number; none otherwise.
template <typename Text>
[[nodiscard]] inline std::optional<double> ReadFiniteNumber(Text text) {
    double value = 0;
    if (!ParseStrictDouble(text, &value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A leading 32-bit integer; none when there is none.
[[nodiscard]] inline std::optional<std::int32_t> ReadInt(std::u16string_view text) {
    std::int32_t value = 0;
    if (!XmlSimpleTypeParser::TryParseInt(text, &value)) return std::nullopt;
    return value;
}

// value rounded half away from zero when the result fits [low, high]; none
// otherwise (a value that does not fit its field is skipped like one that
// does not parse).
[[nodiscard]] inline std::optional<std::int64_t> RoundToRange(double value, std::int64_t low,
                                                              std::int64_t high) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

}  // namespace Vexlor::Import
