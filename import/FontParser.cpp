/*
 * Turns the children of a font element into changes to a font record the caller supplies.
 * ReadFontElement hands each child to ReadFontChild, which picks the field by the child's name. A
 * missing child or unreadable value leaves its field alone, so whatever the record held before
 * serves as the default.
 */
#include "import/FontParser.h"

#include <cmath>

#include "import/ReaderSupport.h"
#include "package/DomNode.h"
#include "package/XmlNames.h"
#include "package/XmlSimpleTypeParser.h"

namespace Vexlor::Import {

namespace {

// A 0/1 flag from the element: set without `val`, else the boolean.
template <class Field>
void ReadFlag(const DOM::Attribute* val, Field& field, Field on, Field off) {
    // A flag element without the attribute means on: a bare b gives weight 700, one with a false
    // value 400. Text that ParseBool refuses changes nothing.
    if (val == nullptr) {
        field = on;
        return;
    }
    bool value = false;
    if (XmlSimpleTypeParser::ParseBool(val->value, &value)) field = value ? on : off;
}

}  // namespace

void FontParser::ReadFontElement(const DOM::Element& element, QVLogFont& font) const {
    for (const auto& child : element.GetChildElements()) ReadFontChild(*child, font);
}

void FontParser::ReadFontChild(const DOM::Element& child, QVLogFont& font) const {
    if (!IsSpreadsheetNamespace(child.namespaceId)) return;
    const DOM::Attribute* val = child.FindAttribute(AttributeID::val, child.namespaceId);
    switch (child.nameId) {
        case ElementID::b: {
            // The local starts with the weight the font has, so when ReadFlag changes nothing the
            // same weight is written back.
            std::int16_t weight = font.weight;
            ReadFlag<std::int16_t>(val, weight, 700, 400);
            font.weight = weight;
            break;
        }
        case ElementID::i: {
            std::uint8_t italic = font.italic;
            ReadFlag<std::uint8_t>(val, italic, 1, 0);
            font.italic = italic;
            break;
        }
        case ElementID::strike: {
            std::uint8_t strike = font.strikeOut;
            ReadFlag<std::uint8_t>(val, strike, 1, 0);
            font.strikeOut = strike;
            break;
        }
        case ElementID::u:
            if (val == nullptr || val->value == u"single" || val->value == u"singleAccounting")
                font.underline = 1;
            else if (val->value == u"double" || val->value == u"doubleAccounting")
                font.underline = 2;
            else if (val->value == u"none")
                font.underline = 0;
            break;
        case ElementID::sz: {
            // Points become negative twentieths of a point: 11 gives -220. 1638.4 gives -32768,
            // the lowest value the field holds. A NaN fails the test against 0 and is skipped.
            double size = 0;
            // Sizes whose height does not fit the 16-bit field are skipped.
            if (val != nullptr && XmlSimpleTypeParser::ParseDouble(val->value, &size) && size > 0 &&
                -20 * size > -32769)
                font.height = static_cast<std::int16_t>(std::trunc(-20 * size));
            break;
        }
        case ElementID::vertAlign:
            // Unlike u, where a missing attribute means a single underline, this element says
            // nothing without a value.
            if (val == nullptr) break;
            if (val->value == u"baseline")
                font.verticalAlign = 0;
            else if (val->value == u"subscript")
                font.verticalAlign = 1;
            else if (val->value == u"superscript")
                font.verticalAlign = 2;
            break;
        case ElementID::color:
            if (themeColors_ != nullptr) {
                // Parsed into a local first, so a colour that cannot be read leaves the font's own
                // colour in place.
                std::uint32_t color = kNoColor;
                if (XmlSimpleTypeParser::ParseColor(child.attributes, &color, *themeColors_))
                    font.color = color;
            }
            break;
        case ElementID::name:
        case ElementID::rFont:
            if (val != nullptr) font.SetFaceName(val->value);
            break;
        default: break;
    }
}

}  // namespace Vexlor::Import
