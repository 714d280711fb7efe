#include "import/TextMeasure.h"

#include <cmath>
#include <new>
#include <string>

#include "import/OutputDocument.h"
#include "import/StyleRecords.h"
#include "platform/MeasuringContext.h"
#include "xlsxfilter.h"

namespace Vexlor::Import {

namespace {

// A measuring call that failed for want of memory ends the import with 3;
// any other failure only means "no measurement".
void ThrowIfOutOfMemory() {
    if (Platform::LastMeasuringCallRanOutOfMemory()) throw std::bad_alloc();
}

// Puts the previous font back into the context and deletes the font, on
// every way out of the measurement.
class SelectedFont {
public:
    SelectedFont(HDC dc, HFONT font, HGDIOBJ previous) : dc_(dc), font_(font), previous_(previous) {}
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
    ~SelectedFont() {
        if (previous_) SelectObject(dc_, previous_);
        DeleteObject(font_);
    }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ previous_;
};

// Runs measure with a font of the face and size selected into the measuring
// context, and puts everything back on the way out.
template <class Measure>
std::optional<int> WithSelectedFont(std::u16string_view face, double points, Measure measure) {
    HDC dc = GetMeasuringDeviceContext();
    if (dc == nullptr || face.empty()) return std::nullopt;
    const double twips = RoundHalfAway(std::fabs(points) * 20);
    if (!(twips <= 1e6)) return std::nullopt;  // NaN, infinite or absurd sizes measure nothing
    const std::u16string name(face);
    HFONT font = CreateFontW(-static_cast<int>(twips), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, name.c_str());
    if (font == nullptr) {
        ThrowIfOutOfMemory();
        return std::nullopt;
    }
    const HGDIOBJ previous = SelectObject(dc, font);
    const SelectedFont selected(dc, font, previous);
    if (previous == nullptr) {
        ThrowIfOutOfMemory();
        return std::nullopt;
    }
    return measure(dc);
}

}  // namespace

std::optional<int> MeasureTextWidth(std::u16string_view face, double points, std::u16string_view text) {
    return WithSelectedFont(face, points, [&](HDC dc) -> std::optional<int> {
        SIZE size{0, 0};
        if (!GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size)) {
            ThrowIfOutOfMemory();
            return std::nullopt;
        }
        return size.cx;
    });
}

std::optional<int> MeasureMaxDigitWidth(std::u16string_view face, double points) {
    return WithSelectedFont(face, points, [&](HDC dc) -> std::optional<int> {
        int widest = 0;
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            SIZE size{0, 0};
            if (!GetTextExtentPoint32W(dc, &digit, 1, &size)) {
                ThrowIfOutOfMemory();
                return std::nullopt;
            }
            if (size.cx > widest) widest = size.cx;
        }
        return widest;
    });
}

}  // namespace Vexlor::Import
