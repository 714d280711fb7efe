// xlsxfilter sheets FILE: the workbook's sheet names, one a line, from
// GetDocumentPartNames over the file's bytes.
#include <cstdio>
#include <string>

#include <xlsxfilter.h>

#include "Command.h"
#include "ToolSupport.h"

namespace {

int RunSheets(int argc, char** argv) {
    if (argc != 2) return xftool::UsageError("sheets");
    auto bytes = xftool::ReadWholeFile(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "xlsxfilter: cannot read %s\n", argv[1]);
        return 1;
    }
    // The export works on the bytes in memory, so `bytes` has to live through the call.
    HGLOBAL list = GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes->data()),
                                        DWORD(bytes->size()));
    if (!list) {
        std::fprintf(stderr, "xlsxfilter: the sheet names of %s cannot be listed\n", argv[1]);
        return 1;
    }
    // GlobalSize counts bytes, so half of it is the number of UTF-16 units. It bounds the walk
    // even if the closing zero is absent.
    std::u16string_view all(static_cast<const char16_t*>(GlobalLock(list)), GlobalSize(list) / 2);
    int count = 0;
    // An empty name ends the list: in "A\0B\0\0" names start at 0 and 2, and the zero at 4 stops
    // the loop.
    for (std::size_t at = 0; at < all.size() && all[at] != 0;) {
        std::size_t end = all.find(u'\0', at);
        if (end == std::u16string_view::npos) end = all.size();
        std::printf("%s\n", xftool::ToUtf8(all.substr(at, end - at)).c_str());
        ++count;
        at = end + 1;
    }
    // `all` looks straight into the locked block, so unlocking waits until the last name is
    // printed.
    GlobalUnlock(list);
    GlobalFree(list);
    // A list without names is a failure as well, with exit status 1.
    if (count == 0) {
        std::fprintf(stderr, "xlsxfilter: %s lists no sheets (is it a spreadsheet package?)\n", argv[1]);
        return 1;
    }
    return 0;
}

xftool::CommandRegistration reg{"sheets", "FILE",
                                "the workbook's sheet names, one a line (GetDocumentPartNames)", &RunSheets};

}  // namespace
