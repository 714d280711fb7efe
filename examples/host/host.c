/* A host that imports one sheet as the host engine does: host IN.xlsx OUT
 * reads the workbook into a movable memory block, hands it to QV_Import
 * (which owns and frees a non-empty input block), checks the result code
 * and writes the returned document, which is the host's to free. Without a
 * measuring device context in the parameter block the import uses fixed
 * column widths. */
#include <stdio.h>
#include <string.h>

#include <xlsxfilter.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: host IN.xlsx OUT\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    long size = -1;
    if (in && fseek(in, 0, SEEK_END) == 0) size = ftell(in);
    if (size <= 0 || fseek(in, 0, SEEK_SET) != 0) {
        fprintf(stderr, "host: cannot read %s\n", argv[1]);
        if (in) fclose(in);
        return 1;
    }
    HGLOBAL input = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)size);
    void* bytes = input ? GlobalLock(input) : NULL;
    size_t got = bytes ? fread(bytes, 1, (size_t)size, in) : 0;
    fclose(in);
    if (input) GlobalUnlock(input);
    if (got != (size_t)size) {
        fprintf(stderr, "host: cannot read %s\n", argv[1]);
        if (input) GlobalFree(input);
        return 1;
    }

    FilterParams params;
    memset(&params, 0, sizeof params); /* first sheet, no measuring context */
    HGLOBAL document = NULL;
    uint16_t result = QV_Import(input, NULL, NULL, &document, &params);
    if (result != XF_RESULT_OK) {
        fprintf(stderr, "host: import of %s failed with %u\n", argv[1], (unsigned)result);
        if (document) GlobalFree(document);
        return 1;
    }

    SIZE_T length = GlobalSize(document);
    FILE* out = fopen(argv[2], "wb");
    const void* data = GlobalLock(document);
    int written = out && data && fwrite(data, 1, length, out) == length;
    GlobalUnlock(document);
    GlobalFree(document);
    if (out && fclose(out) != 0) written = 0;
    if (!written) {
        fprintf(stderr, "host: cannot write %s\n", argv[2]);
        return 1;
    }
    uint32_t width, height;
    memcpy(&width, params.bytes + XF_PARAM_PAGE_WIDTH, 4);
    memcpy(&height, params.bytes + XF_PARAM_PAGE_HEIGHT, 4);
    printf("imported %lu bytes, page %u x %u twips\n", (unsigned long)length, (unsigned)width,
           (unsigned)height);
    return 0;
}
