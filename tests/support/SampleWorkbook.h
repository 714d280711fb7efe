// The parts of a small but complete workbook: content types, relationships,
// workbook, styles, shared strings, theme and one sheet "Sales" with numbers,
// dates, a boolean, an error, rich text, formulas (a shared one), merged cells
// and a hyperlink. Used by the robustness sweep and as the fuzzers' seed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace xftest {

// (part name, part bytes) in the order they are zipped.
using WorkbookParts = std::vector<std::pair<std::string, std::string>>;

// transitional=false gives the strict variant of the same workbook.
WorkbookParts SampleWorkbook(bool transitional);

}  // namespace xftest
