// The host program run as a person at the terminal runs it: each bad input
// gets a message that names its cause and exit status 1 (never a signal),
// bad arguments name what is wrong and exit with 2, help goes to stdout,
// write errors on standard output are reported, -o - writes the document
// to stdout, -- ends the options, and --show stays within the terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "support/WorkbookFixture.h"
#include "support/ZipWriter.h"
#include "tools/HostDocumentDecoder.h"

namespace {

// Runs the program named by XF_TOOL as a child process and checks its exit status, standard output
// and standard error. The tests are mostly tables of argument lists: the small helpers build input
// files in Dir(), RunTool forks and executes the tool there, and the loop compares the ToolRun it
// returns with the table row. The fixture must have created Dir() first, since input files are
// written into it and the child changes into it. Standard output is captured in a file, sent to
// /dev/full so that writes fail for lack of space, or closed so that they fail for a bad
// descriptor.
enum class Stdout { Captured, Full, Closed };

// The exit stays -1 when the child could not be started or waited for, and out stays empty unless
// standard output was captured.
struct ToolRun {
    int exit = -1;  // 128 + the signal when one ended the program
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error, so a missing file and an empty
// one look alike to the caller.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Declared ahead of its definition because RunTool changes into this directory.
std::string Dir();

// Runs the host program in Dir() with the arguments, COLUMNS=columns.
ToolRun RunTool(const std::vector<std::string>& args, Stdout mode = Stdout::Captured,
                const char* columns = "80") {
    // Per process: CTest runs the cases of this file side by side.
    const std::string outPath = ::testing::TempDir() + "xf-tool-out-" + std::to_string(getpid());
    // Standard error has its own file, so a test can require that one stream is empty while the
    // other holds text.
    const std::string errPath = ::testing::TempDir() + "xf-tool-err-" + std::to_string(getpid());
    std::vector<char*> argv;
    std::string tool = XF_TOOL;
    argv.push_back(tool.data());
    // execv wants pointers to mutable characters, so the arguments are copied. argv points into
    // these strings, which must stay alive and unchanged until the child has called execv.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The redirections happen in the child alone, so the test's own output streams are left as
    // they were.
    const pid_t pid = fork();
    if (pid == 0) {
        // A tool that reads standard input meets end of file at once instead of waiting for the
        // terminal.
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        // Opened before descriptor 1 may be closed: open returns the lowest free descriptor, so a
        // later open could land on 1 and undo the Closed mode.
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        if (mode == Stdout::Closed) {
            close(1);
        } else {
            // Opening /dev/full succeeds and writing to it fails with ENOSPC, which lets the tool
            // start normally and fail at its output.
            const int out = mode == Stdout::Full ? open("/dev/full", O_WRONLY)
                                                 : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
        }
        // XF_TOOL must be an absolute path, because execv resolves it after this change of
        // directory. _exit skips the exit handlers and stdio flushing that the child inherited
        // from the test process, which would otherwise run twice.
        if (chdir(Dir().c_str()) != 0) _exit(126);
        setenv("COLUMNS", columns, 1);
        // A LINES value from the caller's environment would make runs differ between terminals.
        unsetenv("LINES");
        execv(argv[0], argv.data());
        // Reached when execv failed. Neither 126 nor 127 is a status that the tables expect, so a
        // failed start cannot pass as a result of the tool.
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    // A normal exit keeps its status, and a signal is added to 128 as shells do: signal 11 gives
    // 139, which no table row accepts.
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (mode == Stdout::Captured) run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    // In the other two modes this file was not created, and the failed removal is ignored.
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

// Ends in a slash because callers append file names directly.
std::string Dir() { return ::testing::TempDir() + "xf-host-program/"; }

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the tool gets to read it. Dir() must exist; a failed open is not reported here.
std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Dir() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// Made absolute because SourceDir may be relative to the test's working directory, whereas the
// tool runs in Dir().
std::string Sales() {
    return std::filesystem::absolute(xftest::SourceDir() + "/examples/sales.xlsx").string();
}

// A compound file's signature, then a directory entry's UTF-16 name.
std::string CompoundFile(const char* stream) {
    std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // 8 signature bytes and 504 zeros make 512, so the stream name starts at offset 512.
    bytes.append(504, '\0');
    // A zero byte after each ASCII character gives little-endian UTF-16: "Workbook" takes 16 bytes
    // and the result has 528 in all.
    for (const char* c = stream; *c; ++c) bytes += std::string{*c, '\0'};
    return bytes;
}

std::string OpenDocument() {
    xftest::ZipWriter zip;
    // OpenDocument packages put this entry first and uncompressed, so that its text can be read
    // near the start of the file without inflating anything.
    zip.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", xftest::kStored);
    zip.Add("content.xml", "<office:document-content/>");
    return zip.Finish();
}

// Without a [Content_Types].xml entry the result is a valid zip archive but not an Office package.
std::string ZipOf(const std::string& name, const std::string& content) {
    xftest::ZipWriter zip;
    zip.Add(name, content);
    return zip.Finish();
}

// A package with content types and relationships, but no workbook.
std::string PackageWithoutWorkbook() {
    xftest::ZipWriter zip;
    zip.Add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    // Both root elements are empty, so the package is well formed but no relationship leads to a
    // workbook.
    zip.Add("_rels/.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    return zip.Finish();
}

// One sheet of `rows` rows: a number in A, a text in B.
std::string Rows(int rows) {
    xftest::WorkbookFixture fixture;
    std::string data = "<sheetData>";
    // For r = 1 this writes A1 with the number 1 and B1 with an inline string, which needs no
    // shared strings part.
    for (int r = 1; r <= rows; ++r)
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                std::to_string(r) + "</v></c><c r=\"B" + std::to_string(r) +
                "\" t=\"inlineStr\"><is><t>text</t></is></c></row>";
    fixture.sheets.push_back({"Many", data + "</sheetData>", ""});
    return fixture.Build();
}

class HostProgram : public ::testing::Test {
protected:
    // The result is ignored on purpose: CTest may run the cases as separate processes that share
    // this directory, and those that come later find it already there.
    static void SetUpTestSuite() { mkdir(Dir().c_str(), 0700); }
};

// The table pairs an input with the cause its message must contain. Several inputs are run under
// more than one subcommand or --input mode, since the same cause has to be named on each route.
TEST_F(HostProgram, BadInputsNameTheirCause) {
    const std::string big = Dir() + "big.xlsx";
    {
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // 5LL << 30 is 5368709120, the count the messages must quote. The LL suffix keeps the
        // shift in 64 bits, as the value does not fit in an int.
        ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);  // sparse: 5 GiB of nothing
        close(fd);
    }
    const std::string missing = Dir() + "missing.xlsx";
    const std::string empty = Write("empty.xlsx", "");
    const std::string legacy = Write("legacy.xls", CompoundFile("Workbook"));
    const std::string encrypted = Write("encrypted.xlsx", CompoundFile("EncryptedPackage"));
    const std::string ods = Write("sheet.ods", OpenDocument());
    const std::string zip = Write("plain.zip", ZipOf("readme.txt", "hello"));
    const std::string noWorkbook = Write("noworkbook.xlsx", PackageWithoutWorkbook());
    const std::string junk = Write("junk.xlsx", std::string(300, 'j'));
    // args[1] has to be the input path in each row, because the check below expects the message to
    // start with the tool's name and that path as typed.
    const struct Case {
        std::vector<std::string> args;
        const char* cause;
    } cases[] = {
        {{"import", missing}, "No such file or directory"},
        {{"sheets", missing}, "No such file or directory"},
        {{"import", Dir()}, "Is a directory"},
        {{"import", Dir(), "--input", "file"}, "Is a directory"},
        {{"sheets", Dir()}, "Is a directory"},
        {{"dump", Dir()}, "Is a directory"},
        {{"import", big}, "too large: 5368709120 bytes"},
        {{"sheets", big}, "too large: 5368709120 bytes"},
        {{"import", empty}, "the file is empty"},
        {{"sheets", empty}, "the file is empty"},
        {{"import", legacy}, "a legacy .xls workbook"},
        {{"import", legacy, "--input", "buffer"}, "a legacy .xls workbook"},
        {{"sheets", legacy}, "a legacy .xls workbook"},
        {{"import", encrypted}, "password-protected (encrypted) workbook"},
        {{"import", ods}, "an OpenDocument file (.ods)"},
        {{"sheets", ods}, "an OpenDocument file (.ods)"},
        {{"import", zip}, "no [Content_Types].xml"},
        {{"import", noWorkbook}, "without a spreadsheet workbook"},
        {{"import", junk}, "no zip package"},
        {{"import", Sales(), "--sheet", "Nope"},
         "no sheet named 'Nope'; its sheets are 'Sales', 'Summary', 'Notes' (result 9)"},
        {{"import", Sales(), "--sheet", "sales", "--input", "file"}, "no sheet named 'sales'"},
        {{"dump", Sales()}, "invalid host document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
        const ToolRun run = RunTool(c.args);
        // A crash would show here as 128 plus the signal, so this also checks that the tool ended
        // by itself.
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find("xlsxfilter: " + c.args[1] + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    }
    // The checks in the loop are EXPECT, so a failing row does not return early and the big file
    // is still removed.
    std::remove(big.c_str());
}

// The copy named -dashed.xlsx is passed without a directory, which works because the tool runs in
// Dir(). Before "--" the name is taken for an unknown option and gives status 2; after it the same
// name is opened as a file.
TEST_F(HostProgram, ArgumentsHelpAndEndOfOptions) {
    (void)Write("-dashed.xlsx", xftest::ReadFileBytes(Sales()));
    // The two text fields treat "" differently: an empty out matches any output, since find
    // returns 0 for it, while an empty err demands that nothing was written there. The "\nusage: "
    // at the end of many entries checks that the usage text follows right after the message.
    const struct Case {
        std::vector<std::string> args;
        int exit;
        const char* out;  // in stdout
        std::string err;  // in stderr; "" when stderr must stay empty
    } cases[] = {
        {{"import", "--help"}, 0, "usage: xlsxfilter import FILE", ""},
        {{"import", Sales(), "--help"}, 0, "--sheet NAME", ""},
        {{"sheets", "-h"}, 0, "usage: xlsxfilter sheets FILE", ""},
        {{"import", Sales(), "--bogus"}, 2, "", "xlsxfilter: import: unknown option '--bogus'\nusage: "},
        {{"import", Sales(), "--sheet"}, 2, "", "--sheet needs a value"},
        {{"import", Sales(), "--input", "tape"}, 2, "", "--input takes memory, file or buffer, not 'tape'"},
        {{"import", Sales(), "-o", "-", "--show"}, 2, "", "both write to standard output"},
        {{"formula", "validate", "--bogus", "1"},
         2,
         "",
         "xlsxfilter: formula: unknown option '--bogus'\nusage: "},
        {{"result", "--cell", "x", "1"}, 2, "", "xlsxfilter: result: --cell takes a count, not 'x'\nusage: "},
        {{"formula", "validate", "1", "2"},
         2,
         "",
         "xlsxfilter: formula: one FORMULA only, not '1' and '2'\nusage: "},
        {{"formula", "convert", "R1C1"},
         2,
         "",
         "xlsxfilter: formula: convert needs --to a1 or --to r1c1\nusage: "},
        {{"formula", "frobnicate", "X"}, 2, "", "xlsxfilter: formula: unknown action 'frobnicate'\nusage: "},
        {{"numfmt", "render", "0"}, 2, "", "xlsxfilter: numfmt: render takes a CODE and a VALUE\nusage: "},
        {{"numfmt", "lists"}, 2, "", "xlsxfilter: numfmt: unknown action 'lists'\nusage: "},
        {{"result"}, 2, "", "xlsxfilter: result: no FORMULA given\nusage: "},
        {{"sheets"}, 2, "", "xlsxfilter: sheets: no FILE given\nusage: xlsxfilter sheets FILE\n"},
        {{"sheets", "--bogus", Sales()}, 2, "", "xlsxfilter: sheets: unknown option '--bogus'\nusage: "},
        {{"sheets", Sales(), "extra.xlsx"},
         2,
         "",
         "xlsxfilter: sheets: one FILE only, not '" + Sales() + "' and 'extra.xlsx'\nusage: "},
        {{"sheets", Sales(), "--help"}, 0, "usage: xlsxfilter sheets FILE", ""},
        {{"dump"}, 2, "", "xlsxfilter: dump: no FILE given\nusage: xlsxfilter dump FILE\n"},
        {{"dump", "-x"}, 2, "", "xlsxfilter: dump: unknown option '-x'\nusage: "},
        {{"dump", "a.doc", "b.doc"},
         2,
         "",
         "xlsxfilter: dump: one FILE only, not 'a.doc' and 'b.doc'\nusage: "},
        {{"info", "extra"},
         2,
         "",
         "xlsxfilter: info: takes no arguments, not 'extra'\nusage: xlsxfilter info\n"},
        {{"info", "--bogus"}, 2, "", "xlsxfilter: info: unknown option '--bogus'\nusage: "},
        {{"functions", "extra"}, 2, "", "xlsxfilter: functions: takes no arguments, not 'extra'\nusage: "},
        {{"sheets", "--", "-dashed.xlsx"}, 0, "Sales\nSummary\nNotes\n", ""},
        {{"import", "-dashed.xlsx"}, 2, "", "unknown option '-dashed.xlsx'"},
        {{"import", "--", "-dashed.xlsx"}, 0, "result 0: success", ""},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += (trace.empty() ? "" : " ") + a;
        SCOPED_TRACE(trace);
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        if (!c.err.empty()) {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(HostProgram, WriteErrorsOnStandardOutputExitOne) {
    // The rows cover status text, the table view and the document itself as output. The row with
    // closed.doc also leaves a file that is examined after the loop.
    const struct Case {
        std::vector<std::string> args;
        Stdout mode;
        const char* cause;
    } cases[] = {
        {{"import", Sales()}, Stdout::Full, "No space left on device"},
        {{"import", Sales(), "--show"}, Stdout::Full, "No space left on device"},
        {{"import", Sales(), "-o", "-"}, Stdout::Full, "No space left on device"},
        {{"sheets", Sales()}, Stdout::Full, "No space left on device"},
        {{"help"}, Stdout::Full, "No space left on device"},
        {{"import", Sales()}, Stdout::Closed, "Bad file descriptor"},
        {{"import", Sales(), "-o", Dir() + "closed.doc"}, Stdout::Closed, "Bad file descriptor"},
        {{"info"}, Stdout::Closed, "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.mode == Stdout::Full ? " > /dev/full" : " >&-"));
        const ToolRun run = RunTool(c.args, c.mode);
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(std::string("write error: ") + c.cause), std::string::npos) << run.err;
    }
    // With standard output closed, the document still goes to its own file.
    const std::string written = ReadAll(Dir() + "closed.doc");
    // With descriptor 1 closed, a newly opened output file could be given that number and receive
    // status text as well. Decoding proves the document intact although the run exited with 1.
    EXPECT_TRUE(xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()).ok);
}

TEST_F(HostProgram, DocumentToStandardOutputWithStatusOnStderr) {
    const ToolRun run = RunTool({"import", Sales(), "-o", "-"});
    EXPECT_EQ(run.exit, 0);
    // Standard output carries the document's bytes here, so status lines there would damage it and
    // must go to standard error.
    EXPECT_NE(run.err.find("result 0: success\ndocument "), std::string::npos) << run.err;
    const xfdecode::Result decoded =
        xfdecode::Decode(reinterpret_cast<const std::uint8_t*>(run.out.data()), run.out.size());
    // ASSERT stops the test here, because the block read below exists only after a successful
    // decode.
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.document.blocks.size(), 1u);
    EXPECT_EQ(decoded.document.blocks[0].rows, 10);
}

// Every line within COLUMNS; what does not fit is named, a long sheet shows
// its first rows unless all are asked for.
TEST_F(HostProgram, ShowFitsTheTerminalAndBoundsItsRows) {
    const std::string many = Write("many.xlsx", Rows(200));
    // The row counts add up to the sheet's 200: 50 shown by default leave 150, and --rows 3 leaves
    // 197. The absent texts are what a wrong layout would give: an amount or date cut at the
    // line's end, or the first row beyond the limit.
    const struct Case {
        std::vector<std::string> args;
        const char* columns;
        const char* shown;   // in stdout
        const char* absent;  // not in stdout
    } cases[] = {
        {{"import", Sales(), "--show"}, "40", "columns of 7 left out", "$1,14\n"},
        {{"import", Sales(), "--show"}, "60", "2026-01-05  North", "2026-01\n"},
        {{"import", Sales(), "--show"}, "200", "2026-01-05", "left out"},
        {{"import", many, "--show"}, "80", " 50  text\n(150 more rows not shown", " 51  text"},
        {{"import", many, "--show", "--rows", "3"}, "80", " 3  text\n(197 more rows not shown", " 4  text"},
        {{"import", many, "--all"}, "80", " 200  text\n", "not shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " at COLUMNS=" + c.columns);
        const ToolRun run = RunTool(c.args, Stdout::Captured, c.columns);
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(c.absent), std::string::npos) << run.out;
        // The table's lines: after the status lines and the blank line, before the legend.
        const std::size_t width = std::strtoul(c.columns, nullptr, 10);
        // The output ends in a line feed. Searching back from size - 2 skips it and finds the one
        // in front of the last line, the legend.
        const std::size_t legend = run.out.rfind('\n', run.out.size() - 2);
        // The start lies two characters on, past the blank line. Lengths are in bytes, which equal
        // terminal columns for ASCII text.
        for (std::size_t start = run.out.find("\n\n") + 2, end; (end = run.out.find('\n', start)) < legend;
             start = end + 1)
            EXPECT_LE(end - start, width) << run.out.substr(start, end - start);
    }
}

}  // namespace
