#include "import/CellFormat.h"

namespace Vexlor::Import {

CellFormat::CellFormat()
    : paragraph(std::make_shared<QVParagraph>()), font(MakeDefaultLogFont()) {}

}  // namespace Vexlor::Import
