// Text splitting shared by number formats, the import and the formula
// service: a text cut at a set of delimiters, and a host buffer of
// NUL-separated texts. Tested by tests/base/TextSplitTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vexlor::Import {

// The state of SplitString: pieces are appended to what it already holds.
struct StringSplitter {
    std::vector<std::shared_ptr<std::u16string>> pieces;
    std::u16string delimiters;  // each character is a delimiter
    std::uint32_t count = 0;    // the number of pieces after the last call
};

// Cuts text at the delimiters; runs of delimiters, and delimiters at either
// end, give no empty pieces. An empty text adds nothing and leaves count.
void SplitString(StringSplitter& splitter, std::u16string_view text);

// The texts of a buffer of NUL-separated texts: a NUL outside a text is an
// empty text of its own (a pointer to that NUL); a text not ended by a NUL
// within length is dropped. NULL or length 0: none. The pointers point into
// the buffer.
[[nodiscard]] std::vector<const char16_t*> SplitNulSeparatedList(const char16_t* buffer,
                                                                 std::uint32_t length);

}  // namespace Vexlor::Import
