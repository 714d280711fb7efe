// The GDI stand-in for text measurement (declared in xlsxfilter.h): a
// measuring device context that behaves as a 96 pixels per inch screen
// whose logical unit is the twip (one pixel = 15 twips), and fonts found
// with fontconfig and measured with FreeType.
//
// CreateFontW looks the face up by family name; when the system has no face
// of that name it takes the metric-compatible substitute (Calibri: Carlito,
// Cambria: Caladea, Arial, Times New Roman and Courier New: Liberation Sans,
// Serif and Mono) and fails when that is missing too. A font is realised at
// a whole number of pixels per em, as the screen does, and each glyph
// advances by its hinted width in whole pixels. Contexts and fonts are known
// by a registry, so a bad, stale or deleted handle fails cleanly; the text
// given is measured in one linear pass whatever its length. No exception
// leaves these functions: a call that runs out of memory fails, and says so
// through LastMeasuringCallRanOutOfMemory (GDI's last error in their place).
// Tested by tests/platform/MeasuringContextTest.cpp.
#pragma once

#include <optional>
#include <string>

#include "xlsxfilter.h"

namespace Vexlor::Platform {

// The family that CreateFontW would use for a face name (the name itself
// or its substitute); none when neither is installed.
[[nodiscard]] std::optional<std::string> ResolveFontFamily(const std::u16string& face);

// Whether the last call of CreateFontW, SelectObject, GetTextExtentPoint32W,
// DeleteObject, CreateMeasuringDC or DeleteDC failed because memory ran out.
[[nodiscard]] bool LastMeasuringCallRanOutOfMemory();

}  // namespace Vexlor::Platform
