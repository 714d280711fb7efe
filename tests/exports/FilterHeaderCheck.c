/* The exported header compiles as C and as C++ (FilterHeaderCheck.cxx
 * includes this file) with every macro in use, under the warnings a host
 * may build with: the build fails otherwise. The code is valid in both
 * languages and casts nothing itself. */
#include <xlsxfilter.h>

/* Uses the header's types and constants in typed declarations, so that a macro with the wrong type
   or a badly formed value stops the build. One function passes NULL for each kind of input source,
   and the other puts the constants into arrays and folds a few of them into its result. The number
   returned has no meaning of its own. */
uint16_t xf_header_check(FilterParams* params);
/* Declared ahead of its definition for builds that warn about functions without a prototype. In C
   the word void is what makes this one. */
int xf_header_constants(void);

uint16_t xf_header_check(FilterParams* params) {
    HGLOBAL out = NULL;
    /* NULL has to convert to three different parameter types in both languages. */
    return QV_Import(NULL, NULL, NULL, &out, params);
}

int xf_header_constants(void) {
    /* In C++ a braced list refuses a constant that does not fit the element type, so each array
       also checks the range of its macros. */
    const HRESULT results[] = {S_OK, S_FALSE, E_OUTOFMEMORY, E_INVALIDARG, E_FAIL, RPC_E_CHANGED_MODE};
    const UINT flags[] = {GMEM_FIXED, GMEM_MOVEABLE, GMEM_ZEROINIT, GHND, GPTR};
    const DWORD files[] = {FILE_BEGIN, FILE_CURRENT, FILE_END, INVALID_FILE_SIZE, INVALID_SET_FILE_POINTER};
    const DWORD com[] = {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED};
    const DWORD font[] = {DEFAULT_CHARSET,   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          CLEARTYPE_QUALITY, DEFAULT_PITCH,      FF_DONTCARE};
    const int offsets[] = {XF_PARAM_PAGE_WIDTH,     XF_PARAM_PAGE_HEIGHT, XF_PARAM_INPUT_LENGTH,
                           XF_PARAM_DEVICE_CONTEXT, XF_PARAM_SHEET_NAME,  FW_NORMAL};
    const int codes[] = {XF_RESULT_OK,
                         XF_RESULT_INPUT_UNUSABLE,
                         XF_RESULT_OUT_OF_MEMORY,
                         XF_RESULT_READ_ERROR,
                         XF_RESULT_WRITE_ERROR,
                         XF_RESULT_FAILURE,
                         XF_RESULT_NOT_SUPPORTED,
                         XF_RESULT_INVALID_NUMBER_FORMAT,
                         XF_EVAL_SUCCESS,
                         XF_EVAL_NO_VALUE,
                         XF_EVAL_NOT_SUPPORTED,
                         XF_EVAL_INVALID_ARGUMENT,
                         XF_EVAL_SYNTAX_ERROR,
                         XF_EVAL_INVALID_REFERENCE,
                         XF_EVAL_CALCULATION_FAILED,
                         XF_EVAL_ARGUMENT_COUNT,
                         XF_EVAL_ROW_COUNT_NEEDED};
    const BOOL truth[] = {TRUE, FALSE};
    const HANDLE invalid = INVALID_HANDLE_VALUE;
    /* An array can be set this way only from a string literal, so a macro that gave a pointer
       would not compile. */
    const char version[] = XLSXFILTER_VERSION_STRING;
    int sum = XLSXFILTER_VERSION_MAJOR + XLSXFILTER_VERSION_MINOR + XLSXFILTER_VERSION_PATCH;
    /* One element of each array is read so that no variable counts as unused. */
    sum += results[0] + truth[0] + offsets[0] + codes[0] + version[0];
    /* The comparisons pair unsigned types, which avoids a warning about mixed signs. */
    sum += flags[0] == files[0] && com[0] == font[0];
    return invalid != NULL ? sum : -sum;
}
