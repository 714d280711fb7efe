// The spreadsheet filter: imports one sheet of a package into a host
// document, lists the workbook's sheet names, answers "not supported" to
// every export and reports the filter's fixed properties.
// Tested by tests/filter/ExcelFilterTest.cpp and tests/exports/FilterExportsTest.cpp.
#pragma once

#include "filter/QvFilter.h"

namespace Vexlor {

class ExcelFilter : public QvFilter {
public:
    ExcelFilter() = default;
    ~ExcelFilter() override = default;

    // NULL data or size 0 throws 9; no zip package returns 1 with nothing
    // written to *out; otherwise the import steps run (their failures are
    // thrown codes) and 0 comes back with the document at *out.
    std::uint16_t Import(const BYTE* data, std::uint32_t size, HGLOBAL* out) override;
    // Always 10; touches nothing.
    std::uint16_t Export(const BYTE* data, std::uint32_t size, HGLOBAL* out, DWORD* outSize) override;
    void GetInfoPair(std::uint32_t* first, std::uint32_t* second) override;
    std::uint16_t GetInfoWord22() override { return 928; }
    std::uint16_t GetInfoWord16() override { return 4; }
    std::uint16_t GetInfoWord20() override { return 255; }
    std::uint16_t GetInfoWord18() override { return 0; }
    std::uint16_t GetInfoWord24() override { return 96; }
    HGLOBAL GetPartNames(const BYTE* data, std::uint32_t size, std::uint32_t kind) override;

    // Fills the caller's block: its u32 size field, limited to 56, says how
    // many bytes to write; below 4 (or NULL) nothing is written.
    void FillFilterInfo(FilterInfo* info);
};

// The sheet names of a package as a list block (empty list for no zip
// package); NULL data or size 0 throws 9; NULL when the block cannot be
// allocated.
[[nodiscard]] HGLOBAL ListWorksheetNames(const BYTE* data, std::uint32_t size);

}  // namespace Vexlor
