// The reader of one external-link part, and the percent-decoding of its
// workbook target. Formulas name external workbooks by number: [n] is entry
// n of the external workbook list, counted from 1, so every external-link
// part adds exactly one entry (an empty one when it names no workbook) and
// the numbers never shift. Tested by tests/import/WorkbookReaderTest.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Vexlor::Import::Parsers {

// Decodes %XX escapes of a relationship target into out (cleared first).
// Runs of escapes are read as UTF-8 bytes; a byte that does not belong to a
// well-formed UTF-8 sequence keeps its escape text as written. A "%" without
// two hexadecimal digits after it stays as it is. After the first "?" a "+"
// is a blank.
void PercentDecode(std::u16string& out, std::u16string_view in);

}  // namespace Vexlor::Import::Parsers
