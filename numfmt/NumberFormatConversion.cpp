/*
 * Runs the number-format parser for two callers and turns its exceptions into plain answers: an
 * empty string when a code cannot be converted, false and a position when it is checked.
 * Conversion joins the host text of the first section's fragments in order.
 */
#include "numfmt/NumberFormatConversion.h"

#include <exception>
#include <new>

#include "numfmt/NumberFormatParser.h"

namespace Vexlor::Import::Parsers {

std::u16string ConvertNumberFormat(std::u16string_view code) {
    const ParsedNumberFormat* parsed = nullptr;
    // std::bad_alloc derives from std::exception, so its handler has to stay first.
    try {
        parsed = &ParseNumberFormat(code, true);
    } catch (const std::bad_alloc&) {
        throw;  // only a format error means "no host format"
    } catch (const std::exception&) {
        return {};
    }
    std::u16string out;
    if (parsed->sections.empty()) return out;
    for (const FragmentPtr& fragment : parsed->sections.front()) out += fragment->ToHostFormatString();
    return out;
}

bool CheckNumberFormat(std::u16string_view code, std::uint32_t* errorPosition) {
    if (errorPosition) *errorPosition = 0;
    if (code.empty()) return true;
    try {
        ParseNumberFormat(code, false);
    } catch (const std::bad_alloc&) {
        throw;  // memory running out is no format error
    } catch (const std::exception&) {
        std::int32_t position = NumberFormatParserPosition();
        // Negative positions become 0, since the cast alone would turn -1 into 4294967295.
        if (errorPosition) *errorPosition = position < 0 ? 0u : static_cast<std::uint32_t>(position);
        return false;
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace Vexlor::Import::Parsers
