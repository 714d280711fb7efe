// xlsxfilter import FILE [--sheet NAME] [-o OUT] [--input memory|file|buffer]
// [--no-measure] [--show] [--rows N] [--all]: runs QV_Import as the host
// engine does and prints the result code with its meaning (and a failure's
// cause); -o writes the host document's bytes, --show lays out the table
// they hold.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "xlsxfilter.h"

#include "Command.h"
#include "HostDocumentDecoder.h"
#include "TableView.h"
#include "ToolSupport.h"

namespace {

using xftool::Quoted;

// A bad argument: what is wrong, then the usage; exit status 2.
int Usage(const std::string& problem) { return xftool::UsageError("import", problem); }

// The document decoded as dump reads it, then laid out; false when it does
// not decode.
bool ShowTable(std::string_view bytes, const xftool::TableOptions& options) {
    const xfdecode::Result decoded =
        xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!decoded.ok) {
        std::fprintf(stderr, "xlsxfilter: the imported document does not decode at byte %llu: %s\n",
                     static_cast<unsigned long long>(decoded.offset), decoded.error.c_str());
        return false;
    }
    const std::string table = xftool::LayOutTable(decoded.document, options);
    std::printf("\n%s", table.c_str());
    return true;
}

// Why the import failed, in the words of its cause where the bytes or the
// workbook's sheet names tell it, else the result code's meaning.
std::string FailureCause(std::uint16_t result, const std::optional<std::string>& bytes, bool hasSheet,
                         const std::string& sheet) {
    if (bytes) {
        std::string what = xftool::DescribeNonPackage(*bytes);
        if (!what.empty()) return what;
        if (result == 1) return "an Office Open XML package without a spreadsheet workbook or without sheets";
        const auto names = xftool::SheetNames(*bytes);
        if (names && hasSheet && result == 9) {
            bool found = false;
            std::string list;
            for (const std::string& name : *names) {
                found = found || name == sheet;
                list += (list.empty() ? "" : ", ") + Quoted(name);
            }
            if (!found) return "no sheet named " + Quoted(sheet) + "; its sheets are " + list;
        }
    }
    return std::string(xftool::ResultMeaning(result));
}

// What the command line asks of an import.
struct ImportRequest {
    std::string path, out, sheet, input = "memory";
    bool hasSheet = false, measure = true, show = false;
    xftool::TableOptions table;
};

// Reads the arguments into `request`; the exit status when they end the
// command (a bad argument, --help), none when the import goes ahead.
std::optional<int> ReadArguments(int argc, char** argv, ImportRequest& request) {
    request.table.width = xftool::TerminalWidth();
    request.table.maxRows = xftool::DefaultRows();
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && (a == "--sheet" || a == "-o" || a == "--input" || a == "--rows")) {
            if (i + 1 >= argc) return Usage(a + " needs a value");
            std::string value = argv[++i];
            if (a == "--sheet") {
                request.sheet = value;
                request.hasSheet = true;
            } else if (a == "-o") {
                request.out = value;
            } else if (a == "--rows") {
                char* end = nullptr;
                const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
                if (value.empty() || *end || value[0] == '-')
                    return Usage("--rows takes a count, not " + Quoted(value));
                request.table.maxRows = static_cast<std::size_t>(n);
            } else {
                request.input = value;
            }
        } else if (options && a == "--no-measure") {
            request.measure = false;
        } else if (options && a == "--show") {
            request.show = true;
        } else if (options && a == "--all") {
            request.table.maxRows = 0;
            request.show = true;
        } else if (options && (a == "--help" || a == "-h")) {
            return xftool::PrintHelp("import");
        } else if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + Quoted(a));
        } else if (request.path.empty()) {
            request.path = a;
        } else {
            return Usage("one FILE only, not " + Quoted(request.path) + " and " + Quoted(a));
        }
    }
    if (request.path.empty()) return Usage("no FILE given");
    if (request.input != "memory" && request.input != "file" && request.input != "buffer")
        return Usage("--input takes memory, file or buffer, not " + Quoted(request.input));
    if (request.out == "-" && request.show) return Usage("-o - and --show both write to standard output");
    return std::nullopt;
}

// The measuring device context the host passes, held for the import call
// and released once, whichever way the call ends.
class MeasuringContext {
public:
    explicit MeasuringContext(bool measure) : dc_(measure ? CreateMeasuringDC() : nullptr) {}
    ~MeasuringContext() {
        if (dc_) DeleteDC(dc_);
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;
    [[nodiscard]] HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// The document QV_Import made, freed when the command is done with it.
struct ImportedDocument {
    HGLOBAL handle = nullptr;
    ImportedDocument() = default;
    ImportedDocument(const ImportedDocument&) = delete;
    ImportedDocument& operator=(const ImportedDocument&) = delete;
    ~ImportedDocument() {
        if (handle) GlobalFree(handle);
    }
};

// The file handed over as an open file handle, read by the filter itself.
std::optional<std::uint16_t> ImportFromFile(const std::string& path, FilterParams& params,
                                            HGLOBAL* document) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        xftool::Error(path, std::strerror(errno));
        return std::nullopt;
    }
    const std::uint16_t result =
        QV_Import(nullptr, reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)), nullptr, document, &params);
    close(fd);
    return result;
}

// The bytes as a plain buffer, whose length the parameters carry.
std::uint16_t ImportFromBuffer(const std::string& bytes, FilterParams& params, HGLOBAL* document) {
    auto length = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, 4);
    return QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()), document, &params);
}

// QV_Import over the input the request names (the bytes, or the movable
// handle the file was read into, which the filter owns and frees), with the
// sheet and the measuring device context in the parameters; none when the
// file to hand over as a file handle could not be opened (the cause is
// printed).
std::optional<std::uint16_t> CallImport(const ImportRequest& request, const std::optional<std::string>& bytes,
                                        HGLOBAL input, FilterParams& params, HGLOBAL* document) {
    const std::u16string sheetName = xftool::ToUtf16(request.sheet);
    const WCHAR* sheetPointer = request.hasSheet ? sheetName.c_str() : nullptr;
    std::memcpy(params.bytes + XF_PARAM_SHEET_NAME, &sheetPointer, sizeof sheetPointer);
    const MeasuringContext dc(request.measure);
    const HDC handle = dc.Get();
    std::memcpy(params.bytes + XF_PARAM_DEVICE_CONTEXT, &handle, sizeof handle);
    if (request.input == "file") return ImportFromFile(request.path, params, document);
    if (request.input == "buffer") return ImportFromBuffer(*bytes, params, document);
    return QV_Import(input, nullptr, nullptr, document, &params);
}

// The written document to -o and to the table view; the exit status.
int WriteAndShow(const ImportRequest& request, HGLOBAL document, std::size_t size) {
    if (request.out.empty() && !request.show) return 0;
    int exit = 0;
    const void* data = document ? GlobalLock(document) : nullptr;
    std::string_view written(static_cast<const char*>(data), data ? size : 0);
    std::string error;
    if (!request.out.empty() && !xftool::WriteWholeFile(request.out, written, &error)) {
        // A failed write to stdout is reported once, at the end.
        if (request.out != "-") xftool::Error(request.out, error);
        exit = 1;
    }
    if (request.show && !ShowTable(written, request.table)) exit = 1;
    if (data) GlobalUnlock(document);
    return exit;
}

int RunImport(int argc, char** argv) {
    ImportRequest request;
    if (const std::optional<int> exit = ReadArguments(argc, argv, request)) return *exit;
    // The document on standard output leaves the status lines to stderr.
    FILE* status = request.out == "-" ? stderr : stdout;

    // The bytes, also for --input file, so that a failure can name its
    // cause; by default read straight into the handle the filter gets, as
    // a host reads a document, and read again only when the import fails.
    std::string error;
    std::optional<std::string> bytes;
    HGLOBAL input = nullptr;
    if (request.input == "memory") {
        input = xftool::ReadWholeFileToHandle(request.path, &error);
        if (input != nullptr && GlobalSize(input) == 0) {
            GlobalFree(input);  // an empty handle would stay ours
            input = nullptr;
            bytes.emplace();
        }
    } else {
        bytes = xftool::ReadWholeFile(request.path, &error);
    }
    if (!bytes && input == nullptr) {
        xftool::Error(request.path, error);
        return 1;
    }
    if (bytes && bytes->empty()) {
        xftool::Error(request.path, xftool::DescribeNonPackage(*bytes));
        return 1;
    }

    FilterParams params{};
    ImportedDocument document;
    const std::optional<std::uint16_t> result = CallImport(request, bytes, input, params, &document.handle);
    if (!result) return 1;
    std::fprintf(status, "result %u: %s\n", unsigned(*result),
                 std::string(xftool::ResultMeaning(*result)).c_str());
    if (*result != 0) {
        if (!bytes) bytes = xftool::ReadWholeFile(request.path);
        xftool::Error(request.path, FailureCause(*result, bytes, request.hasSheet, request.sheet) +
                                        " (result " + std::to_string(*result) + ")");
        return 1;
    }
    std::uint32_t width, height;
    std::memcpy(&width, params.bytes + XF_PARAM_PAGE_WIDTH, 4);
    std::memcpy(&height, params.bytes + XF_PARAM_PAGE_HEIGHT, 4);
    const std::size_t size = document.handle ? GlobalSize(document.handle) : 0;
    std::fprintf(status, "document %zu bytes, page %u x %u twips\n", size, width, height);
    return WriteAndShow(request, document.handle, size);
}

xftool::CommandRegistration reg{
    "import",
    "FILE [--sheet NAME] [-o OUT] [--input memory|file|buffer] [--no-measure] [--show] [--rows N] [--all]",
    "import one sheet (QV_Import) and print the result code with its meaning, then the size of the\n"
    "document and of its page; a result other than 0 gives exit status 1, with its cause on stderr\n"
    "  --sheet NAME    the sheet to import (default: the first)\n"
    "  -o OUT          write the host document's bytes to OUT (xlsxfilter dump OUT reads it);\n"
    "                  -o - writes them to standard output and the status lines to stderr\n"
    "  --input memory|file|buffer\n"
    "                  hand the file over as a movable memory handle (default), an open file\n"
    "                  handle or a plain buffer\n"
    "  --no-measure    pass no measuring device context: fixed column widths and indents\n"
    "  --show          lay out the imported table as the host would, in the terminal's width\n"
    "                  ($COLUMNS): the columns that fit, the first rows (a note says what is left\n"
    "                  out), then its row, column, font, formula and hyperlink counts\n"
    "  --rows N        show at most N rows, a cell at most 8 lines (default: a screenful,\n"
    "                  $LINES; 0: all)\n"
    "  --all           show every row, and every line of a cell (--show --rows 0)\n"
    "  --              ends the options: the next argument is FILE, even if it starts with -",
    &RunImport};

}  // namespace
