// Cell formulas of the worksheet reader: each `f` child of a cell is parsed
// in the A1 style and kept as R1C1 text; a formula shared by a range is
// written and kept once, and its text given to every later cell of the
// range that names its group.
#include "import/WorksheetParser.h"

#include <exception>
#include <new>

#include "base/A1Reference.h"
#include "formula/FormulaParser.h"
#include "formula/ParseTree.h"
#include "formula/TreeWalks.h"
#include "import/ExternalRefParser.h"
#include "import/ReaderSupport.h"
#include "import/ValueTables.h"

namespace Vexlor::Import::Parsers {

namespace EF = ExcelFormulas;

void WorksheetParser::ReadFormula() {
    const std::u16string& text = formulaSource_;
    const std::optional<A1Range>& range = formulaRange_;
    const std::int32_t type = formulaType_;
    const std::optional<std::int32_t> group = formulaGroup_;
    Cell& cell = *document_.currentCell;
    if (text.empty()) {
        if (type != FormulaTypeShared) return;
        // A group whose first formula could not be read leaves its followers
        // without one, like the first cell. The group's text was made and
        // kept once, by its first cell: R1C1 text needs no shifting.
        if (const CellText* shared = FindSharedFormula(group)) SetCellFormula(document_, cell, *shared);
        return;
    }
    const EF::CellPosition position{static_cast<std::uint32_t>(referenceColumn_),
                                    static_cast<std::uint32_t>(referenceRow_)};
    const bool typed =
        cell.type == CellTypeDate || cell.type == CellTypeNumber || cell.type == CellTypeString;
    // Written into the reader's own buffer; the cell keeps a copy of just
    // its length.
    std::u16string& converted = formulaText_;
    converted.clear();
    std::uint32_t inferred = 0;
    // A plain formula is written straight from its text, as the tree would
    // write it; every other one is parsed, walked and written.
    if (EF::WritePlainFormulaR1C1(text, position, converted, inferred)) {
        if (typed && inferred != 0) cell.type = static_cast<std::int8_t>(inferred);
    } else {
        try {
            EF::Formula root(0);
            std::uint32_t errorPosition = 0;
            EF::ParseFormula(text.c_str(), root, false, errorPosition);
            EF::ResolveExternalWorkbookReferences(root, externalWorkbooks_);
            if (unresolvedWorkbook_ && RefersToUnresolvedWorkbook(root)) return;
            if (typed && EF::InferResultType(root, inferred)) cell.type = static_cast<std::int8_t>(inferred);
            converted = root.ToString(position, EF::ReferenceStyleR1C1, false);
        } catch (const std::bad_alloc&) {
            throw;  // memory running out ends the import; it is no unreadable formula
        } catch (...) {
            // A formula that cannot be read or written leaves the cell without one.
            return;
        }
    }
    if (converted.empty()) return;
    const CellText kept = SetCellFormula(document_, cell, converted);
    // R1C1 text is the same in every cell of a range, absolute parts or
    // not. A later first cell of the same group starts the group anew.
    if (type == FormulaTypeShared && group && range && range->firstColumn >= 0 && range->firstRow >= 0 &&
        range->lastColumn >= 0 && range->lastRow >= 0)
        sharedFormulas_[*group] = {kept, range->firstColumn, range->firstRow, range->lastColumn,
                                   range->lastRow};
}

const CellText* WorksheetParser::FindSharedFormula(std::optional<std::int32_t> group) const {
    // Found by its group, so that a cell costs one lookup however many
    // groups the sheet has; a cell outside its group's range has none.
    if (!group) return nullptr;
    const auto found = sharedFormulas_.find(*group);
    if (found == sharedFormulas_.end()) return nullptr;
    const SharedFormula& shared = found->second;
    if (shared.firstColumn <= referenceColumn_ && referenceColumn_ <= shared.lastColumn &&
        shared.firstRow <= referenceRow_ && referenceRow_ <= shared.lastRow)
        return &shared.text;
    return nullptr;
}

}  // namespace Vexlor::Import::Parsers
