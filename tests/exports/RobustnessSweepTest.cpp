// Every malformed package answers a result code: truncated at every region
// boundary, CRCs damaged, entries missing, XML cut mid-element, declared
// sizes lying. Run under the sanitizers in CI, this is the sweep that keeps
// crashes, hangs and runaway allocations out of the host's process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/DocumentCheck.h"
#include "support/SampleWorkbook.h"
#include "support/TestPaths.h"
#include "support/ZipWriter.h"
#include "xlsxfilter.h"

namespace {

using xftest::WorkbookParts;

// The two facts of an import that must agree: the code and whether a document came with it.
struct Outcome {
    std::uint16_t result;
    bool hasDocument;
};

Outcome Import(const std::string& bytes) {
    // A fault fails the test but does not stop it, so the result still goes on to the checks in
    // ExpectAnswered.
    const xftest::BufferImport import = xftest::ImportBuffer(bytes);
    EXPECT_EQ(import.fault, "");
    return {import.result, import.hasDocument};
}

void ExpectAnswered(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    // Code 0 is in the set, so a damaged package may still import; the caller does not say which
    // answer it expects.
    static const std::set<std::uint16_t> kCodes = {0, 1, 3, 4, 9};
    const Outcome o = Import(bytes);
    EXPECT_TRUE(kCodes.count(o.result)) << "result " << o.result;
    // A document comes back exactly when the import succeeds.
    EXPECT_EQ(o.hasDocument, o.result == 0);
    // Null and a handle are both accepted here: the call only has to return. The handle is freed
    // because one sweep makes this call for every case.
    HGLOBAL names = GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()),
                                         DWORD(bytes.size()));
    if (names) GlobalFree(names);
}

std::string Zip(const WorkbookParts& parts, std::uint16_t method = xftest::kDeflated) {
    xftest::ZipWriter zip;
    for (const auto& [name, body] : parts) zip.Add(name, body, method);
    return zip.Finish();
}

// Offsets where one zip region ends and the next begins: local headers,
// entry data, the central directory and its entries, the end record.
std::vector<std::size_t> RegionBoundaries(const std::string& zip) {
    // Only "PK" and the third byte are tested, so compressed data that happens to match adds a few
    // extra cuts. The list is neither sorted nor free of duplicates, which costs time but changes
    // no check.
    std::vector<std::size_t> cuts;
    // Written as i + 4 <= size because size - 4 would wrap around for inputs shorter than four
    // bytes.
    for (std::size_t i = 0; i + 4 <= zip.size(); ++i) {
        const char* p = zip.data() + i;
        if (p[0] == 'P' && p[1] == 'K' && (p[2] == 1 || p[2] == 3 || p[2] == 5 || p[2] == 7)) {
            // Distances from a signature: 4 is just past it, 14 to 26 fall between fields of a
            // local header, 30 ends that header's fixed part and 46 that of a central directory
            // entry. For a 22-byte end record that closes the file, 22 gives the whole file and
            // 26, 30 and 46 are dropped.
            for (std::size_t d : {0, 4, 14, 18, 22, 26, 30, 46})
                if (i + d <= zip.size()) cuts.push_back(i + d);
        }
    }
    return cuts;
}

// The parameter picks the sample workbook's variant: true is Transitional, false is Strict.
class RobustnessSweep : public ::testing::TestWithParam<bool> {
protected:
    // Tests damage copies of these parts, so each case starts from the intact workbook.
    WorkbookParts parts_ = xftest::SampleWorkbook(GetParam());
};

TEST_P(RobustnessSweep, TruncatedAtEveryRegionBoundary) {
    // A cut in a stored entry leaves readable XML that stops short; a cut in a deflated one leaves
    // an incomplete compressed stream.
    for (std::uint16_t method : {xftest::kStored, xftest::kDeflated}) {
        const std::string zip = Zip(parts_, method);
        std::vector<std::size_t> cuts = RegionBoundaries(zip);
        // Adds 63 evenly spaced cuts, which also land inside entry data: a 6,400-byte zip is cut
        // at 100, 200 and so on up to 6,300.
        for (std::size_t i = 1; i < 64; ++i) cuts.push_back(zip.size() * i / 64);
        for (std::size_t cut : cuts)
            ExpectAnswered(zip.substr(0, cut),
                           "cut at " + std::to_string(cut) + " method " + std::to_string(method));
    }
}

TEST_P(RobustnessSweep, DamagedCrcMissingEntriesAndLyingSizes) {
    // One part is damaged at a time and the others stay intact, so every part gets its turn with
    // each of the five kinds of damage.
    for (std::size_t victim = 0; victim < parts_.size(); ++victim) {
        const std::string& name = parts_[victim].first;
        for (int damage = 0; damage < 5; ++damage) {
            xftest::ZipWriter zip;
            for (std::size_t i = 0; i < parts_.size(); ++i) {
                if (i == victim && damage == 0) continue;  // entry missing
                // This must be a reference: changes to a copy would leave the zip undamaged.
                auto& e = zip.Add(parts_[i].first, parts_[i].second);
                if (i != victim) continue;
                // For a 1,000-byte part the declared sizes become 4,096,001 and 500. The product
                // fits 32 bits only for parts under 1 MiB.
                const auto size = std::uint32_t(parts_[i].second.size());
                switch (damage) {
                    case 1: e.crc = 0xDEADBEEF; break;
                    case 2: e.uncompressedSize = size * 4096 + 1; break;  // far too large
                    case 3: e.uncompressedSize = size / 2; break;         // too small
                    case 4: e.compressedSize = 0xFFFFFFF0u; break;        // past the end
                }
            }
            ExpectAnswered(zip.Finish(), name + " damage " + std::to_string(damage));
        }
    }
}

TEST_P(RobustnessSweep, XmlCutMidElement) {
    for (std::size_t victim = 0; victim < parts_.size(); ++victim) {
        const std::string& body = parts_[victim].second;
        for (std::size_t cut : {body.size() / 3, body.size() / 2, body.size() - 1}) {
            // The zip is built anew around the shortened body, so the container is not what is
            // cut. A 900-byte part is cut to 300, 450 and 899 bytes.
            WorkbookParts damaged = parts_;
            damaged[victim].second = body.substr(0, cut);
            ExpectAnswered(Zip(damaged), damaged[victim].first + " cut at " + std::to_string(cut));
        }
        // The entry is present with no content, unlike the missing entry of the test above.
        WorkbookParts empty = parts_;
        empty[victim].second.clear();
        ExpectAnswered(Zip(empty), parts_[victim].first + " empty");
    }
}

TEST_P(RobustnessSweep, HostileXml) {
    // Each entity repeats the one before it ten times: a is 10 characters, e is 100,000, and the
    // ten uses in x make 1,000,000. The worksheet body goes just past the limits: column XFE
    // follows the last column XFD, row 1048577 follows the last row, and string index 4294967296
    // would become 0 if cut to 32 bits.
    const std::vector<std::string> bodies = {
        // Entity expansion, external entities and very deep nesting.
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;"
        "&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;"
        "&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><x>&e;&e;"
        "&e;&e;&e;&e;&e;&e;&e;&e;</x>",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>",
        std::string(200000, '<'),
        [] {
            // 100,000 elements are opened and none closed, so a reader that recurses per element
            // would go that deep.
            std::string s;
            for (int i = 0; i < 100000; ++i) s += "<a>";
            return s;
        }(),
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?><x/>",
        "<worksheet><sheetData><row r=\"4294967295\"><c r=\"XFE1048577\"><v>1</v></c></row>"
        "<row r=\"-5\"><c r=\"A0\" s=\"99999999\" t=\"s\"><v>4294967296</v></c></row>"
        "</sheetData></worksheet>",
    };
    // Each body replaces each part under the part's own name, so a worksheet body also turns up
    // where another kind of part is expected.
    for (std::size_t victim = 0; victim < parts_.size(); ++victim) {
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            WorkbookParts hostile = parts_;
            hostile[victim].second = bodies[b];
            ExpectAnswered(Zip(hostile), parts_[victim].first + " hostile " + std::to_string(b));
        }
    }
}

// The names only label the test output; they have to follow the meaning SampleWorkbook gives the
// flag.
INSTANTIATE_TEST_SUITE_P(Variants, RobustnessSweep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Transitional" : "Strict"; });

// The workbooks kept in the tree: each answers, and every truncation of it too.
TEST(RobustnessSweepFiles, WorkbooksInTheTree) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* dir : {"tests/data", "examples"}) {
        const fs::path root = fs::path(xftest::SourceDir()) / dir;
        // The iterator throws on a missing directory. If neither directory exists, the list stays
        // empty and the test passes without checking a file.
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().extension() == ".xlsx") files.push_back(entry.path());
    }
    for (const fs::path& file : files) {
        const std::string bytes = xftest::ReadFileBytes(file.string());
        ExpectAnswered(bytes, file.string());
        // The first local header gives a cut at 0, so empty input is tried as well.
        for (std::size_t cut : RegionBoundaries(bytes))
            ExpectAnswered(bytes.substr(0, cut), file.string() + " cut " + std::to_string(cut));
    }
}

}  // namespace
