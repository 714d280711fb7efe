// A string item (`si` of the shared-string part, or a cell's `is`): its
// rich-text runs in document order, each a text with the font of its run or
// without a font (the cell's own font applies). Tested by
// tests/import/SharedStringReaderTest.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "import/StyleRecords.h"

namespace Vexlor::Import {

namespace DOM {
class Element;
}

// Takes the runs of one item; font is none where the cell's font applies.
using StringRunHandler = void (*)(void* context, std::u16string_view text, const QVLogFont* font);

// The runs of a string item, in document order: its first direct `t` as a
// run without a font and one run per direct `r` (the text of its first `t`,
// the font of its first `rPr`, starting from the current default font). A
// run without text is no run. Elements nested in others, the phonetic runs
// of `rPh` among them, are no part of the text. Escapes are decoded.
void ReadStringItem(const DOM::Element& item, const std::vector<std::uint32_t>* themeColors,
                    StringRunHandler handler, void* context);

// ReadStringItem with a callable run(text, font).
template <class Run>
void ForEachStringRun(const DOM::Element& item, const std::vector<std::uint32_t>* themeColors, Run&& run) {
    using Callable = std::remove_reference_t<Run>;
    ReadStringItem(
        item, themeColors,
        [](void* context, std::u16string_view text, const QVLogFont* font) {
            (*static_cast<Callable*>(context))(text, font);
        },
        const_cast<void*>(static_cast<const void*>(&run)));
}

// Replaces each _xHHHH_ escape (a UTF-16 unit that XML text cannot carry)
// by its unit, left to right: "_x005F_" is a "_", so "_x005F_x000D_" reads
// as the text "_x000D_". An escaped carriage return before a line feed is
// dropped: the pair is one line end.
void DecodeEscapedUnits(std::u16string& text);

}  // namespace Vexlor::Import
