/* xlsxfilter: imports one sheet of an Office Open XML spreadsheet package
 * into the host engine's binary document format, and offers a formula and
 * number-format service that needs no file.
 *
 * This header declares the library's twelve entry points and the small
 * platform layer (global memory, file handles, COM apartment, BSTR, text
 * measurement) that stands in for the Windows pieces the host engine uses.
 * It compiles as C and as C++. Wide strings are UTF-16 (WCHAR = char16_t).
 *
 * The library keeps process-wide state between calls and takes no locks:
 * never call it from two threads at once.
 */
#ifndef XLSXFILTER_H
#define XLSXFILTER_H

#include <stddef.h>
#include <stdint.h>

/* The library's version; the build reads it from here for the shared
 * library's SONAME (libxlsxfilter.so.MAJOR) and its CMake and pkg-config
 * packages. */
#define XLSXFILTER_VERSION_MAJOR 0
#define XLSXFILTER_VERSION_MINOR 1
#define XLSXFILTER_VERSION_PATCH 0
#define XLSXFILTER_VERSION_STRING "0.1.0"

#if defined(__cplusplus)
#include <cstdint>
#define XF_EXTERN_C extern "C"
#else
#include <uchar.h>
#define XF_EXTERN_C
#endif

#define XF_API XF_EXTERN_C __attribute__((visibility("default")))

/* ---- Platform types ---------------------------------------------------- */

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef int32_t LONG;
typedef int32_t HRESULT;
typedef size_t SIZE_T;
typedef char16_t WCHAR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* HDC;
typedef void* HGDIOBJ;
typedef void* HFONT;
typedef WCHAR* BSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

/* ---- Global memory ------------------------------------------------------ */

#define GMEM_FIXED 0x0000u    /* the handle is the data pointer */
#define GMEM_MOVEABLE 0x0002u /* an opaque handle with a lock count */
#define GMEM_ZEROINIT 0x0040u /* new bytes are zero, also on growth */
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

XF_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
XF_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
XF_API LPVOID GlobalLock(HGLOBAL mem);
XF_API BOOL GlobalUnlock(HGLOBAL mem);
XF_API SIZE_T GlobalSize(HGLOBAL mem);
XF_API HGLOBAL GlobalFree(HGLOBAL mem);

/* ---- File handles: a HANDLE is a POSIX file descriptor ------------------ */

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

XF_API DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
XF_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
XF_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, LPVOID overlapped);
XF_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, LPVOID overlapped);
XF_API BOOL SetEndOfFile(HANDLE file);

/* ---- COM apartment ------------------------------------------------------ */

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_FAIL ((HRESULT)0x80004005)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)
#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u

XF_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
XF_API void CoUninitialize(void);

/* ---- BSTR: length prefix in bytes before the text, NUL after it --------- */

XF_API BSTR SysAllocString(const WCHAR* text);
XF_API BSTR SysAllocStringLen(const WCHAR* text, UINT length);
XF_API void SysFreeString(BSTR text);
XF_API UINT SysStringLen(BSTR text);

/* ---- GDI text measurement ---------------------------------------------- */

/* A measuring device context works in twips (one pixel of a 96 pixels per
 * inch screen is 15 twips). The host program makes one with
 * CreateMeasuringDC and passes it at byte 0xEE of FilterParams; the library
 * never makes one itself. Fonts are found with fontconfig (with metric
 * substitutes for the common Office faces) and measured with FreeType.
 * Bad or deleted handles make every call fail; nothing crashes. */
typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE;

#define FW_NORMAL 400
#define DEFAULT_CHARSET 1u
#define OUT_DEFAULT_PRECIS 0u
#define CLIP_DEFAULT_PRECIS 0u
#define CLEARTYPE_QUALITY 5u
#define DEFAULT_PITCH 0u
#define FF_DONTCARE 0u

/* height < 0: character (em) height, > 0: cell height, both in the logical
 * unit of the context the font is selected into. NULL when the face (and
 * its substitute) cannot be found. */
XF_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const WCHAR* face);
/* Returns the previously selected font, NULL on failure. */
XF_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
/* The advance width (cx) and line height (cy) of length UTF-16 units of text
 * in the selected font, in twips; FALSE when no usable font is selected. */
XF_API BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int length, SIZE* size);
/* FALSE for a bad handle or a font still selected into a context. */
XF_API BOOL DeleteObject(HGDIOBJ object);
/* A screen-like measuring context (96 pixels per inch, logical unit twip). */
XF_API HDC CreateMeasuringDC(void);
XF_API BOOL DeleteDC(HDC dc);

/* ---- Host parameter block and filter properties ------------------------- */

/* The host's 514-byte parameter block. The filter reads the input length
 * (u32 at 0xEA), the measuring device context (HDC at 0xEE) and the name of
 * the sheet to import (const WCHAR* at 0x176), and writes the page width and
 * height in twips (u32 at 20 and 24). The fields are unaligned. */
typedef struct FilterParams {
    BYTE bytes[514];
} FilterParams;

#define XF_PARAM_PAGE_WIDTH 0x14
#define XF_PARAM_PAGE_HEIGHT 0x18
#define XF_PARAM_INPUT_LENGTH 0xEA
#define XF_PARAM_DEVICE_CONTEXT 0xEE
#define XF_PARAM_SHEET_NAME 0x176

/* The filter's fixed properties; byte 0 holds the caller's size (at most 56). */
typedef struct FilterInfo {
    BYTE bytes[56];
} FilterInfo;

/* ---- Entry points ------------------------------------------------------- */

/* Result codes of the package and number-format entry points. */
#define XF_RESULT_OK 0
#define XF_RESULT_INPUT_UNUSABLE 1
#define XF_RESULT_OUT_OF_MEMORY 3
#define XF_RESULT_READ_ERROR 4
#define XF_RESULT_WRITE_ERROR 5
#define XF_RESULT_FAILURE 9
#define XF_RESULT_NOT_SUPPORTED 10
#define XF_RESULT_INVALID_NUMBER_FORMAT 11

/* Statuses of the formula entry points. */
#define XF_EVAL_SUCCESS 0
#define XF_EVAL_NO_VALUE 2
#define XF_EVAL_NOT_SUPPORTED 8
#define XF_EVAL_INVALID_ARGUMENT 9
#define XF_EVAL_SYNTAX_ERROR 11
#define XF_EVAL_INVALID_REFERENCE 18
#define XF_EVAL_CALCULATION_FAILED 19
#define XF_EVAL_ARGUMENT_COUNT 20
#define XF_EVAL_ROW_COUNT_NEEDED 21

XF_API uint16_t QV_Import(HGLOBAL input, HANDLE file, const BYTE* buffer, HGLOBAL* out, FilterParams* params);
XF_API uint16_t QV_Export(HGLOBAL document, HANDLE file, HGLOBAL* out, FilterParams* params, DWORD* outSize);
XF_API void GetFilterInfo(FilterInfo* info);
XF_API HGLOBAL GetDocumentPartNames(HGLOBAL input, HANDLE file, const BYTE* buffer, DWORD size);

XF_API uint16_t GetFormulaInputCells(uint32_t cell, const WCHAR* formula, uint32_t columns, uint32_t rows,
                                     HGLOBAL* out);
XF_API uint16_t GetFormulaResult(uint32_t cell, const WCHAR* formula, const WCHAR* numberFormat,
                                 uint32_t columns, uint32_t rows, const WCHAR* inputs, uint32_t inputsLength,
                                 BSTR* out);
XF_API uint16_t ConvertFormula(const WCHAR* formula, uint32_t cell, uint32_t columns, uint16_t direction,
                               BSTR* out);
/* Rewrites an R1C1 formula of a table whose whole rows (firstCell..lastCell
 * span every column) or whole columns (firstCell in row 0) were inserted
 * (insert != 0) or are being deleted. cell, columns, firstCell and lastCell
 * number the table as it stands when the selected cells exist: after an
 * insertion, before a deletion (cell number = row * columns + column + 1,
 * both 0-based). The formula's text is still the one written at its old
 * place.
 *   Insert: rows 2-3 were inserted into a 5-column table, which moved the
 *   formula from row 5 to row 7: cell = 36, firstCell = 11, lastCell = 20;
 *   R[-3]C (row 2, now row 4) gives R[-3]C[0].
 *   Delete: rows 2-3 of that table are deleted, the formula in row 5:
 *   cell = 26, firstCell = 11, lastCell = 20; R[-4]C+R[-3]C (rows 1 and 2)
 *   gives R[-2]C[0]+#REF! with status 18.
 * The formula's own cell inside the selected block is 9. */
XF_API uint16_t UpdateCellReferences(const WCHAR* formula, uint32_t cell, uint32_t columns,
                                     uint32_t firstCell, uint32_t lastCell, int32_t insert, BSTR* out);
XF_API uint16_t ValidateFormula(const WCHAR* formula, DWORD* errorPosition, uint32_t style);
XF_API WCHAR* GetSupportedFormulaFunctions(void);
XF_API WCHAR* GetSupportedNumberFormats(void);
XF_API uint16_t ValidateNumberFormat(const WCHAR* code, DWORD* errorPosition);

#endif /* XLSXFILTER_H */
