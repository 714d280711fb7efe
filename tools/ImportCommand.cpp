// xlsxfilter import FILE [--sheet NAME] [-o OUT] [--input memory|file|buffer]
// [--no-measure] [--show]: runs QV_Import as the host engine does and prints
// the result code with its meaning; -o writes the host document's bytes,
// --show lays out the table they hold.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <xlsxfilter.h>

#include "Command.h"
#include "HostDocumentDecoder.h"
#include "TableView.h"
#include "ToolSupport.h"

namespace {

int Usage() { return xftool::UsageError("import"); }

// The document decoded as dump reads it, then laid out; false when it does
// not decode.
bool ShowTable(std::string_view bytes) {
    const xfdecode::Result decoded =
        xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!decoded.ok) {
        std::fprintf(stderr, "xlsxfilter: the imported document does not decode at byte %llu: %s\n",
                     static_cast<unsigned long long>(decoded.offset), decoded.error.c_str());
        return false;
    }
    const std::string table = xftool::LayOutTable(decoded.document, xftool::TerminalWidth());
    std::printf("\n%s", table.c_str());
    return true;
}

// Parses the arguments, packs the parameter block, runs QV_Import through one of three input
// routes, then reports. Bad arguments go to Usage(). A file that cannot be read, a nonzero import
// result, a failed write or a failed decode gives 1.
int RunImport(int argc, char** argv) {
    std::string path, out, sheet, input = "memory";
    bool hasSheet = false, measure = true, show = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // An option that takes a value matches only when another argument follows. With "FILE
        // --sheet" the test fails at the last index, the leading dash rules out a path, and the
        // usage error is returned. The next argument is taken as it stands, so "--sheet -o" asks
        // for a sheet named "-o".
        if ((a == "--sheet" || a == "-o" || a == "--input") && i + 1 < argc) {
            std::string value = argv[++i];
            if (a == "--sheet") {
                sheet = value;
                // Kept apart from the string so that --sheet "" still passes a pointer to an empty
                // name, while leaving the option out passes null.
                hasSheet = true;
            } else if (a == "-o") {
                out = value;
            } else {
                input = value;
            }
        } else if (a == "--no-measure") {
            measure = false;
        } else if (a == "--show") {
            // Only the first argument without a leading dash becomes the path; a second one, or an
            // empty one, ends in the usage error.
            show = true;
        } else if (!a.empty() && a[0] != '-' && path.empty()) {
            path = a;
        } else {
            return Usage();
        }
    }
    if (path.empty() || (input != "memory" && input != "file" && input != "buffer")) return Usage();

    FilterParams params{};
    // The parameter block holds just a pointer into this string, so it must stay alive and
    // unchanged until QV_Import returns.
    std::u16string sheetName = xftool::ToUtf16(sheet);
    const WCHAR* sheetPointer = hasSheet ? sheetName.c_str() : nullptr;
    // Fields sit at byte offsets in a raw block, so they are copied in and out with memcpy, which
    // needs neither alignment nor a matching type.
    std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &sheetPointer, sizeof sheetPointer);
    HDC dc = measure ? CreateMeasuringDC() : nullptr;
    std::memcpy(params.bytes + XF_PARAM_DEVICE_CONTEXT, &dc, sizeof dc);

    HGLOBAL document = nullptr;
    std::uint16_t result;
    if (input == "file") {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            std::fprintf(stderr, "xlsxfilter: cannot open %s\n", path.c_str());
            if (dc) DeleteDC(dc);
            return 1;
        }
        // The descriptor number itself travels as the HANDLE value. It stays open for the whole
        // call and is closed here afterwards.
        result = QV_Import(nullptr, reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)), nullptr, &document,
                           &params);
        close(fd);
    } else {
        // decltype does not evaluate its operand, so nothing is read here. Declaring the result
        // outside the try block keeps it alive for the import below.
        decltype(xftool::ReadWholeFile(path)) bytes;
        try {
            bytes = xftool::ReadWholeFile(path);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "xlsxfilter: not enough memory to read %s\n", path.c_str());
            if (dc) DeleteDC(dc);
            return 1;
        }
        if (!bytes) {
            std::fprintf(stderr, "xlsxfilter: cannot read %s\n", path.c_str());
            if (dc) DeleteDC(dc);
            return 1;
        }
        if (input == "buffer") {
            // A plain pointer carries no size, so the length goes in the parameter block.
            auto length = static_cast<std::uint32_t>(bytes->size());
            std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
            result =
                QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes->data()), &document, &params);
        } else {
            // The filter owns (and frees) a non-empty memory handle.
            HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
            // A null handle is an error only when there are bytes to hold; an empty file goes on
            // to QV_Import either way, so its result code can be seen.
            if (!handle && !bytes->empty()) {
                std::fprintf(stderr, "xlsxfilter: not enough memory for %s\n", path.c_str());
                if (dc) DeleteDC(dc);
                return 1;
            }
            if (handle && !bytes->empty()) {
                std::memcpy(GlobalLock(handle), bytes->data(), bytes->size());
                GlobalUnlock(handle);
            }
            result = QV_Import(handle, nullptr, nullptr, &document, &params);
            // The filter does not take over an empty handle, so it is released here; freeing a
            // non-empty one as well would be a double free.
            if (handle && bytes->empty()) GlobalFree(handle);
        }
    }
    if (dc) DeleteDC(dc);

    std::printf("result %u: %s\n", unsigned(result), std::string(xftool::ResultMeaning(result)).c_str());
    if (result != 0) {
        std::fprintf(stderr, "xlsxfilter: import of %s failed with %u (%s)\n", path.c_str(), unsigned(result),
                     std::string(xftool::ResultMeaning(result)).c_str());
        // A document handle may be set even on failure, so it is released before leaving.
        if (document) GlobalFree(document);
        return 1;
    }
    std::uint32_t width, height;
    std::memcpy(&width, params.bytes + XF_PARAM_PAGE_WIDTH, 4);
    std::memcpy(&height, params.bytes + XF_PARAM_PAGE_HEIGHT, 4);
    std::size_t size = document ? GlobalSize(document) : 0;
    std::printf("document %zu bytes, page %u x %u twips\n", size, width, height);
    int status = 0;
    if (!out.empty() || show) {
        const void* data = document ? GlobalLock(document) : nullptr;
        // Without locked data the view is empty, so -o writes zero bytes and --show decodes an
        // empty input.
        std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
        if (!out.empty() && !xftool::WriteWholeFile(out, bytes)) {
            std::fprintf(stderr, "xlsxfilter: cannot write %s\n", out.c_str());
            status = 1;
        }
        // Runs even if the write failed, and either failure alone sets the exit status to 1.
        if (show && !ShowTable(bytes)) status = 1;
        // The view points into the locked block, so unlocking has to wait until both writing and
        // decoding are done.
        if (data) GlobalUnlock(document);
    }
    if (document) GlobalFree(document);
    return status;
}

// Being a namespace-scope object, it is constructed during static initialisation, handing over the
// name, the help text and the function to run.
xftool::CommandRegistration reg{
    "import", "FILE [--sheet NAME] [-o OUT] [--input memory|file|buffer] [--no-measure] [--show]",
    "import one sheet (QV_Import) and print the result code with its meaning, then the size of the\n"
    "document and of its page; a result other than 0 gives exit status 1\n"
    "  --sheet NAME    the sheet to import (default: the first)\n"
    "  -o OUT          write the host document's bytes to OUT (xlsxfilter dump OUT reads it)\n"
    "  --input memory|file|buffer\n"
    "                  hand the file over as a movable memory handle (default), an open file\n"
    "                  handle or a plain buffer\n"
    "  --no-measure    pass no measuring device context: fixed column widths and indents\n"
    "  --show          lay out the imported table as the host would, scaled to the terminal,\n"
    "                  with its row, column, font, formula and hyperlink counts",
    &RunImport};

}  // namespace
