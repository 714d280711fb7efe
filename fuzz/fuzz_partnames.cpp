// GetDocumentPartNames on a buffer.
#include "support/FuzzInput.h"

// Passes the bytes on unchanged and frees the returned handle if there is one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HGLOBAL names = GetDocumentPartNames(nullptr, nullptr, data, DWORD(size));
    if (names) GlobalFree(names);
    return 0;
}
