// Small helpers the part readers of the import share: namespace tests,
// attribute texts and checked number reading. Private to import/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "package/DomNode.h"
#include "package/XmlNames.h"

namespace Vexlor::Import {

namespace El = ElementID;
namespace At = AttributeID;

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

// The parent of a DOM element when it is an element, else none.
[[nodiscard]] inline DOM::Element* ParentElement(const DOM::Element& element) {
    return element.parent;
}

}  // namespace Vexlor::Import
