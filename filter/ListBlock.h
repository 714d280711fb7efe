// List blocks: a GMEM_FIXED global memory block holding each text with its
// NUL, one after another, then one more NUL (an empty list is one NUL).
// The block belongs to the caller. Tested by tests/filter/ExcelFilterTest.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "xlsxfilter.h"

namespace Vexlor {

// NULL when the block cannot be allocated (or its size overflows).
[[nodiscard]] HGLOBAL MakeListBlock(std::span<const std::u16string> texts);
[[nodiscard]] HGLOBAL MakeListBlock(std::span<const std::u16string_view> texts);

}  // namespace Vexlor
