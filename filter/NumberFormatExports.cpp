// The number-format entry points of the service group: no filter object and
// no fault translation; each hands its arguments to the number-format code.
#include "xlsxfilter.h"

#include <array>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "base/FilterResult.h"
#include "filter/ListBlock.h"
#include "numfmt/BuiltinNumberFormats.h"
#include "numfmt/NumberFormatConversion.h"

XF_API WCHAR* GetSupportedNumberFormats(void) {
    const auto& codes = Vexlor::Import::Parsers::SupportedNumberFormats;
    return static_cast<WCHAR*>(
        Vexlor::MakeListBlock(std::span<const std::u16string_view>(codes.data(), codes.size())));
}

XF_API uint16_t ValidateNumberFormat(const WCHAR* code, DWORD* errorPosition) {
    if (!code || !errorPosition) return Vexlor::ResultFailure;
    try {
        std::u16string text(code);
        std::uint32_t position = 0;
        bool valid = Vexlor::Import::Parsers::CheckNumberFormat(text, &position);
        *errorPosition = position;
        return valid ? Vexlor::ResultOk : Vexlor::ResultInvalidNumberFormat;
    } catch (const std::bad_alloc&) {
        return Vexlor::ResultOutOfMemory;
    } catch (...) {
        return Vexlor::ResultFailure;
    }
}
