// Builds small cell grids by hand for the writer's tests, and reads a
// written document back through the independent decoder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostdoc/HostDocumentWriter.h"
#include "import/CellFormat.h"
#include "import/OutputDocument.h"
#include "tools/HostDocumentDecoder.h"
#include "xlsxfilter.h"

namespace hostdoctest {

using namespace Vexlor::Import;

// A grid filled cell by cell the way the worksheet reader fills it.
class GridBuilder {
public:
    GridBuilder() {
        ResetSheetDefaults();
        SetMeasuringDeviceContext(nullptr);
        // Cells longer than a block can take reach the writer's own checks.
        doc.cellTextLimit = UINT32_MAX;
    }
    Cell& Put(std::int32_t column, std::int32_t row, std::u16string_view text,
              std::int32_t type = CellTypeShared, const QVLogFont* font = nullptr) {
        doc.currentRowIndex = row;
        doc.currentColumnIndex = column;
        GrowGridToCell(doc);
        Cell& cell = *doc.currentCell;
        cell.type = type;
        AppendCellText(doc, text, font);
        return cell;
    }
    // Sets the merge flags of a range the way the worksheet reader does.
    void Merge(std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2) {
        GrowGridExtent(doc, c2 + 1, r2 + 1);
        for (std::int32_t r = r1; r <= r2; ++r)
            for (std::int32_t c = c1; c <= c2; ++c) {
                auto cell = CellAt(doc, c, r);
                if (r > r1) cell->mergeFlags |= kMergeBelowFirst;
                if (c > c1) cell->mergeFlags |= kMergeRightOfFirst;
                if (c < c2) cell->mergeFlags |= kMergeLeftOfLast;
            }
    }
    Cell& At(std::size_t column, std::size_t row) { return doc.rows.at(row)->cells.at(column); }
    void Finish() { FinishSheet(doc); }

    OutputDocument doc;
};

inline std::vector<std::uint8_t> TakeBytes(HGLOBAL handle) {
    std::vector<std::uint8_t> bytes(GlobalSize(handle));
    auto* data = static_cast<const std::uint8_t*>(GlobalLock(handle));
    if (data != nullptr && !bytes.empty()) std::memcpy(bytes.data(), data, bytes.size());
    GlobalUnlock(handle);
    GlobalFree(handle);
    return bytes;
}

// Writes the document and decodes it; the test fails when the decoder finds
// the output broken.
inline xfdecode::Result WriteAndDecode(OutputDocument& doc, std::vector<std::uint8_t>* raw = nullptr) {
    std::vector<std::uint8_t> bytes = TakeBytes(WriteHostDocument(doc));
    xfdecode::Result result = xfdecode::Decode(bytes.data(), bytes.size());
    EXPECT_TRUE(result.ok) << "byte " << result.offset << ": " << result.error;
    if (raw != nullptr) *raw = std::move(bytes);
    return result;
}

inline std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(U16At(b, at)) | (std::uint32_t(U16At(b, at + 2)) << 16);
}

template <class F>
int ThrownResult(F&& action) {
    try {
        action();
    } catch (int result) {
        return result;
    }
    return 0;
}

}  // namespace hostdoctest
