// Text measurement on the host's measuring device context, with the font
// creation the column-width and indent measurements share (ClearType
// quality, default character set, the face and size given). Private to the
// grid model and the style records. Tested by tests/import/MeasurementTest.cpp.
#pragma once

#include <optional>
#include <string_view>

namespace Vexlor::Import {

// Width in device units of text in the face at points (height rounded to
// whole twips); none without a context or when any call fails.
[[nodiscard]] std::optional<int> MeasureTextWidth(std::u16string_view face, double points,
                                                  std::u16string_view text);
// The widest of the ten digits 0-9, each measured on its own; none as above.
[[nodiscard]] std::optional<int> MeasureMaxDigitWidth(std::u16string_view face, double points);

}  // namespace Vexlor::Import
