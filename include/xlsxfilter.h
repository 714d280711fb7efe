/* xlsxfilter: imports one sheet of an Office Open XML spreadsheet package
 * into the host engine's binary document format, and offers a formula and
 * number-format service that needs no file.
 *
 * This header declares the library's twelve entry points and the small
 * platform layer (global memory, file handles, COM apartment, BSTR, text
 * measurement) that stands in for the Windows pieces the host engine uses.
 * It compiles as C (C99 and later, with <uchar.h>) and as C++ (C++11 and
 * later), also under -Wold-style-cast.
 *
 * Conventions that hold for every call below:
 * - Wide strings are UTF-16 in the machine's byte order (WCHAR = char16_t).
 *   Every `const WCHAR*` argument is read up to its terminating NUL, except
 *   GetFormulaResult's `inputs`, which is read for `inputsLength` units.
 * - Memory the library hands back belongs to the caller: global memory
 *   blocks (HGLOBAL, and the WCHAR* of the two list functions, which is the
 *   block's handle) are freed with this library's GlobalFree, BSTRs with
 *   its SysFreeString. Never free them with free() or another library's
 *   functions of the same names.
 * - A list block is a GMEM_FIXED block of texts, each followed by its NUL,
 *   then one more NUL: "Sales\0Notes\0\0". An empty list is a single NUL;
 *   GlobalSize gives its size in bytes.
 * - Cell numbers of the formula service are 1-based and count row by row:
 *   cell = row * columns + column + 1, with row and column 0-based; cell 0
 *   is no cell.
 * - Formulas are written without a leading '=' (a leading '=' is a syntax
 *   error, 11); R1C1 text is what the import stores in the document.
 * - An error position is a 0-based index in UTF-16 units into the text that
 *   was checked; 0 also stands for "no position known".
 * - The library calls its own definitions of the platform functions below,
 *   so a host that defines functions of the same names for itself (its own
 *   GlobalLock, ReadFile, ...) does not change how the library works.
 * - No C++ exception leaves an entry point, and no machine fault leaves a
 *   package-group call (see there); every failure becomes the call's result
 *   code (or NULL where a pointer is returned). Running out of memory is 3 for the package and number-format
 *   calls and 19 for the formula calls.
 * - No CoInitializeEx call is needed before any of them: QV_Import and
 *   GetDocumentPartNames enter and leave an apartment of their own on the
 *   calling thread, and a thread already in the other model does not stop
 *   them.
 * - The library keeps process-wide state between calls and takes no locks
 *   around it: never call it from two threads at once. The global memory
 *   functions alone may be called from any thread at any time.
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

/* In C++ the constants are written with C++ casts, so that a host built
 * with -Wold-style-cast compiles the header clean; values and types are the
 * same in both languages. */
#if defined(__cplusplus)
#define XF_CONSTANT(type, value) (static_cast<type>(value))
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#else
#define XF_CONSTANT(type, value) ((type)(value))
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#endif

/* ---- Global memory ------------------------------------------------------ */

/* Blocks of bytes behind a handle. A GMEM_FIXED block's handle is its data
 * pointer; a GMEM_MOVEABLE block's handle is opaque and GlobalLock gives
 * the data (each lock is matched by one GlobalUnlock). Every handle is
 * checked against the library's table of live blocks, so a NULL, freed or
 * foreign handle makes the call fail harmlessly: GlobalSize 0, GlobalLock
 * NULL, GlobalFree returns the handle. These functions are thread-safe.
 *
 * GlobalAlloc: a new block of exactly `bytes` bytes (zeroed with
 *   GMEM_ZEROINIT), NULL when it cannot be had. A movable block of 0 bytes
 *   has no data yet (GlobalLock NULL) until it is grown.
 * GlobalReAlloc: resizes in place when it can; a locked movable block or a
 *   fixed block moves only with GMEM_MOVEABLE in `flags` (a fixed block
 *   then gets a new handle). Returns the (possibly new) handle, NULL on
 *   failure with the old block unchanged.
 * GlobalLock: the data pointer, NULL for a bad handle or a movable block of
 *   0 bytes (a fixed block of 0 bytes still has a distinct pointer).
 * GlobalUnlock: TRUE while the block is still locked, else FALSE.
 * GlobalSize: the size in bytes, 0 for a bad handle.
 * GlobalFree: NULL when the block was freed (locked or not), the handle
 *   itself when it was not a live block. */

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

/* A file HANDLE is an open descriptor cast to a pointer:
 *   HANDLE file = (HANDLE)(intptr_t)fd;      C
 *   auto file = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));  C++
 * The handle stays the caller's (the library never closes it). Descriptor 0
 * gives the NULL handle, which the import entry points take as "no file".
 * Reads and writes retry partial transfers and EINTR, so a count comes
 * back short only at end of file or on an error.
 * GetFileSize: the low 32 bits of the size and the high ones in *sizeHigh;
 *   without sizeHigh, INVALID_FILE_SIZE for a size of 4 GiB - 1 or more.
 * SetFilePointer: moves by `distance` from FILE_BEGIN, FILE_CURRENT or
 *   FILE_END (with distanceHigh, *distanceHigh:distance is one signed
 *   64-bit distance and *distanceHigh receives the new position's high
 *   half); returns the new position's low 32 bits, INVALID_SET_FILE_POINTER
 *   on failure (without distanceHigh also for a position of 4 GiB - 1 or
 *   more).
 * ReadFile / WriteFile: TRUE when the call succeeded; *read / *written (when
 *   given) holds the bytes moved, also on failure. `overlapped` is ignored.
 * SetEndOfFile: cuts the file at its current position. */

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

/* Only the per-thread bookkeeping of the apartment exists: CoInitializeEx
 * answers S_OK when the thread enters its first apartment, S_FALSE when it
 * is already in one of the same model (COINIT_APARTMENTTHREADED or not),
 * RPC_E_CHANGED_MODE for the other model; `reserved` is ignored. Each
 * successful call is matched by one CoUninitialize. */
#define S_OK XF_CONSTANT(HRESULT, 0)
#define S_FALSE XF_CONSTANT(HRESULT, 1)
#define E_OUTOFMEMORY XF_CONSTANT(HRESULT, 0x8007000E)
#define E_INVALIDARG XF_CONSTANT(HRESULT, 0x80070057)
#define E_FAIL XF_CONSTANT(HRESULT, 0x80004005)
#define RPC_E_CHANGED_MODE XF_CONSTANT(HRESULT, 0x80010106)
#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u

XF_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
XF_API void CoUninitialize(void);

/* ---- BSTR: length prefix in bytes before the text, NUL after it --------- */

/* A BSTR points at its UTF-16 text; the u32 byte length lies just before
 * it and a NUL just after it (the text itself may hold NULs).
 * SysAllocString copies a NUL-terminated text (NULL for NULL);
 * SysAllocStringLen copies `length` units (zeros when text is NULL); both
 * return NULL when memory runs out or the length exceeds 0x3FFFFFF0 units.
 * SysStringLen is the length in units (0 for NULL); SysFreeString takes
 * NULL. */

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

/* The host's 514-byte parameter block. The filter reads three fields and
 * writes two; every other byte is carried through unchanged. The fields
 * are unaligned: read and write them with memcpy at these byte offsets.
 *   0x14  u32, written: page width of the imported sheet, in twips.
 *   0x18  u32, written: page height of the imported sheet, in twips.
 *   0xEA  u32, read: the input length. Needed for buffer input (0 there is
 *         9); for a memory handle a value from 1 to the block's size takes
 *         only that many bytes (0: the whole block); unused for a file.
 *   0xEE  HDC, read: the measuring device context (CreateMeasuringDC) for
 *         column widths and indents; NULL: fixed widths.
 *   0x176 const WCHAR*, read: the NUL-terminated name of the sheet to
 *         import, matched exactly (case-sensitively) against the workbook's
 *         sheet names; NULL or empty: the first sheet.
 * On any result but 0 the block is left as the caller passed it. */
typedef struct FilterParams {
    BYTE bytes[514];
} FilterParams;

#define XF_PARAM_PAGE_WIDTH 0x14
#define XF_PARAM_PAGE_HEIGHT 0x18
#define XF_PARAM_INPUT_LENGTH 0xEA
#define XF_PARAM_DEVICE_CONTEXT 0xEE
#define XF_PARAM_SHEET_NAME 0x176

/* The filter's fixed properties, little-endian, filled by GetFilterInfo:
 *   0   u32  the bytes written: the caller's size, limited to 56
 *   4   u32  1800        8   u32  1800        12  u32  1
 *   16  u16  4           18  u16  0           20  u16  255
 *   22  u16  928         24  u16  96          26  30 bytes of zero
 * Set the u32 at byte 0 to the block's size before the call. */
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

/* ---- Package group ---------------------------------------------------------
 * QV_Import, QV_Export, GetDocumentPartNames and GetFilterInfo install the
 * library's handlers for SIGSEGV, SIGBUS, SIGFPE and SIGILL (and an
 * alternate signal stack on the calling thread) for the length of the call
 * and put the host's handlers back before they return: a fault in the
 * library's code ends the call with 9, a fault elsewhere goes on to the
 * host's handler. */

/* Imports one sheet of an .xlsx package (transitional or strict) into a new
 * host document.
 * Input: the first of these that is given is used, the others are ignored:
 *   input   a global memory handle holding the package. A live handle of
 *           one byte or more becomes the library's: it is freed before the
 *           call returns, whatever the result, and must not be used
 *           afterwards. A handle of size 0 (or a dead one) stays the
 *           caller's (result 4).
 *   file    an open file HANDLE (neither NULL nor INVALID_HANDLE_VALUE),
 *           read from its current position to its end; the position is
 *           left at the end. The handle stays the caller's.
 *   buffer  the package's bytes; their count is the u32 at 0xEA of params.
 * out receives the document, a global memory block for the caller to free
 * with GlobalFree; it is written only on 0 (leave it NULL before the call).
 * params may be NULL (first sheet, no measuring context) except for buffer
 * input. See FilterParams for the fields. With out NULL the call returns 9
 * before it looks at anything (an input handle then stays the caller's).
 * Result:
 *   0  the document decodes; *out holds it, the page size is in params.
 *   1  no zip package (no end-of-central-directory record in the bytes
 *      taken), a package whose relationships name no workbook part, a
 *      workbook without sheets, or a file
 *      handle whose size cannot be told (a closed descriptor, 4 GiB or
 *      more) or that has nothing left to read from its position (an empty
 *      file).
 *   3  memory ran out, or the input passes one of the documented limits
 *      (cells, shared strings, text, elements, inflated bytes).
 *   4  a part whose data does not inflate or fails its size or CRC check,
 *      a failing or short file read, a memory handle of size 0.
 *   9  out is NULL, no input given, a buffer with length 0, the sheet
 *      named at 0x176 is not in the workbook, a required part is missing
 *      ([Content_Types].xml: an .ods file or another zip that is no Office
 *      Open XML package) or its XML is not well-formed, a machine fault,
 *      any other failure.
 * A legacy .xls file or an encrypted workbook (OLE compound files, first
 * bytes D0 CF 11 E0) is no zip package: 1. */
XF_API uint16_t QV_Import(HGLOBAL input, HANDLE file, const BYTE* buffer, HGLOBAL* out, FilterParams* params);

/* Export is not supported: 10 whenever out and outSize are given and
 * document is a live block of at least one byte (the document stays the
 * caller's; *out and *outSize are not written); 9 when out, outSize or
 * document is NULL; 4 for a document of size 0 or a dead handle. file is
 * not written. */
XF_API uint16_t QV_Export(HGLOBAL document, HANDLE file, HGLOBAL* out, FilterParams* params, DWORD* outSize);

/* Fills the caller's FilterInfo block: reads its u32 size at byte 0, limits
 * it to 56 and writes that many bytes (see FilterInfo). A size below 4
 * writes nothing; NULL does nothing. */
XF_API void GetFilterInfo(FilterInfo* info);

/* The workbook's sheet names in workbook order, as a list block of
 * NUL-terminated UTF-16 names ended by one more NUL ("Sales\0Notes\0\0"),
 * which the caller frees with GlobalFree. The input is taken as by
 * QV_Import (the first of input, file, buffer that is given), except that
 * the length of a buffer is `size`, a file's position is put back after the
 * read, and a size-0 input handle gives NULL and stays the caller's (a
 * non-empty one becomes the library's). Bytes that are no zip package give
 * an empty list (one NUL). NULL on every failure: no input, a file that
 * cannot be read, a damaged part, memory. */
XF_API HGLOBAL GetDocumentPartNames(HGLOBAL input, HANDLE file, const BYTE* buffer, DWORD size);

/* ---- Formula service --------------------------------------------------------
 * No file, no signal handlers. `columns` (and `rows` where asked) give the
 * table's size; cells are 1-based (see the conventions at the top). Every
 * BSTR or block result is set to NULL first and written only on success
 * (and with the rewritten text on UpdateCellReferences' 18); the caller
 * frees it. Statuses common to all: 9 for a NULL result pointer, a NULL
 * formula (GetFormulaResult excepted) or columns 0, 11 for a formula that
 * does not parse, 19 when memory runs out. */

/* The cells an R1C1 formula reads, as a GMEM_FIXED block of u32 cell
 * numbers in the order the references stand (a range row by row), ended by
 * a 0; GlobalSize / 4 - 1 is their count. ABOVE, LEFT, RIGHT and BELOW
 * ranges stand for the cells of the table in that direction; BELOW needs
 * `rows` (0 gives 21). Also: 8 for a reference to another sheet or a defined
 * name, 18 for a reference outside the table. */
XF_API uint16_t GetFormulaInputCells(uint32_t cell, const WCHAR* formula, uint32_t columns, uint32_t rows,
                                     HGLOBAL* out);

/* The display text of an R1C1 formula's value in `cell`.
 * inputs: the host's texts of the cells the formula reads, in the order
 *   GetFormulaInputCells gives them (one per single reference, width x
 *   height per range, row by row), each ended by a NUL, `inputsLength`
 *   UTF-16 units in all (the NULs included); a text that reads as a
 *   number counts as that number, any other as text. Too few texts: 9.
 * numberFormat: a spreadsheet number-format code for the value (NULL or
 *   empty: General).
 * formula NULL: the first text of inputs, when a number, shown under
 *   numberFormat (else returned as it is); 9 when inputs holds no text.
 * Statuses: 0 with the text in *out; 8 for a function the library does not
 * calculate (GetSupportedFormulaFunctions lists those it does), a defined
 * name or another sheet; 18 when the value is #REF!; 19 for any other
 * error value (#DIV/0!, #VALUE!, ...), an array value or memory; 21 for a
 * BELOW range without `rows`; 2 for an operand that has no value. */
XF_API uint16_t GetFormulaResult(uint32_t cell, const WCHAR* formula, const WCHAR* numberFormat,
                                 uint32_t columns, uint32_t rows, const WCHAR* inputs, uint32_t inputsLength,
                                 BSTR* out);

/* Converts a formula between the reference styles, relative references
 * taken from `cell` of a table `columns` wide:
 *   direction 1: R1C1 text to A1 ("R[-1]C[-1]+R2C2" in cell 6 of 4 columns
 *                gives "A1+$B$2"),
 *   direction 2: A1 text to R1C1 (the reverse),
 *   any other direction: 8 with nothing in *out.
 * An empty formula gives 0 with *out NULL. 9 for cell 0; 18 when a
 * relative reference falls outside the sheet from this cell. */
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
 * The formula's own cell inside the selected block is 9, and so is a
 * selection that is neither whole rows nor whole columns. */
XF_API uint16_t UpdateCellReferences(const WCHAR* formula, uint32_t cell, uint32_t columns,
                                     uint32_t firstCell, uint32_t lastCell, int32_t insert, BSTR* out);

/* Checks a formula: style 1 reads R1C1 text, any other value A1 text.
 * 0 valid (*errorPosition 0); 11 a syntax error, or operands and operators
 * out of order; 20 a function called with too few or too many arguments.
 * On 11 and 20 *errorPosition is the 0-based UTF-16 index where the error
 * was found (for 20 the call's closing parenthesis), 0 when none is known.
 * 9 for a NULL formula or errorPosition. */
XF_API uint16_t ValidateFormula(const WCHAR* formula, DWORD* errorPosition, uint32_t style);

/* The worksheet functions GetFormulaResult calculates, upper case, as a
 * list block for GlobalFree; NULL when memory runs out. */
XF_API WCHAR* GetSupportedFormulaFunctions(void);

/* The 17 number-format codes the host offers its users, as a list block
 * for GlobalFree; NULL when memory runs out. */
XF_API WCHAR* GetSupportedNumberFormats(void);

/* Checks a number-format code: 0 valid (also the empty code), 11 invalid
 * with *errorPosition the 0-based UTF-16 index of the offending character
 * (the code's length when it ends too early); 9 for a NULL code or
 * errorPosition (nothing written), 3 when memory runs out. */
XF_API uint16_t ValidateNumberFormat(const WCHAR* code, DWORD* errorPosition);

#endif /* XLSXFILTER_H */
