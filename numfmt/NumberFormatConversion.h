// Two services over the number-format parser: the host engine's form of a
// code (the first section only, written in the host's simpler syntax) and
// the check of a code with the position of its first error.
// Tested by tests/numfmt/NumberFormatConversionTest.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vexlor::Import::Parsers {

// The host form of the code's first section: digit placeholders ("?" as
// "#"), decimal point, separators, percent, literal text, AM/PM, the date
// and time letters y m d h s and currency symbols in double quotes. Empty
// when the code does not parse (also the empty code) or keeps nothing.
[[nodiscard]] std::u16string ConvertNumberFormat(std::u16string_view code);

// True when the code parses (the empty code is valid). errorPosition (may be
// null) is set to 0 first and receives the parser's position on a syntax
// error. The parse is not stored in the cache. std::bad_alloc passes to the
// caller (ValidateNumberFormat answers 3 for it).
bool CheckNumberFormat(std::u16string_view code, std::uint32_t* errorPosition);

}  // namespace Vexlor::Import::Parsers
