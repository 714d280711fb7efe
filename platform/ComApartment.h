// The COM apartment of a thread (CoInitializeEx / CoUninitialize) and the
// COM error object that carries an HRESULT. Only the apartment bookkeeping
// exists: S_OK the first time, S_FALSE when the thread is already in the
// same model, RPC_E_CHANGED_MODE for the other model.
// Tested by tests/platform/ComApartmentTest.cpp.
#pragma once

#include "xlsxfilter.h"

namespace Vexlor::Platform {

// Stands in for the COM error object: thrown by code that gets a failing
// HRESULT; the drivers map E_OUTOFMEMORY to "out of memory".
class ComError {
public:
    explicit ComError(HRESULT hr) noexcept : hr_(hr) {}
    [[nodiscard]] HRESULT Error() const noexcept { return hr_; }

private:
    HRESULT hr_;
};

// How many times the calling thread has entered its apartment (0 = none).
[[nodiscard]] unsigned ApartmentDepth();

}  // namespace Vexlor::Platform
