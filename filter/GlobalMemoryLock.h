// Scope guard over one global memory handle: unlocks it if it was locked
// and, when owned, frees it, on every exit of the scope.
// Tested by tests/filter/FilterDriversTest.cpp.
#pragma once

#include <cstdint>

#include "xlsxfilter.h"

#include "filter/NonCopyable.h"

namespace Vexlor {

class GlobalMemoryLock : public NonCopyable {
public:
    static constexpr std::uint32_t kNotOwned = 1;  // flags bit 0

    GlobalMemoryLock(HGLOBAL handle, bool owned) : handle_(handle), flags_(owned ? 0 : kNotOwned) {}
    ~GlobalMemoryLock() { Release(); }

    // Locks the handle; NULL when it cannot be locked.
    [[nodiscard]] void* Lock();
    // Unlocks (when locked) and frees (when owned); all fields become zero.
    void Release();

private:
    HGLOBAL handle_;
    void* locked_ = nullptr;
    std::uint32_t flags_;
};

}  // namespace Vexlor
