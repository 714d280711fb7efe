// UpdateCellReferences with fuzzed formula text and change.
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xffuzz::FuzzReader in(data, size);
    std::uint32_t cell = in.U32() % 100000 + 1;
    std::uint32_t columns = in.U8();
    // first and last are drawn independently, so last may lie before first, either may be 0, and
    // both may lie beyond the largest cell number of 100000.
    std::uint32_t first = in.U32() % 200000;
    std::uint32_t last = in.U32() % 200000;
    std::int32_t insert = std::int32_t(in.U8() & 1);
    std::u16string formula = xffuzz::NoNul(in.Rest());
    BSTR out = nullptr;
    UpdateCellReferences(formula.c_str(), cell, columns, first, last, insert, &out);
    if (out) SysFreeString(out);
    return 0;
}
