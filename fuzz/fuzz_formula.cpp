// ValidateFormula and ConvertFormula in both reference styles.
#include "support/FuzzInput.h"

// The fixed-size fields are read first and all remaining bytes become the formula. Cell numbers
// run from 1 to 100000, while columns may be 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xffuzz::FuzzReader in(data, size);
    std::uint32_t cell = in.U32() % 100000 + 1;
    std::uint32_t columns = in.U8();
    std::u16string formula = xffuzz::NoNul(in.Rest());

    for (std::uint32_t style : {1u, 2u}) {
        DWORD position = 0;
        ValidateFormula(formula.c_str(), &position, style);
        BSTR out = nullptr;
        // Both branches free the string, so one that is set by a failing call does not leak.
        if (ConvertFormula(formula.c_str(), cell, columns, std::uint16_t(style), &out) == 0 && out)
            SysFreeString(out);
        else if (out)
            SysFreeString(out);
    }
    HGLOBAL cells = nullptr;
    GetFormulaInputCells(cell, formula.c_str(), columns, 50, &cells);
    if (cells) GlobalFree(cells);
    return 0;
}
