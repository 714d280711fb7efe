/*
 * Each of the three Run functions picks one source or target, and a helper obtains the bytes,
 * calls the filter's virtual operation and passes its answer up. The helpers and the filter report
 * trouble by throwing, and the catch clauses in the Run functions settle it, so a helper is to be
 * called only from inside such a try block. Scope guards and smart pointers release memory while
 * the exception passes.
 */
#include "filter/FilterDrivers.h"

#include <new>

#include "base/FilterResult.h"
#include "filter/GlobalMemoryLock.h"
#include "platform/ComApartment.h"
#include "platform/Pages.h"

namespace Vexlor {

std::uint16_t RunImport(QvFilter& filter, HGLOBAL input, HANDLE file, const BYTE* buffer, HGLOBAL* out,
                        FilterParams* params) {
    if (!out) return ResultFailure;
    // Pages one part's reading leaves go to the next part or to the output,
    // never past this call.
    const Platform::SparePagesScope spare;
    try {
        // Copied in before a source is chosen, because the input length that limits a memory block
        // or sizes a plain buffer is read from the filter's own copy.
        if (params) std::memcpy(&filter.Params(), params, sizeof(FilterParams));
        std::uint16_t result;
        // A memory handle wins over a file and a file over a buffer; the sources passed over are
        // left untouched.
        if (input) {
            result = ImportFromGlobal(filter, input, out);
        } else if (FilePresent(file)) {
            result = ImportFromFile(filter, file, out);
        } else if (!buffer) {
            return ResultFailure;
        } else {
            result = filter.Import(buffer, filter.ParamU32(XF_PARAM_INPUT_LENGTH), out);
        }
        // A returned failure code also reaches this copy; a throw or the missing-input return
        // skips it and leaves the host's block as it was.
        if (params) std::memcpy(params, &filter.Params(), sizeof(FilterParams));
        return result;
    } catch (int code) {
        return static_cast<std::uint16_t>(code);
    } catch (const std::bad_alloc&) {
        return ResultOutOfMemory;
    } catch (const Platform::ComError& error) {
        return error.Error() == E_OUTOFMEMORY ? ResultOutOfMemory : ResultFailure;
    } catch (...) {
        return ResultFailure;  // thrown texts and everything else
    }
}

std::uint16_t RunExport(QvFilter& filter, HGLOBAL document, HANDLE file, HGLOBAL* out, FilterParams* params,
                        DWORD* outSize) {
    if (!out || !outSize) return ResultFailure;
    try {
        if (params) std::memcpy(&filter.Params(), params, sizeof(FilterParams));
        if (!document) return ResultFailure;
        // With a file the host's *out is not written, since ExportToFile receives the block in a
        // local handle; out must be non-NULL even so.
        std::uint16_t result = FilePresent(file) ? ExportToFile(filter, document, file, outSize)
                                                 : ExportToGlobal(filter, document, out, outSize);
        if (params) std::memcpy(params, &filter.Params(), sizeof(FilterParams));
        return result;
    } catch (int code) {
        return static_cast<std::uint16_t>(code);
    } catch (const std::bad_alloc&) {
        return ResultOutOfMemory;
    } catch (...) {
        return ResultFailure;  // COM errors included
    }
}

HGLOBAL RunPartNames(QvFilter& filter, HGLOBAL input, HANDLE file, const BYTE* buffer, DWORD size) {
    const Platform::SparePagesScope spare;
    try {
        if (input) return PartNamesFromGlobal(filter, input);
        if (FilePresent(file)) return PartNamesFromFile(filter, file);
        if (!buffer) return nullptr;
        return filter.GetPartNames(buffer, size, 1);
    } catch (...) {
        return nullptr;
    }
}

std::uint16_t ImportFromGlobal(QvFilter& filter, HGLOBAL input, HGLOBAL* out) {
    auto size = static_cast<std::uint32_t>(GlobalSize(input));
    if (size == 0) ThrowResult(ResultReadError);  // the handle stays the caller's
    std::uint32_t limit = filter.ParamU32(XF_PARAM_INPUT_LENGTH);
    // With a block of 1024 bytes a limit of 1000 gives 1000, while 0 or 2000 leaves 1024.
    if (limit != 0 && limit < size) size = limit;
    GlobalMemoryLock lock(input, true);
    const void* data = lock.Lock();
    if (!data) throw std::bad_alloc();
    return filter.Import(static_cast<const BYTE*>(data), size, out);
}

std::uint16_t ImportFromFile(QvFilter& filter, HANDLE file, HGLOBAL* out) {
    FileBytes bytes;
    ReadFileToEnd(file, bytes, false);
    return filter.Import(bytes.data.get(), bytes.size, out);
}

std::uint16_t ExportToGlobal(QvFilter& filter, HGLOBAL document, HGLOBAL* out, DWORD* outSize) {
    auto size = static_cast<std::uint32_t>(GlobalSize(document));
    if (size == 0) ThrowResult(ResultReadError);
    GlobalMemoryLock lock(document, false);
    const void* data = lock.Lock();
    if (!data) throw std::bad_alloc();
    return filter.Export(static_cast<const BYTE*>(data), size, out, outSize);
}

std::uint16_t ExportToFile(QvFilter& filter, HGLOBAL document, HANDLE file, DWORD* outSize) {
    HGLOBAL local = nullptr;
    std::uint16_t result = ExportToGlobal(filter, document, &local, outSize);
    // No block means nothing to write: the file stays as it is and the filter's code is the
    // answer, as when the spreadsheet filter refuses an export.
    if (!local) return result;
    // The block the filter made is only a carrier here, so the guard owns it and frees it after
    // the write or on a throw.
    GlobalMemoryLock lock(local, true);
    if (*outSize != 0) {
        if (*outSize > GlobalSize(local)) ThrowResult(ResultWriteError);  // never past the block
        // Cuts at the current position, where the write then starts, so bytes before it stay.
        SetEndOfFile(file);  // a file that cannot be cut still takes the write
        const void* data = lock.Lock();
        if (!data) throw std::bad_alloc();
        DWORD written = 0;
        if (!WriteFile(file, data, *outSize, &written, nullptr) || written != *outSize)
            ThrowResult(ResultWriteError);
    }
    return result;
}

HGLOBAL PartNamesFromGlobal(QvFilter& filter, HGLOBAL input) {
    auto size = static_cast<std::uint32_t>(GlobalSize(input));
    if (size == 0) return nullptr;  // the handle stays the caller's
    GlobalMemoryLock lock(input, true);
    const void* data = lock.Lock();
    if (!data) throw std::bad_alloc();
    return filter.GetPartNames(static_cast<const BYTE*>(data), size, 1);
}

HGLOBAL PartNamesFromFile(QvFilter& filter, HANDLE file) {
    FileBytes bytes;
    ReadFileToEnd(file, bytes, true);
    return filter.GetPartNames(bytes.data.get(), bytes.size, 1);
}

void ReadFileToEnd(HANDLE file, FileBytes& bytes, bool restorePosition) {
    if (file == INVALID_HANDLE_VALUE) ThrowResult(ResultInputUnusable);
    DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE) ThrowResult(ResultInputUnusable);
    DWORD position = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER || position >= size) ThrowResult(ResultInputUnusable);
    // The check above keeps this from wrapping or being zero: size 100 at position 40 reads 60
    // bytes.
    std::uint32_t count = size - position;
    bytes.data = std::make_unique_for_overwrite<BYTE[]>(count);
    bytes.size = count;
    DWORD read = 0;
    if (!ReadFile(file, bytes.data.get(), count, &read, nullptr) || read != count)
        ThrowResult(ResultReadError);
    // Listing names puts the pointer back so that the same handle can then serve an import from
    // the same place; an import leaves it at the end.
    if (restorePosition) {
        LONG high = 0;  // with a high part the low part counts unsigned, past 2 GiB too
        if (SetFilePointer(file, static_cast<LONG>(position), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
            ThrowResult(ResultFailure);
    }
}

}  // namespace Vexlor
