// ValidateNumberFormat, and rendering of a value under the code through the
// formula-result service (no formula: the first input text is rendered).
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xffuzz::FuzzReader in(data, size);
    std::u16string value = xffuzz::NoNul(in.Text());
    std::u16string code = xffuzz::NoNul(in.Rest());
    DWORD position = 0;
    ValidateNumberFormat(code.c_str(), &position);
    static const char16_t* const kValues[] = {u"0",    u"-1234.5678", u"45000.75", u"1e300",
                                              u"TRUE", u"text",       u"-0.000001"};
    for (const char16_t* v : kValues) {
        BSTR out = nullptr;
        GetFormulaResult(1, nullptr, code.c_str(), 1, 1, v,
                         std::uint32_t(std::char_traits<char16_t>::length(v)), &out);
        if (out) SysFreeString(out);
    }
    BSTR out = nullptr;
    GetFormulaResult(1, nullptr, code.c_str(), 1, 1, value.c_str(), std::uint32_t(value.size()), &out);
    if (out) SysFreeString(out);
    return 0;
}
