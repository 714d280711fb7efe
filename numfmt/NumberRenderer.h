// Numbers as display text: FormatNumber renders a value under a spreadsheet
// number-format code (number formats here, date and time formats through
// DateTimeRenderer) or, without a usable format, in the General form with
// ten significant digits. Only the first section of a code is used; colours,
// conditions, exponents, fill and width characters add nothing, and a
// fraction code shows the number rounded to an integer. Numeric text is
// written in the classic notation ('.' and ',').
//
// A number format shows the value's 15-significant-digit decimal form, as
// spreadsheets do: it is rounded there half away from zero, digits past the
// fifteenth show as 0, and a value that rounds to zero has no minus sign.
// The sign leads the section's text ("-$1.00"), whatever sections follow.
// Digit counts of hostile codes cost linear work only. What a number
// format's first section says about every value (its digit placeholders,
// scaling, grouping) is worked out once per parse of the code and
// remembered for the last few parses used.
// Tested by tests/numfmt/NumberRendererTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xlsxfilter.h"

namespace Vexlor::Import::Parsers {

// Errors are formula statuses raised by ThrowStatus (base/EvaluationStatus.h).
//
// The value under the code. With rejectNonFinite, NaN and infinities throw
// StatusCalculationFailed (19). A code made only of
// literal text shows that text. A code that does not parse, is empty or
// has no number or date kind and no such text gives the General form;
// std::bad_alloc passes to the caller.
void FormatNumber(std::u16string& out, double value, std::u16string_view code, bool rejectNonFinite);
[[nodiscard]] std::u16string FormatNumber(double value, std::u16string_view code,
                                          bool rejectNonFinite = false);

// The General form: %.10g in the classic notation, then TrimTrailingZeros;
// negative zero is "0".
[[nodiscard]] std::u16string GeneralNumberText(double value);

// Renders under the parser's current result, which must be a number format
// with a section (else StatusInvalidArgument, 9, is thrown); a value that
// is not finite (or becomes infinite by percent scaling) throws
// StatusCalculationFailed (19). Marks the scaling thousands separators of
// the section.
void RenderNumber(std::u16string& out, double value);

// A cell's stored value text: formatted when the whole text is a number in
// the classic notation, else returned unchanged. Reuses out's storage: a
// number under General or a parsed number format allocates nothing once
// out has grown to the text's length.
void FormatCellText(std::u16string& out, std::u16string_view valueText, std::u16string_view code);
// The same for the value as XML gives it (UTF-8): the result of the UTF-16
// overload on the decoded text, an invalid sequence decoded as U+FFFD.
void FormatCellText(std::u16string& out, std::string_view valueText, std::u16string_view code);
[[nodiscard]] std::u16string FormatCellText(std::u16string_view valueText, std::u16string_view code);

// A cell format's number-format code made ready once for the values of
// all its cells: the parse (kept alive here) and what its first section
// says about every value, so that rendering a value looks nothing up.
// FormatCellText under it gives what FormatCellText under the code gives
// (it is what the worksheet reader renders with: bench/ImportBench.cpp);
// it leaves the process-wide parser's last result as it was. Copies share
// what was made; none allocates, and each may be used from one thread at a
// time, as the parser is.
class CellNumberFormat {
public:
    // The General form.
    CellNumberFormat() noexcept;
    // As FormatNumber: a code that does not parse, is empty or has no
    // number or date kind and no literal text to show gives the General
    // form; std::bad_alloc passes to the caller.
    explicit CellNumberFormat(std::u16string_view code);
    ~CellNumberFormat();
    CellNumberFormat(const CellNumberFormat&) noexcept;
    CellNumberFormat& operator=(const CellNumberFormat&) noexcept;

    struct Prepared;

private:
    friend void FormatCellText(std::u16string& out, std::u16string_view valueText,
                               const CellNumberFormat& format);
    friend void FormatCellText(std::u16string& out, std::string_view valueText,
                               const CellNumberFormat& format);
    std::shared_ptr<const Prepared> prepared_;  // null: General
};

void FormatCellText(std::u16string& out, std::u16string_view valueText, const CellNumberFormat& format);
void FormatCellText(std::u16string& out, std::string_view valueText, const CellNumberFormat& format);

// The first number that can be read anywhere in the text (blanks skipped
// before it); divided by 100 when the text ends with '%'. False when there
// is none.
bool TryParseDouble(std::u16string_view text, double* value);

// The first of the host's NUL-separated texts, formatted under the code when
// it holds a number, as a new BSTR. 9 when there is no text (or no out),
// 19 when the BSTR cannot be allocated (std::bad_alloc passes to the
// caller, which answers 19 for it too), 0 otherwise. A null code is the
// empty code.
std::uint16_t FormatValueList(const char16_t* code, const char16_t* texts, std::int32_t length, BSTR* out);

// Drops trailing zeros after a '.', then a '.' left last; unchanged when the
// text has no '.' or holds an 'e'.
void TrimTrailingZeros(std::u16string& out, std::u16string_view text);

}  // namespace Vexlor::Import::Parsers
