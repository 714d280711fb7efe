// Reads a `font` (styles) or `rPr` (rich text run) element into a font
// record; the base of the style reader and of the rich-text run reader.
// Tested by tests/import/CellFormatTest.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "import/StyleRecords.h"

namespace Vexlor::Import {

namespace DOM {
class Element;
}

class FontParser {
public:
    explicit FontParser(const std::vector<std::uint32_t>* themeColors = nullptr)
        : themeColors_(themeColors) {}

    // Changes font in place from the element's children (b, i, strike, u,
    // sz, vertAlign, color, name, rFont); every other child is ignored, and
    // so is a value that does not parse.
    void ReadFontElement(const DOM::Element& element, QVLogFont& font) const;
    // The same for one child, met on its own (its own children are not read).
    void ReadFontChild(const DOM::Element& child, QVLogFont& font) const;

protected:
    const std::vector<std::uint32_t>* themeColors_;  // not owned; none: colours ignored
};

}  // namespace Vexlor::Import
