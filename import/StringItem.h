// A shared string: a list of rich-text runs, each a text with the font of
// its run, or without a font (the cell's own font applies). The same runs
// serve the inline strings of worksheet cells. Tested by
// tests/import/SharedStringReaderTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/FontParser.h"
#include "import/StyleRecords.h"

namespace Vexlor::Import {

namespace DOM {
class Element;
}

class RichTextRun : public FontParser {
public:
    // A run of plain text, without a font.
    explicit RichTextRun(std::u16string text) : text(std::move(text)) {}
    // An `r` element: the text of its first `t`, the font of its first
    // `rPr` (starting from the current default font). Without a `t` the run
    // is empty and has no font.
    RichTextRun(const DOM::Element& r, const std::vector<std::uint32_t>* themeColors);

    std::u16string text;
    std::shared_ptr<QVLogFont> font;  // none: the cell's font
};

struct StringItem {
    std::vector<std::shared_ptr<RichTextRun>> runs;  // document order; none for an empty item
};

// The runs of a string item (`si`, or a cell's `is`), in document order:
// its first direct `t` as a run without a font (the cell's font applies)
// and one run per direct `r`. Elements nested in others, the phonetic runs
// of `rPh` among them, are no part of the text.
[[nodiscard]] std::vector<std::shared_ptr<RichTextRun>> ReadStringItemRuns(
    const DOM::Element& item, const std::vector<std::uint32_t>* themeColors);

// Replaces each _xHHHH_ escape (a UTF-16 unit that XML text cannot carry)
// by its unit, left to right: "_x005F_" is a "_", so "_x005F_x000D_" reads
// as the text "_x000D_". An escaped carriage return before a line feed is
// dropped: the pair is one line end.
void DecodeEscapedUnits(std::u16string& text);

}  // namespace Vexlor::Import
