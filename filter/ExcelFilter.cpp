/*
 * Runs an import as a fixed chain of readers that share one document object, then turns that
 * object's output into the global memory block handed back. Listing sheet names builds a document
 * of its own and skips the chain. The info block is assembled in a member and then copied to the
 * caller, cut to the size the caller asked for.
 */
#include "filter/ExcelFilter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/FilterResult.h"
#include "filter/ListBlock.h"
#include "hostdoc/HostDocumentWriter.h"
#include "import/ExcelDocument.h"

namespace Vexlor {

std::uint16_t ExcelFilter::Import(const BYTE* data, std::uint32_t size, HGLOBAL* out) {
    if (!data || size == 0) ThrowResult(ResultFailure);
    Packaging::ExcelDocument document(data, size, params_);
    // Being returned and not thrown, this code still lets RunImport copy the parameter block back
    // to the host.
    if (!document.package.Open(data, size)) return ResultInputUnusable;
    // A refused apartment does not stop the import.
    const Packaging::ComApartmentGuard apartment(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) >= 0);
    Packaging::ReadContentTypes(document);
    Packaging::ReadPackageRelationships(document);
    Packaging::ReadTheme(document);
    Packaging::ReadSharedStrings(document);
    Packaging::ReadStyles(document);
    Packaging::ReadWorkbook(document, false);
    Packaging::ReadExternalLinks(document);
    Packaging::ReadWorksheet(document);
    *out = Import::WriteHostDocument(document.output);
    return ResultOk;
}

std::uint16_t ExcelFilter::Export(const BYTE*, std::uint32_t, HGLOBAL*, DWORD*) { return ResultNotSupported; }

void ExcelFilter::GetInfoPair(std::uint32_t* first, std::uint32_t* second) {
    *first = 1800;
    *second = 1800;
}

HGLOBAL ExcelFilter::GetPartNames(const BYTE* data, std::uint32_t size, std::uint32_t kind) {
    // The drivers pass 1; another kind throws, which RunPartNames would turn into NULL.
    if (kind != 1) ThrowResult(ResultFailure);
    return ListWorksheetNames(data, size);
}

namespace {
void PutU32(FilterInfo& info, std::size_t offset, std::uint32_t value) {
    std::memcpy(info.bytes + offset, &value, sizeof value);
}
void PutU16(FilterInfo& info, std::size_t offset, std::uint16_t value) {
    std::memcpy(info.bytes + offset, &value, sizeof value);
}
}  // namespace

void ExcelFilter::FillFilterInfo(FilterInfo* info) {
    if (!info) return;
    std::uint32_t n;
    std::memcpy(&n, info->bytes, sizeof n);
    // A caller's size of 100 becomes 56, and that limited size is also what goes back in the first
    // field.
    n = std::min<std::uint32_t>(n, sizeof(FilterInfo));
    if (n < 4) return;
    PutU32(info_, 0, n);
    std::uint32_t first = 0, second = 0;
    GetInfoPair(&first, &second);
    PutU32(info_, 4, first);
    PutU32(info_, 8, second);
    PutU32(info_, 12, 1);
    PutU16(info_, 20, GetInfoWord20());
    PutU16(info_, 16, GetInfoWord16());
    PutU16(info_, 18, GetInfoWord18());
    PutU16(info_, 24, GetInfoWord24());
    PutU16(info_, 22, GetInfoWord22());
    // The cut can fall inside a field: a size of 10 delivers the size, the first value and two
    // bytes of the second.
    std::memcpy(info->bytes, info_.bytes, n);
}

HGLOBAL ListWorksheetNames(const BYTE* data, std::uint32_t size) {
    if (!data || size == 0) ThrowResult(ResultFailure);
    Packaging::ExcelDocument document(data, size);
    const std::vector<std::u16string> names = Packaging::CollectWorksheetNames(document);
    return MakeListBlock(names);  // NULL when it cannot be allocated
}

}  // namespace Vexlor
