// GetFormulaResult with a fuzzed formula, number format and cell texts.
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xffuzz::FuzzReader in(data, size);
    std::uint32_t columns = in.U8() % 8 + 1;
    std::uint32_t rows = in.U8() % 8 + 1;
    // Keeps the cell inside the table: 3 columns and 2 rows give 1 to 6. The + 1 on both sizes
    // keeps the divisor from being zero.
    std::uint32_t cell = in.U32() % (columns * rows) + 1;
    std::u16string formula = xffuzz::NoNul(in.Text());
    std::u16string format = xffuzz::NoNul(in.Text());
    std::u16string inputs = in.Rest();  // NUL-separated cell texts
    BSTR out = nullptr;
    GetFormulaResult(cell, formula.c_str(), format.c_str(), columns, rows, inputs.c_str(),
                     std::uint32_t(inputs.size()), &out);
    if (out) SysFreeString(out);
    // Cleared so that the string freed above is not freed again if the second call leaves out
    // unset.
    out = nullptr;
    GetFormulaResult(cell, nullptr, format.c_str(), columns, rows, inputs.c_str(),
                     std::uint32_t(inputs.size()), &out);
    if (out) SysFreeString(out);
    return 0;
}
