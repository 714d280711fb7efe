/*
 * Builds and copies the font and cell records, measures the width of one indent level and mixes
 * fill colours. The two face accessors go through a local array because the packed record may sit
 * at an odd address. The indent width is process-wide state: the first successful measurement
 * serves every later call, whatever font is passed, until it is reset.
 */
#include "import/StyleRecords.h"

#include <algorithm>
#include <cmath>

#include "import/OutputDocument.h"
#include "import/TextMeasure.h"

namespace Vexlor::Import {

std::u16string QVLogFont::FaceName() const {
    char16_t copy[32];
    std::memcpy(copy, face, sizeof copy);
    std::size_t n = 0;
    while (n < 32 && copy[n] != 0) ++n;
    return std::u16string(copy, n);
}

void QVLogFont::SetFaceName(std::u16string_view name) {
    char16_t copy[32] = {};
    // Stopping at 31 units leaves the last one zero, so a longer name is cut but stays terminated.
    std::size_t n = std::min<std::size_t>(name.size(), 31);
    std::copy_n(name.data(), n, copy);
    std::memcpy(face, copy, sizeof copy);
}

std::shared_ptr<QVLogFont> MakeDefaultLogFont() {
    const SheetDefaults& defaults = GetSheetDefaults();
    auto font = std::make_shared<QVLogFont>();
    // Eleven points give -220; the clamp keeps an extreme size from wrapping in the 16-bit field.
    font->height = static_cast<std::int16_t>(std::clamp(-20 * defaults.defaultFontSize, -32768, 32767));
    font->SetFaceName(defaults.defaultFace);
    return font;
}

std::shared_ptr<QVLogFont> CopyLogFont(const QVLogFont& font) { return std::make_shared<QVLogFont>(font); }

std::shared_ptr<CellInfo> MakeDefaultCellInfo() { return std::make_shared<CellInfo>(); }

std::shared_ptr<CellInfo> CopyCellInfo(const CellInfo& info) { return std::make_shared<CellInfo>(info); }

namespace {
std::uint32_t indentWidthCache = 0;  // width of three blanks; 0: not measured
}

std::int32_t MeasureIndentWidth(const QVLogFont* font) {
    constexpr std::int32_t fallback = 150;
    if (indentWidthCache == 0 && font != nullptr) {
        std::u16string face = font->FaceName();
        if (!face.empty()) {
            // Failures return without touching the cache, so a later call can still measure.
            if (GetMeasuringDeviceContext() == nullptr) return fallback;
            // The sign of height is dropped here: -220 gives 11 points.
            double points = std::fabs(font->height / 20.0);
            auto width = MeasureTextWidth(face, points, u"   ");
            if (!width || *width <= 0) return fallback;
            indentWidthCache = static_cast<std::uint32_t>(*width);
        }
    }
    return indentWidthCache != 0 ? static_cast<std::int32_t>(indentWidthCache) : fallback;
}

void ResetIndentWidthCache() { indentWidthCache = 0; }

double RoundHalfAway(double value) { return std::round(value); }

std::uint32_t BlendColors(std::uint32_t a, std::uint32_t b, double t) {
    if (!(t >= 0)) t = 0;  // NaN acts as 0
    if (t > 1) t = 1;
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double ca = (a >> shift) & 0xFF;
        double cb = (b >> shift) & 0xFF;
        // A channel of 255 mixed with 0 at t = 0.5 gives 127.5, stored as 128.
        auto mixed = static_cast<std::uint32_t>(RoundHalfAway(ca * (1 - t) + cb * t));
        result |= (mixed & 0xFF) << shift;
    }
    return result;
}

}  // namespace Vexlor::Import
