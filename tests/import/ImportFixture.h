// Runs the import steps over a package the way the filter does, and gives
// the tests the filled context to look at.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "import/ExcelDocument.h"
#include "import/OutputDocument.h"

namespace xftest {

struct ImportRun {
    std::string bytes;
    FilterParams params{};
    std::u16string sheetName;  // what the host asks for; empty: none
    std::unique_ptr<Vexlor::Packaging::ExcelDocument> document;
    // Runs on the fresh context before the steps (budgets for tests).
    std::function<void(Vexlor::Packaging::ExcelDocument&)> prepare;

    // The result code the steps end with (0 when they all ran).
    int Run() {
        if (!sheetName.empty()) {
            const char16_t* name = sheetName.c_str();
            std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &name, sizeof name);
        }
        document = std::make_unique<Vexlor::Packaging::ExcelDocument>(
            reinterpret_cast<const BYTE*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), params);
        if (prepare) prepare(*document);
        if (!document->package.Open(document->data, document->size)) return 1;
        try {
            Vexlor::Packaging::ReadContentTypes(*document);
            Vexlor::Packaging::ReadPackageRelationships(*document);
            Vexlor::Packaging::ReadTheme(*document);
            Vexlor::Packaging::ReadSharedStrings(*document);
            Vexlor::Packaging::ReadStyles(*document);
            Vexlor::Packaging::ReadWorkbook(*document, false);
            Vexlor::Packaging::ReadExternalLinks(*document);
            Vexlor::Packaging::ReadWorksheet(*document);
        } catch (int code) {
            return code;
        }
        return 0;
    }

    [[nodiscard]] Vexlor::Import::OutputDocument& Output() const { return document->output; }

    // The cell at (column, row) of the finished grid, or none.
    [[nodiscard]] const Vexlor::Import::Cell* CellAt(std::size_t column, std::size_t row) const {
        const auto& rows = document->output.rows;
        if (row >= rows.size() || column >= rows[row]->cells.size()) return nullptr;
        return &rows[row]->cells[column];
    }
    // The cell's formula and hyperlink (none when it has neither), and where it sits.
    [[nodiscard]] Vexlor::Import::CellExtra ExtraAt(std::size_t column, std::size_t row) const {
        const Vexlor::Import::Cell* cell = CellAt(column, row);
        const Vexlor::Import::CellExtra* extra =
            cell ? Vexlor::Import::FindCellExtra(document->output, *cell) : nullptr;
        return extra ? *extra : Vexlor::Import::CellExtra{};
    }
    // The cell's runs: its own, or the one its text implies (none without text).
    [[nodiscard]] std::vector<Vexlor::Import::QVFontBlock> RunsOf(const Vexlor::Import::Cell& cell) const {
        const Vexlor::Import::RunList own = Vexlor::Import::CellRuns(document->output, cell);
        if (!own.empty()) return {own.begin(), own.end()};
        if (cell.text.empty()) return {};
        return {Vexlor::Import::ImpliedRun(document->output, cell)};
    }
    [[nodiscard]] Vexlor::Import::CellPlacement PlacementAt(std::size_t column, std::size_t row) const {
        return Vexlor::Import::PlaceCell(document->output, std::int32_t(column), std::int32_t(row));
    }
    [[nodiscard]] std::u16string TextAt(std::size_t column, std::size_t row) const {
        const Vexlor::Import::Cell* cell = CellAt(column, row);
        return cell ? std::u16string(cell->text) : u"<none>";
    }
    [[nodiscard]] std::uint32_t ParamU32(std::size_t offset) const {
        std::uint32_t value = 0;
        std::memcpy(&value, params.bytes + offset, sizeof value);
        return value;
    }
};

}  // namespace xftest
