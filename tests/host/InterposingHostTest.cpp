// A host with a platform shim of its own: this program defines every
// platform function the header declares, under the same names, as a shim
// that only counts its calls and fails. The library must keep calling its
// own definitions, so every import, name listing and formula call made
// here answers as usual and the shim is never reached. The host reaches
// the library's own platform functions with dlsym(RTLD_NEXT, ...), as a
// host that wraps them would.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <xlsxfilter.h>

#include "support/TestPaths.h"
#include "tools/HostDocumentDecoder.h"

namespace {

// Each shim below adds one here through the comma operator and then hands back its failure value,
// so a call that lands on a shim shows up twice: in this count and as a failed operation. The
// tests set it to 0 before they enter the library and expect 0 afterwards.
int shimCalls = 0;

}  // namespace

// The host's own platform layer.
XF_API HGLOBAL GlobalAlloc(UINT, SIZE_T) { return ++shimCalls, nullptr; }
XF_API HGLOBAL GlobalReAlloc(HGLOBAL, SIZE_T, UINT) { return ++shimCalls, nullptr; }
XF_API LPVOID GlobalLock(HGLOBAL) { return ++shimCalls, nullptr; }
XF_API BOOL GlobalUnlock(HGLOBAL) { return ++shimCalls, FALSE; }
XF_API SIZE_T GlobalSize(HGLOBAL) { return ++shimCalls, 0; }
// Returning the handle is how this function reports failure, since null means the memory was
// freed. That is why the tests expect nullptr from the library's own version.
XF_API HGLOBAL GlobalFree(HGLOBAL mem) { return ++shimCalls, mem; }
XF_API DWORD GetFileSize(HANDLE, DWORD*) { return ++shimCalls, INVALID_FILE_SIZE; }
XF_API DWORD SetFilePointer(HANDLE, LONG, LONG*, DWORD) { return ++shimCalls, INVALID_SET_FILE_POINTER; }
XF_API BOOL ReadFile(HANDLE, LPVOID, DWORD, DWORD*, LPVOID) { return ++shimCalls, FALSE; }
XF_API BOOL WriteFile(HANDLE, const void*, DWORD, DWORD*, LPVOID) { return ++shimCalls, FALSE; }
XF_API BOOL SetEndOfFile(HANDLE) { return ++shimCalls, FALSE; }
XF_API HRESULT CoInitializeEx(LPVOID, DWORD) { return ++shimCalls, E_FAIL; }
XF_API void CoUninitialize(void) { ++shimCalls; }
XF_API BSTR SysAllocString(const WCHAR*) { return ++shimCalls, nullptr; }
XF_API BSTR SysAllocStringLen(const WCHAR*, UINT) { return ++shimCalls, nullptr; }
XF_API void SysFreeString(BSTR) { ++shimCalls; }
XF_API UINT SysStringLen(BSTR) { return ++shimCalls, 0; }
XF_API HFONT CreateFontW(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                         const WCHAR*) {
    return ++shimCalls, nullptr;
}
XF_API HGDIOBJ SelectObject(HDC, HGDIOBJ) { return ++shimCalls, nullptr; }
XF_API BOOL GetTextExtentPoint32W(HDC, const WCHAR*, int, SIZE*) { return ++shimCalls, FALSE; }
XF_API BOOL DeleteObject(HGDIOBJ) { return ++shimCalls, FALSE; }
XF_API HDC CreateMeasuringDC(void) { return ++shimCalls, nullptr; }
XF_API BOOL DeleteDC(HDC) { return ++shimCalls, FALSE; }

namespace {

// The library's own definition of a platform function.
template <typename Function>
Function Library(Function, const char* name) {
    // RTLD_NEXT starts the search after the object that makes this call, which skips this
    // program's own definitions. A plain &name, or RTLD_DEFAULT, would find the shim instead.
    void* symbol = dlsym(RTLD_NEXT, name);
    // The ASSERT macros need a function returning void, so a missing symbol is recorded as a
    // non-fatal failure here and the caller still receives a null pointer.
    if (symbol == nullptr) ADD_FAILURE() << name << " not found in the library";
    Function function;
    // dlsym returns an object pointer, and converting that to a function pointer by cast is only
    // conditionally supported in C++, so the bytes are copied.
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}
// The address passed is the shim's, but it serves only to deduce the function type and is never
// called. The stringized name is what gets looked up, which works because the functions are
// exported under these plain names.
#define XF_LIBRARY(name) Library(&name, #name)

std::string Workbook() { return xftest::ReadFileBytes(xftest::SourceDir() + "/examples/sales.xlsx"); }

TEST(InterposingHost, ImportsThroughEveryInputWithTheLibrarysOwnPlatform) {
    const auto libraryAlloc = XF_LIBRARY(GlobalAlloc);
    const auto libraryLock = XF_LIBRARY(GlobalLock);
    const auto libraryUnlock = XF_LIBRARY(GlobalUnlock);
    const auto librarySize = XF_LIBRARY(GlobalSize);
    const auto libraryFree = XF_LIBRARY(GlobalFree);
    const auto libraryMeasuringDC = XF_LIBRARY(CreateMeasuringDC);
    const auto libraryDeleteDC = XF_LIBRARY(DeleteDC);
    const std::string bytes = Workbook();
    const std::string path = ::testing::TempDir() + "xf-interposing-host.xlsx";
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    // Each kind fills a different one of the first three arguments of QV_Import and leaves the
    // other two null.
    enum Input { Memory, File, Buffer };
    const struct Case {
        const char* name;
        Input input;
        bool measure;
    } cases[] = {
        {"memory handle", Memory, false},
        {"memory handle, measured", Memory, true},
        {"file handle, measured", File, true},
        {"buffer, measured", Buffer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shimCalls = 0;
        FilterParams params{};
        // An unmeasured case still writes its null handle into the parameters. memcpy is used
        // because the field is an offset into a byte array.
        HDC dc = c.measure ? libraryMeasuringDC() : nullptr;
        std::memcpy(params.bytes + XF_PARAM_DEVICE_CONTEXT, &dc, sizeof dc);
        HGLOBAL document = nullptr;
        std::uint16_t result = 0;
        if (c.input == Memory) {
            HGLOBAL input = libraryAlloc(GMEM_MOVEABLE, bytes.size());
            ASSERT_NE(input, nullptr);
            std::memcpy(libraryLock(input), bytes.data(), bytes.size());
            libraryUnlock(input);
            result = QV_Import(input, nullptr, nullptr, &document, &params);
        } else if (c.input == File) {
            const int fd = open(path.c_str(), O_RDONLY);
            // Descriptor 0 is refused too, unlike in the open above: cast to a HANDLE it would be
            // null, the same as passing no file.
            ASSERT_GT(fd, 0);
            result = QV_Import(nullptr, reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)), nullptr,
                               &document, &params);
            close(fd);
        } else {
            // A bare pointer carries no size, so for this input the length travels in the
            // parameter block as a 32-bit value.
            const auto length = static_cast<std::uint32_t>(bytes.size());
            std::memcpy(params.bytes + XF_PARAM_INPUT_LENGTH, &length, sizeof length);
            result =
                QV_Import(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()), &document, &params);
        }
        // The device context goes before the first ASSERT on the outcome, because a failed ASSERT
        // returns from the test at once and would skip this line.
        if (dc) libraryDeleteDC(dc);
        // Checked ahead of the result, so that when an import fails because it reached a shim, the
        // count is reported as well.
        EXPECT_EQ(shimCalls, 0);
        ASSERT_EQ(result, XF_RESULT_OK);
        ASSERT_NE(document, nullptr);
        const std::size_t size = librarySize(document);
        const auto* data = static_cast<const std::uint8_t*>(libraryLock(document));
        ASSERT_NE(data, nullptr);
        const xfdecode::Result decoded = xfdecode::Decode(data, size);
        EXPECT_TRUE(decoded.ok) << decoded.error;
        if (decoded.ok) {
            ASSERT_FALSE(decoded.document.blocks.empty());
            EXPECT_EQ(decoded.document.blocks[0].rows, 10);
            EXPECT_EQ(decoded.document.blocks[0].columns, 7);
        }
        libraryUnlock(document);
        EXPECT_EQ(libraryFree(document), nullptr);
    }
    std::remove(path.c_str());
}

TEST(InterposingHost, ListsSheetsAndServesFormulasWithTheLibrarysOwnPlatform) {
    const auto libraryLock = XF_LIBRARY(GlobalLock);
    const auto librarySize = XF_LIBRARY(GlobalSize);
    const auto libraryFree = XF_LIBRARY(GlobalFree);
    const auto libraryStringLen = XF_LIBRARY(SysStringLen);
    const auto libraryFreeString = XF_LIBRARY(SysFreeString);
    shimCalls = 0;
    const std::string bytes = Workbook();
    HGLOBAL names = GetDocumentPartNames(nullptr, nullptr, reinterpret_cast<const BYTE*>(bytes.data()),
                                         static_cast<DWORD>(bytes.size()));
    ASSERT_NE(names, nullptr);
    // GlobalSize counts bytes, hence the division by two. The expected length must be given, as
    // the literal holds nulls: 6 + 8 + 6 units for the three terminated names and one for the
    // closing null make 21.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(libraryLock(names)), librarySize(names) / 2),
              std::u16string(u"Sales\0Summary\0Notes\0\0", 21));
    EXPECT_EQ(libraryFree(names), nullptr);

    BSTR text = nullptr;
    // The relative A1 turns into an offset, one row up and one column left, while the absolute
    // $B$2 keeps its position as R2C2.
    EXPECT_EQ(ConvertFormula(u"A1+$B$2", 6, 4, 2, &text), XF_EVAL_SUCCESS);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, libraryStringLen(text)), u"R[-1]C[-1]+R2C2");
    libraryFreeString(text);
    WCHAR* functions = GetSupportedFormulaFunctions();
    ASSERT_NE(functions, nullptr);
    // This list is global memory and goes back through GlobalFree, unlike the formula text above,
    // which is a BSTR.
    EXPECT_EQ(libraryFree(functions), nullptr);
    EXPECT_EQ(shimCalls, 0);
}

}  // namespace
