/*
 * Cuts UTF-16 text in two ways. One copies each piece into a shared string of its own; the other
 * only collects pointers, so the caller's buffer must outlive the list it gets back.
 */
#include "base/TextSplit.h"

#include <memory>

namespace Vexlor::Import {

void SplitString(StringSplitter& splitter, std::u16string_view text) {
    if (text.empty()) return;
    std::size_t i = 0;
    for (;;) {
        i = text.find_first_not_of(splitter.delimiters, i);
        if (i == std::u16string_view::npos) break;
        std::size_t end = text.find_first_of(splitter.delimiters, i);
        if (end == std::u16string_view::npos) end = text.size();
        splitter.pieces.push_back(std::make_shared<std::u16string>(text.substr(i, end - i)));
        // With delimiters ",;" the text "a,;b" gives "a" from 0 to 1, skips to 3, gives "b", then
        // finds nothing from 4.
        i = end;
    }
    splitter.count = static_cast<std::uint32_t>(splitter.pieces.size());
}

std::vector<const char16_t*> SplitNulSeparatedList(const char16_t* buffer, std::uint32_t length) {
    std::vector<const char16_t*> out;
    if (!buffer || length == 0) return out;
    const char16_t* start = nullptr;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (!start) {
            // A null start means outside a text: "a", NUL, NUL, "b" gives "a" and an empty text.
            if (buffer[i] == u'\0')
                out.push_back(buffer + i);
            else
                start = buffer + i;
        } else if (buffer[i] == u'\0') {
            out.push_back(start);
            start = nullptr;
        }
    }
    return out;
}

}  // namespace Vexlor::Import
