// Helpers the import steps share. Private to import/.
#pragma once

#include <cstdint>

#include "import/ExcelDocument.h"

namespace Vexlor::Packaging {

// The first content-type row with that id, or none.
[[nodiscard]] const ContentTypeEntry* FindContentType(const ExcelDocument& document,
                                                      std::int32_t contentType);

}  // namespace Vexlor::Packaging
