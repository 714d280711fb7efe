// Writes the seed corpora of the fuzz targets into DIR/<target>/.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/PackageRecords.h"
#include "support/SampleWorkbook.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

// Binary mode keeps newline bytes from being translated on Windows. An existing file is truncated,
// so a second seed with the same target and name replaces the first.
static void Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// The inverse of FuzzReader::Text(): ASCII stays one byte, a wider unit becomes two, high byte
// first with its top bit set. U+20AC gives A0 AC, read back as (0x20 << 8) | 0xAC. Units must stay
// below 0x7F00, since a high byte of 0x7F would become 0xFF, which ends a text.
static std::string Utf16Bytes(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80)
            out.push_back(char(c));
        else {
            out.push_back(char(0x80 | (c >> 8)));
            out.push_back(char(c & 0xFF));
        }
    }
    return out;
}

// make_seeds DIR [SOURCE_DIR]: with the source tree given, the workbooks kept
// in tests/data and examples seed the package targets too.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const fs::path root = argv[1];
    if (argc == 3) {
        for (const char* dir : {"tests/data", "examples"}) {
            const fs::path folder = fs::path(argv[2]) / dir;
            // The directory iterator throws on a missing folder, so a source tree may lack either
            // one.
            if (!fs::exists(folder)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.path().extension() != ".xlsx") continue;
                std::ifstream in(entry.path(), std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), {});
                // Workbooks with the same stem in different subfolders share one seed file, and
                // the last one visited stays.
                const std::string name = entry.path().stem().string();
                Write(root / "fuzz_import", name, bytes);
                Write(root / "fuzz_partnames", name, bytes);
            }
        }
    }
    for (bool transitional : {true, false}) {
        const auto records = xftest::SampleWorkbook(transitional);
        const std::string tag = transitional ? "transitional" : "strict";
        // The records start at offset 1. DecodeRecords would take the leading byte for part of the
        // first name's length, so a reader has to consume it first.
        Write(root / "fuzz_package", tag, std::string(1, '\1') + xffuzz::EncodeRecords(records));
        xftest::ZipWriter zip;
        for (const auto& [name, body] : records) zip.Add(name, body);
        Write(root / "fuzz_import", tag, zip.Finish());
        Write(root / "fuzz_partnames", tag, zip.Finish());
    }
    const std::vector<std::u16string> formulas = {u"SUM(A1:B3)*2+$C$4",
                                                  u"IF(A1>0,\"yes\",\"no\")",
                                                  u"R1C1+R[-1]C[2]*RC",
                                                  u"Sheet1!A1+'My Sheet'!$B$2:C3",
                                                  u"[Book.xlsx]Data!A1&\"x\"",
                                                  u"{1,2;3,4}",
                                                  u"-A1%^2<>TRUE",
                                                  u"SUM(ABOVE)",
                                                  u"ROUND(PI()*A1,2)/COUNT(A:A)",
                                                  u"#DIV/0!+#N/A",
                                                  u"AVERAGE(1:1) MIN(B2:C4 C3:D5)",
                                                  u"ADDRESS(2,3,1,FALSE,\"S\")"};
    int i = 0;
    for (const auto& f : formulas) {
        std::string head(4, '\x05');
        head.push_back('\x04');
        // The formula starts at offset 5 and needs no 0xFF behind it, as Text() also stops at the
        // end of the input.
        Write(root / "fuzz_formula", std::to_string(i), head + Utf16Bytes(f));
        Write(root / "fuzz_update", std::to_string(i),
              std::string(4, '\x03') + "\x04" + std::string(4, '\x02') + std::string(4, '\x06') + "\x01" +
                  Utf16Bytes(f));
        // The explicit lengths 6 and 17 keep the NULs at which a plain literal would end. The 17
        // bytes are five NUL-terminated values: 1, 2, abc, 3.5 and TRUE. A NUL before a digit is
        // spelled \000, because \02 would be a single character; "\xFF" stands apart from "0.00"
        // because a hex escape would take in the zero.
        Write(root / "fuzz_result", std::to_string(i),
              std::string("\x03\x03\x01\0\0\0", 6) + Utf16Bytes(f) + "\xFF" + "0.00" + "\xFF" +
                  std::string("1\0002\0abc\0003.5\0TRUE\0", 17));
        ++i;
    }
    const std::vector<std::string> codes = {"General",
                                            "0.00",
                                            "#,##0.00 \"EUR\";[Red]-#,##0.00",
                                            "0%",
                                            "0.00E+00",
                                            "# ?/?",
                                            "dd/mm/yyyy hh:mm:ss",
                                            "[h]:mm:ss.000",
                                            "dddd, mmmm d, yyyy AM/PM",
                                            "@",
                                            "[>=100]\"big\";[<0]\"neg\";0",
                                            "_(* #,##0_);_(* (#,##0);_(* \"-\"??_);_(@_)"};
    i = 0;
    // The 0xFF ends the number's text, and the format code runs to the end of the seed.
    for (const auto& c : codes) Write(root / "fuzz_numfmt", std::to_string(i++), "45000.5\xFF" + c);
    return 0;
}
