// Every allocation of an export call fails once, one run per allocation:
// the Nth allocation counted from the call's start fails, N = 0, stride,
// 2 * stride, ... until a run completes with nothing failed. Each run must
// answer the memory code (3 for the package and number-format group, 19
// for the formula group, no block for the exports that return one) or
// succeed with the bytes of a clean run, and leave no global memory handle
// behind; a failure that escaped as an exception or ended in terminate
// would end the test. The clean run's document, which every other run is
// compared with, must decode. XF_ALLOC_STRIDE sets the stride (default 7, which
// fits CI's time); scripts/alloc-sweep runs every point and prints the
// counts. XF_ALLOC_ONLY=N runs point N alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "FailingAllocator.h"
#include "platform/TestHooks.h"
#include "support/DocumentCheck.h"
#include "support/SampleWorkbook.h"
#include "support/TestPaths.h"
#include "support/ZipWriter.h"
#include "xlsxfilter.h"

namespace {

using Vexlor::Platform::TestHooks::LiveGlobalHandleCount;

struct Outcome {
    Outcome(int code, std::string bytes, std::string document = {})
        : code(code), bytes(std::move(bytes)), document(std::move(document)) {}
    int code = 0;
    std::string bytes;     // the call's output
    std::string document;  // a host document among them, if any
};

// Why a host document does not decode; empty when it does, or when there is none.
std::string DocumentFault(const Outcome& outcome) {
    return outcome.code == 0 ? xftest::DocumentFault(outcome.document) : std::string();
}

// One export call; failAt is armed around the call only.
using Operation = std::function<Outcome(long failAt)>;

struct Counts {
    long points = 0;     // runs with a failed allocation
    long memory = 0;     // answered the memory code
    long same = 0;       // succeeded with the clean run's result and bytes
    long other = 0;      // any other answer
    long different = 0;  // the clean run's code with other bytes
    long leaks = 0;      // global memory handles left behind
};

Counts& Totals() {
    static Counts totals;
    return totals;
}

long Stride() {
    const char* text = std::getenv("XF_ALLOC_STRIDE");
    const long stride = text ? std::atol(text) : 7;
    return stride > 0 ? stride : 1;
}

void Sweep(const std::string& what, const Operation& operation, int memoryCode) {
    SCOPED_TRACE(what);
    const Outcome clean = operation(xftest::alloc::kNever);
    const std::string cleanFault = DocumentFault(clean);
    ASSERT_TRUE(cleanFault.empty()) << "the clean run's document: " << cleanFault;
    Counts counts;
    const long stride = Stride();
    long faults = 0;  // only the first few are shown
    const char* only = std::getenv("XF_ALLOC_ONLY");
    for (long failAt = only ? std::atol(only) : 0;; failAt += stride) {
        const std::size_t handles = LiveGlobalHandleCount();
        const Outcome run = operation(failAt);
        if (!xftest::alloc::Failed()) {
            EXPECT_EQ(run.code, clean.code) << "with nothing failed";
            break;
        }
        ++counts.points;
        auto fault = [&](const std::string& text) {
            if (++faults <= 5) ADD_FAILURE() << "allocation " << failAt << ": " << text;
        };
        if (LiveGlobalHandleCount() != handles) {
            ++counts.leaks;
            fault("a global memory handle is left");
        }
        if (run.code == memoryCode && (memoryCode != clean.code || run.bytes.empty())) {
            ++counts.memory;
        } else if (run.code == clean.code && run.bytes == clean.bytes) {
            ++counts.same;
        } else if (run.code == clean.code) {
            ++counts.different;
            fault("other bytes than a clean run");
        } else {
            ++counts.other;
            fault("answered " + std::to_string(run.code));
        }
        if (only) break;
    }
    // A sweep that failed nothing checked nothing.
    if (!only) {
        EXPECT_GT(counts.points, 0) << "no allocation was failed";
    }
    std::printf("%-48s %7ld points %7ld memory %5ld same %ld other %ld different %ld leaks\n", what.c_str(),
                counts.points, counts.memory, counts.same, counts.other, counts.different, counts.leaks);
    Counts& totals = Totals();
    totals.points += counts.points;
    totals.memory += counts.memory;
    totals.same += counts.same;
    totals.other += counts.other;
    totals.different += counts.different;
    totals.leaks += counts.leaks;
}

std::string BlockBytes(HGLOBAL block) {
    if (!block) return {};
    const SIZE_T size = GlobalSize(block);
    const void* data = GlobalLock(block);
    std::string bytes(static_cast<const char*>(data), size);
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

std::string BstrBytes(BSTR text) {
    if (!text) return {};
    std::string bytes(reinterpret_cast<const char*>(text), SysStringLen(text) * sizeof(WCHAR));
    SysFreeString(text);
    return bytes;
}

// The sample workbooks: those of tests/data and examples, and the
// transitional and strict variants of the fixture workbook.
std::vector<std::pair<std::string, std::string>> Workbooks() {
    std::vector<std::pair<std::string, std::string>> books;
    for (const char* folder : {"tests/data", "examples"}) {
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(xftest::SourceDir() + "/" + folder))
            if (entry.path().extension() == ".xlsx") paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths)
            books.emplace_back(std::string(folder) + "/" + path.filename().string(),
                               xftest::ReadFileBytes(path.string()));
    }
    for (bool transitional : {true, false}) {
        xftest::ZipWriter zip;
        for (const auto& [name, body] : xftest::SampleWorkbook(transitional)) zip.Add(name, body);
        books.emplace_back(transitional ? "sample (transitional)" : "sample (strict)", zip.Finish());
    }
    return books;
}

// An import from a movable memory handle (which the library frees), with or
// without a measuring context.
Operation ImportOperation(const std::string& bytes, HDC context) {
    return [&bytes, context](long failAt) {
        HGLOBAL input = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(input), bytes.data(), bytes.size());
        GlobalUnlock(input);
        FilterParams params{};
        std::memcpy(params.bytes + XF_PARAM_DEVICE_CONTEXT, &context, sizeof context);
        HGLOBAL out = nullptr;
        xftest::alloc::Arm(failAt);
        const std::uint16_t code = QV_Import(input, nullptr, nullptr, &out, &params);
        xftest::alloc::Disarm();
        Outcome outcome{code, BlockBytes(out)};
        outcome.document = outcome.bytes;
        outcome.bytes.append(reinterpret_cast<const char*>(params.bytes), sizeof params.bytes);
        return outcome;
    };
}

TEST(AllocationSweep, ImportAndPartNames) {
    const auto books = Workbooks();
    ASSERT_GE(books.size(), 7u);
    const HDC context = CreateMeasuringDC();
    for (const auto& [name, bytes] : books) {
        Sweep("import " + name, ImportOperation(bytes, nullptr), 3);
        Sweep(
            "part names " + name,
            [&bytes](long failAt) {
                xftest::alloc::Arm(failAt);
                HGLOBAL names =
                    GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()),
                                         static_cast<DWORD>(bytes.size()));
                xftest::alloc::Disarm();
                return Outcome{names ? 0 : 3, BlockBytes(names)};
            },
            3);
    }
    // Measured widths: the platform's text measurement on the way.
    Sweep("import measured " + books.front().first, ImportOperation(books.front().second, context), 3);
    Sweep("import measured " + books.back().first, ImportOperation(books.back().second, context), 3);
    DeleteDC(context);
}

TEST(AllocationSweep, FormulaService) {
    static constexpr char16_t kInputs[] =
        u"1\0"
        u"2.5\0"
        u"x\0"
        u"4\0"
        u"\0"
        u"6\0";
    const std::u16string inputs(kInputs, std::size(kInputs) - 1);
    for (const char16_t* formula :
         {u"SUM(R1C1:R2C2)*2-R[1]C[-1]", u"IF(R1C1>0,\"yes\",\"no\")&TEXT(R2C1,\"0.00\")",
          u"ROUND(AVERAGE(R1C1:R3C2),2)+MAX(1,2,{3,4;5,6})", u"CHOOSE(2,R1C1,R1C2)/0", u"SUM(("}) {
        const std::u16string text(formula);
        const std::string name(text.begin(), text.end());
        Sweep(
            "validate " + name,
            [formula](long failAt) {
                DWORD position = 0;
                xftest::alloc::Arm(failAt);
                const std::uint16_t code = ValidateFormula(formula, &position, 1);
                xftest::alloc::Disarm();
                return Outcome{code, std::to_string(position)};
            },
            19);
        Sweep(
            "input cells " + name,
            [formula](long failAt) {
                HGLOBAL out = nullptr;
                xftest::alloc::Arm(failAt);
                const std::uint16_t code = GetFormulaInputCells(5, formula, 3, 4, &out);
                xftest::alloc::Disarm();
                return Outcome{code, BlockBytes(out)};
            },
            19);
        Sweep(
            "convert " + name,
            [formula](long failAt) {
                BSTR out = nullptr;
                xftest::alloc::Arm(failAt);
                const std::uint16_t code = ConvertFormula(formula, 5, 3, 1, &out);
                xftest::alloc::Disarm();
                return Outcome{code, BstrBytes(out)};
            },
            19);
        Sweep(
            "update " + name,
            [formula](long failAt) {
                BSTR out = nullptr;
                xftest::alloc::Arm(failAt);
                const std::uint16_t code = UpdateCellReferences(formula, 5, 3, 1, 3, 1, &out);
                xftest::alloc::Disarm();
                return Outcome{code, BstrBytes(out)};
            },
            19);
        Sweep(
            "result " + name,
            [formula, &inputs](long failAt) {
                BSTR out = nullptr;
                xftest::alloc::Arm(failAt);
                const std::uint16_t code = GetFormulaResult(5, formula, u"0.00", 2, 3, inputs.c_str(),
                                                            static_cast<std::uint32_t>(inputs.size()), &out);
                xftest::alloc::Disarm();
                return Outcome{code, BstrBytes(out)};
            },
            19);
    }
    Sweep(
        "function list",
        [](long failAt) {
            xftest::alloc::Arm(failAt);
            WCHAR* list = GetSupportedFormulaFunctions();
            xftest::alloc::Disarm();
            return Outcome{list ? 0 : 19, BlockBytes(list)};
        },
        19);
}

TEST(AllocationSweep, NumberFormats) {
    static constexpr char16_t kValues[] =
        u"44105.5\0"
        u"-3.25\0"
        u"x\0";
    const std::u16string values(kValues, std::size(kValues) - 1);
    for (const char16_t* code : {u"#,##0.00", u"dd/mm/yyyy hh:mm:ss", u"[Red]0.0%;(0)", u"\"n\"@",
                                 u"mmmm d, yyyy", u"0.00E+00", u"[h]:mm", u"0.0\"x"}) {
        const std::u16string text(code);
        const std::string name(text.begin(), text.end());
        Sweep(
            "validate format " + name,
            [code](long failAt) {
                DWORD position = 0;
                xftest::alloc::Arm(failAt);
                const std::uint16_t result = ValidateNumberFormat(code, &position);
                xftest::alloc::Disarm();
                return Outcome{result, std::to_string(position)};
            },
            3);
        Sweep(
            "format values " + name,
            [code, &values](long failAt) {
                BSTR out = nullptr;
                xftest::alloc::Arm(failAt);
                const std::uint16_t result = GetFormulaResult(
                    0, nullptr, code, 0, 0, values.c_str(), static_cast<std::uint32_t>(values.size()), &out);
                xftest::alloc::Disarm();
                return Outcome{result, BstrBytes(out)};
            },
            19);
    }
    Sweep(
        "format list",
        [](long failAt) {
            xftest::alloc::Arm(failAt);
            WCHAR* list = GetSupportedNumberFormats();
            xftest::alloc::Disarm();
            return Outcome{list ? 0 : 3, BlockBytes(list)};
        },
        3);
}

// The counts of every sweep the process ran, printed as it ends: the whole
// sweep's when scripts/alloc-sweep runs them all in one process. Each sweep
// checks its own counts where it counts them.
class PrintTotals : public ::testing::Environment {
public:
    void TearDown() override {
        const Counts& t = Totals();
        if (t.points == 0) return;  // no sweep ran
        std::printf(
            "total: %ld failure points, %ld memory code, %ld same as clean, %ld other codes, "
            "%ld different bytes, %ld leaks\n",
            t.points, t.memory, t.same, t.other, t.different, t.leaks);
    }
};
[[maybe_unused]] ::testing::Environment* const kPrintTotals =
    ::testing::AddGlobalTestEnvironment(new PrintTotals);

}  // namespace
