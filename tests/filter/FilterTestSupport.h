// Helpers of the filter tests: a filter whose operations the test scripts,
// parameter blocks, memory handles and temporary files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include <xlsxfilter.h>

#include "filter/ExcelFilter.h"
#include "platform/FileHandle.h"

namespace xftest {

// The spreadsheet filter with its import and export replaced by the test's
// own behaviour; it records what the operations received.
class ScriptedFilter : public Vexlor::ExcelFilter {
public:
    std::function<std::uint16_t(ScriptedFilter&)> onImport = [](ScriptedFilter&) { return 0; };
    std::function<std::uint16_t(ScriptedFilter&, HGLOBAL*, DWORD*)> onExport =
        [](ScriptedFilter&, HGLOBAL*, DWORD*) { return std::uint16_t(10); };
    std::string received;  // the bytes of the last operation
    int calls = 0;

    std::uint16_t Import(const BYTE* data, std::uint32_t size, HGLOBAL*) override {
        ++calls;
        received.assign(reinterpret_cast<const char*>(data), size);
        return onImport(*this);
    }
    std::uint16_t Export(const BYTE* data, std::uint32_t size, HGLOBAL* out, DWORD* outSize) override {
        ++calls;
        received.assign(reinterpret_cast<const char*>(data), size);
        return onExport(*this, out, outSize);
    }
};

inline void PutParamU32(FilterParams& params, std::size_t offset, std::uint32_t value) {
    std::memcpy(params.bytes + offset, &value, sizeof value);
}
inline std::uint32_t ParamU32(const FilterParams& params, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, params.bytes + offset, sizeof value);
    return value;
}

// A parameter block with a recognisable pattern in every byte.
inline FilterParams PatternParams() {
    FilterParams params;
    for (std::size_t i = 0; i < sizeof params.bytes; ++i) params.bytes[i] = static_cast<BYTE>(i * 7 + 3);
    PutParamU32(params, XF_PARAM_INPUT_LENGTH, 0);
    std::memset(params.bytes + XF_PARAM_DEVICE_CONTEXT, 0, 8);
    std::memset(params.bytes + XF_PARAM_SHEET_NAME, 0, 8);
    return params;
}

// A movable global memory block holding the bytes.
inline HGLOBAL MakeHandle(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (h && !bytes.empty()) {
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

// A temporary file holding the bytes, opened with the given flags.
class TempFile {
public:
    explicit TempFile(const std::string& bytes, int flags = O_RDWR) {
        char name[] = "/tmp/xf-filter-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) path_.clear();
            close(fd);
        }
        fd_ = open(path_.c_str(), flags);
    }
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] HANDLE handle() const { return Vexlor::Platform::HandleFromDescriptor(fd_); }
    [[nodiscard]] off_t position() const { return lseek(fd_, 0, SEEK_CUR); }
    void seek(off_t pos) const { lseek(fd_, pos, SEEK_SET); }
    [[nodiscard]] std::string contents() const {
        std::string out;
        int fd = open(path_.c_str(), O_RDONLY);
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        close(fd);
        return out;
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace xftest
