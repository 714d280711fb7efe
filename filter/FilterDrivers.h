// The drivers between the package-group exports and the filter object:
// they check the arguments, copy the host's parameter block in (and back
// after every normally returned result), take the input from a global
// memory handle, a file handle or a plain buffer, run one filter operation
// and turn every exception into the export's answer.
//
// Ownership: a non-empty input memory handle belongs to the filter once its
// size is known and is freed on every exit; a size-zero handle and the
// export's document handle stay the caller's.
// Tested by tests/filter/FilterDriversTest.cpp.
#pragma once

#include <cstdint>
#include <memory>

#include "xlsxfilter.h"

#include "filter/QvFilter.h"

namespace Vexlor {

// Import: 0 with the document at *out, or a result code.
[[nodiscard]] std::uint16_t RunImport(QvFilter& filter, HGLOBAL input, HANDLE file, const BYTE* buffer,
                                      HGLOBAL* out, FilterParams* params);
// Export: the filter's answer (10 for the spreadsheet filter) or a code.
[[nodiscard]] std::uint16_t RunExport(QvFilter& filter, HGLOBAL document, HANDLE file, HGLOBAL* out,
                                      FilterParams* params, DWORD* outSize);
// Sheet names: a list block, NULL on any failure.
[[nodiscard]] HGLOBAL RunPartNames(QvFilter& filter, HGLOBAL input, HANDLE file, const BYTE* buffer,
                                   DWORD size);

std::uint16_t ImportFromGlobal(QvFilter& filter, HGLOBAL input, HGLOBAL* out);
std::uint16_t ImportFromFile(QvFilter& filter, HANDLE file, HGLOBAL* out);
std::uint16_t ExportToGlobal(QvFilter& filter, HGLOBAL document, HGLOBAL* out, DWORD* outSize);
std::uint16_t ExportToFile(QvFilter& filter, HGLOBAL document, HANDLE file, DWORD* outSize);
HGLOBAL PartNamesFromGlobal(QvFilter& filter, HGLOBAL input);
HGLOBAL PartNamesFromFile(QvFilter& filter, HANDLE file);

// The bytes of a file read by ReadFileToEnd.
struct FileBytes {
    std::unique_ptr<BYTE[]> data;
    std::uint32_t size = 0;
};

// Reads from the file's current position to its end. Throws 1 for an
// invalid handle, an unknown size (4 GiB or more included) or a position
// at or past the end (an empty file too), 4 for a failing or short read,
// 9 when the position cannot be restored.
void ReadFileToEnd(HANDLE file, FileBytes& bytes, bool restorePosition);

// 0 and INVALID_HANDLE_VALUE count as no file.
[[nodiscard]] inline bool FilePresent(HANDLE file) { return file != nullptr && file != INVALID_HANDLE_VALUE; }

}  // namespace Vexlor
