// The package-group entry points: each builds the spreadsheet filter on its
// stack (which translates machine faults for the length of the call), runs
// one driver and destroys the filter again.
#include "xlsxfilter.h"

#include "filter/ExcelFilter.h"
#include "filter/FilterDrivers.h"

XF_API uint16_t QV_Import(HGLOBAL input, HANDLE file, const BYTE* buffer, HGLOBAL* out,
                          FilterParams* params) {
    Vexlor::ExcelFilter filter;
    return Vexlor::RunImport(filter, input, file, buffer, out, params);
}

XF_API uint16_t QV_Export(HGLOBAL document, HANDLE file, HGLOBAL* out, FilterParams* params, DWORD* outSize) {
    Vexlor::ExcelFilter filter;
    return Vexlor::RunExport(filter, document, file, out, params, outSize);
}

XF_API void GetFilterInfo(FilterInfo* info) {
    Vexlor::ExcelFilter filter;
    filter.FillFilterInfo(info);
}

XF_API HGLOBAL GetDocumentPartNames(HGLOBAL input, HANDLE file, const BYTE* buffer, DWORD size) {
    Vexlor::ExcelFilter filter;
    return Vexlor::RunPartNames(filter, input, file, buffer, size);
}
