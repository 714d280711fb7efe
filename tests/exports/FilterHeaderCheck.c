/* The exported header compiles as C: the build fails otherwise. */
#include <xlsxfilter.h>

uint16_t xf_header_check(FilterParams* params) {
    HGLOBAL out = NULL;
    return QV_Import(NULL, NULL, NULL, &out, params);
}
