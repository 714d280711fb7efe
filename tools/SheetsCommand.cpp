// xlsxfilter sheets FILE: the workbook's sheet names, one a line, from
// GetDocumentPartNames over the file's bytes.
#include <cstdio>
#include <string>

#include "Command.h"
#include "ToolSupport.h"

namespace {

// Reads the file whole and prints its sheet names, stopping with status 1 and a message naming the
// path at the first step that fails: reading, the package check, the listing, or an empty list.
int RunSheets(int argc, char** argv) {
    std::string path;
    if (const auto exit = xftool::ReadPlainArguments("sheets", argc, argv, &path)) return *exit;
    std::string error;
    const auto bytes = xftool::ReadWholeFile(path, &error);
    if (!bytes) {
        xftool::Error(path, error);
        return 1;
    }
    // An empty description lets the file through; running this before SheetNames gives a
    // non-package its own message instead of the general one below.
    if (std::string what = xftool::DescribeNonPackage(*bytes); !what.empty()) {
        xftool::Error(path, what);
        return 1;
    }
    const auto names = xftool::SheetNames(*bytes);
    if (!names) {
        xftool::Error(path,
                      "the sheet names cannot be listed: a damaged package, or one without a spreadsheet "
                      "workbook");
        return 1;
    }
    if (names->empty()) {
        xftool::Error(path, "a workbook without sheets");
        return 1;
    }
    for (const std::string& name : *names) std::printf("%s\n", name.c_str());
    return 0;
}

xftool::CommandRegistration reg{"sheets", "FILE",
                                "the workbook's sheet names, one a line (GetDocumentPartNames)", &RunSheets};

}  // namespace
