// Cell formulas of the worksheet reader: each `f` child of a cell is parsed
// in the A1 style and kept as R1C1 text; a formula shared by a range is
// written once and its text given to every later cell of the range.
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
        // without one, like the first cell. The group's text was made once,
        // by its first cell: R1C1 text needs no shifting.
        if (const std::u16string* shared = FindSharedFormula(group))
            SetCellFormula(document_, cell, std::u16string(*shared));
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
    // R1C1 text is the same in every cell of a range, absolute parts or not.
    if (range && range->firstColumn >= 0 && range->firstRow >= 0 && range->lastColumn >= 0 &&
        range->lastRow >= 0 && !converted.empty()) {
        sharedFormulas_.push_back({converted, type == FormulaTypeShared ? group : std::nullopt,
                                   range->firstColumn, range->firstRow, range->lastColumn, range->lastRow});
    }
    if (!converted.empty()) SetCellFormula(document_, cell, std::u16string(converted));
}

const std::u16string* WorksheetParser::FindSharedFormula(std::optional<std::int32_t> group) {
    // Rows only move down, so a range that ended above this row can never
    // hold a later cell either: dropping it keeps the search short.
    if (referenceRow_ != prunedRow_) {
        std::erase_if(sharedFormulas_,
                      [&](const SharedFormula& shared) { return shared.lastRow < referenceRow_; });
        prunedRow_ = referenceRow_;
    }
    for (const SharedFormula& shared : sharedFormulas_) {
        if (group && shared.group != group) continue;
        if (shared.firstColumn <= referenceColumn_ && referenceColumn_ <= shared.lastColumn &&
            shared.firstRow <= referenceRow_ && referenceRow_ <= shared.lastRow) {
            return &shared.text;
        }
    }
    return nullptr;
}

}  // namespace Vexlor::Import::Parsers
