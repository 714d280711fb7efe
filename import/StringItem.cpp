#include "import/StringItem.h"

#include <string_view>

#include "import/FontParser.h"
#include "import/ReaderSupport.h"

namespace Vexlor::Import {

namespace {

// The first SpreadsheetML child element of the given name, or none.
const DOM::Element* FirstChild(const DOM::Element& element, std::int32_t nameId) {
    for (const auto& child : element.GetChildElementsById(static_cast<std::uint32_t>(nameId))) {
        if (IsSpreadsheetNamespace(child->namespaceId)) return child.get();
    }
    return nullptr;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The unit of an escape starting at text[i], or -1 when none starts there.
std::int32_t EscapedUnit(std::u16string_view text, std::size_t i) {
    if (text.size() - i < 7 || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') return -1;
    std::int32_t unit = 0;
    for (std::size_t k = 2; k < 6; ++k) {
        const int digit = HexDigit(text[i + k]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

void DecodeEscapedUnits(std::u16string& text) {
    std::size_t i = text.find(u"_x");
    if (i == std::u16string::npos) return;
    std::u16string out(text, 0, i);
    while (i < text.size()) {
        const std::int32_t unit = EscapedUnit(text, i);
        if (unit >= 0) {
            i += 7;
            // An escaped carriage return before a line feed ends the line
            // with it, as the line ends of XML text do.
            if (unit == u'\r' && i < text.size() && (text[i] == u'\n' || EscapedUnit(text, i) == u'\n'))
                continue;
            out.push_back(static_cast<char16_t>(unit));
        } else {
            out.push_back(text[i++]);
        }
    }
    text = std::move(out);
}

void ReadStringItem(const DOM::Element& item, const std::vector<std::uint32_t>* themeColors,
                    StringRunHandler handler, void* context) {
    bool ownText = false;
    std::u16string text;
    for (const auto& child : item.GetChildElements()) {
        if (!IsSpreadsheetNamespace(child->namespaceId)) continue;
        if (child->nameId == El::r) {
            const DOM::Element* t = FirstChild(*child, El::t);
            if (t == nullptr) continue;
            text = t->GetTextContent();
            DecodeEscapedUnits(text);
            if (text.empty()) continue;
            const DOM::Element* properties = FirstChild(*child, El::rPr);
            if (properties == nullptr) {
                handler(context, text, nullptr);
                continue;
            }
            const std::shared_ptr<QVLogFont> font = MakeDefaultLogFont();
            FontParser(themeColors).ReadFontElement(*properties, *font);
            handler(context, text, font.get());
        } else if (child->nameId == El::t && !ownText) {
            // An item has one text of its own; a further `t` is not read.
            ownText = true;
            text = child->GetTextContent();
            DecodeEscapedUnits(text);
            if (!text.empty()) handler(context, text, nullptr);
        }
    }
}

}  // namespace Vexlor::Import
