/*
 * Turns the drawing-namespace events of a theme into colours appended to the caller's list. The
 * state moves from Start to InTheme at `theme`, and `themeElements` is then gathered as a
 * fragment. Once that is complete, ReadColorScheme walks it and ReadSchemeColor reduces each
 * scheme element to one value. Elements of other namespaces are dropped at start and end alike, so
 * the two handlers stay in step.
 */
#include "import/ThemeParser.h"

#include "import/ReaderSupport.h"

namespace Vexlor::Import::Parsers {

namespace {

// A text of six characters read as hexadecimal RRGGBB, as 0x00BBGGRR.
std::optional<std::uint32_t> ReadRgb(std::u16string_view text) {
    std::uint32_t rgb = 0;
    if (text.size() != 6 || !XmlSimpleTypeParser::TryParseHex(text, &rgb)) return std::nullopt;
    // Swaps the outer bytes: the text 4472C4 is parsed as 0x4472C4 and becomes 0x00C47244.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

bool IsSchemeColorName(std::int32_t id) {
    switch (id) {
        case El::dk1:
        case El::lt1:
        case El::dk2:
        case El::lt2:
        case El::accent1:
        case El::accent2:
        case El::accent3:
        case El::accent4:
        case El::accent5:
        case El::accent6:
        case El::hlink:
        case El::folHlink: return true;
        default: return false;
    }
}

}  // namespace

ThemeParser::ThemeParser(std::vector<std::uint32_t>& themeColors)
    : DomFragmentParser(ThemeParserState::Start), themeColors_(themeColors) {}

void ThemeParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    if (!IsDrawingNamespace(element->namespaceId)) return;
    switch (state_) {
        case ThemeParserState::Start:
            if (element->nameId == El::theme) state_ = ThemeParserState::InTheme;
            break;
        case ThemeParserState::InTheme:
            if (element->nameId == El::themeElements) {
                BeginFragment(element, ThemeParserState::ThemeElements);
            }
            break;
        case ThemeParserState::ThemeElements:
            // The fragment root came in through BeginFragment, so the budget counts only what lies
            // below it.
            fragmentBudget_.Count();
            FragmentElementStart(element);
            break;
        case ThemeParserState::Done: break;
    }
}

void ThemeParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!IsDrawingNamespace(namespaceId)) return;
    switch (state_) {
        case ThemeParserState::InTheme:
            // No case leads out of Done, so a second `theme` adds nothing.
            if (elementId == El::theme) state_ = ThemeParserState::Done;
            break;
        case ThemeParserState::ThemeElements: FragmentElementEnd(elementId, namespaceId); break;
        case ThemeParserState::Start:
        case ThemeParserState::Done: break;
    }
}

bool ThemeParser::IsFragmentRoot(std::int32_t elementId, std::int32_t) {
    // The namespace can be ignored because OnElementEnd passes on only drawing-namespace ends.
    return elementId == El::themeElements;
}

void ThemeParser::OnFragmentComplete(std::int32_t) {
    fragmentBudget_.Reset();
    ReadColorScheme();
}

void ThemeParser::ReadColorScheme() {
    for (const auto& scheme : fragmentRoot_->GetChildElementsById(El::clrScheme)) {
        if (!IsDrawingNamespace(scheme->namespaceId)) continue;
        for (const auto& child : scheme->GetChildElements()) {
            if (IsDrawingNamespace(child->namespaceId) && IsSchemeColorName(child->nameId)) {
                // An element without a readable colour still adds kNoColor; skipping it would
                // shift the index of the colours after it. With an empty list and a scheme that
                // starts dk1, lt1, dk2, an unreadable lt1 still leaves dk2 at index 2.
                themeColors_.push_back(ReadSchemeColor(*child));
            }
        }
    }
}

std::uint32_t ThemeParser::ReadSchemeColor(const DOM::Element& element) {
    std::uint32_t color = kNoColor;
    for (const auto& child : element.GetChildElements()) {
        if (!IsDrawingNamespace(child->namespaceId)) continue;
        if (child->nameId == El::srgbClr) {
            // The last colour child decides even when it cannot be read: this reset discards what
            // an earlier sibling gave.
            color = kNoColor;
            for (const auto& attribute : child->attributes) {
                if (attribute->nameId == At::val && IsDrawingNamespace(attribute->namespaceId)) {
                    if (const auto rgb = ReadRgb(Text(*attribute))) color = *rgb;
                }
            }
        } else if (child->nameId == El::sysClr) {
            (void)ReadSystemColor(*child, color);
        }
    }
    return color;
}

// Overwrites color before reading anything, so on false it holds kNoColor and ReadSchemeColor can
// ignore the result.
bool ThemeParser::ReadSystemColor(const DOM::Element& sysClr, std::uint32_t& color) {
    color = kNoColor;
    std::uint32_t fallback = kNoColor;
    for (const auto& attribute : sysClr.attributes) {
        if (!IsDrawingNamespace(attribute->namespaceId)) continue;
        const std::u16string& text = Text(*attribute);
        if (attribute->nameId == At::val) {
            if (text == u"menuText" || text == u"windowText" || text == u"btnText" || text == u"infoText") {
                color = kAutoForeground;
            } else if (text == u"window" || text == u"background") {
                color = kAutoBackground;
            } else if (text == u"grayText") {
                color = 0x7F7F7Fu;
            } else {
                // A name outside the lists above leaves the choice to lastClr.
                color = kNoColor;
            }
        } else if (attribute->nameId == At::lastClr && color == kNoColor && text.size() == 6) {
            // Kept apart from color so that attribute order does not matter: a recognised val wins
            // whether it comes before or after lastClr.
            fallback = ReadRgb(text).value_or(kNoColor);
        }
    }
    if (color != kNoColor) return true;
    if (fallback == kNoColor) return false;
    color = fallback;
    return true;
}

}  // namespace Vexlor::Import::Parsers
