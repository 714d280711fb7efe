#include "import/TextMeasure.h"

#include "import/OutputDocument.h"

namespace Vexlor::Import {

// The platform layer's GDI calls are not wired yet: every measurement
// answers "failed", which gives the fixed fallback widths.
std::optional<int> MeasureTextWidth(std::u16string_view, double, std::u16string_view) {
    return std::nullopt;
}

std::optional<int> MeasureMaxDigitWidth(std::u16string_view, double) { return std::nullopt; }

}  // namespace Vexlor::Import
