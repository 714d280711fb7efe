/*
 * Tracks a nesting depth and a model per thread; the model is fixed on entry at depth 0 and can
 * change only after the depth is back to 0.
 */
#include "platform/ComApartment.h"

namespace {

struct Apartment {
    unsigned depth = 0;
    DWORD model = 0;
};

thread_local Apartment tApartment;

}  // namespace

namespace Vexlor::Platform {
unsigned ApartmentDepth() { return tApartment.depth; }
}  // namespace Vexlor::Platform

XF_API HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    DWORD model = (coInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    if (tApartment.depth == 0) {
        tApartment.depth = 1;
        tApartment.model = model;
        return S_OK;
    }
    // A refused call leaves the depth unchanged, so it needs no matching CoUninitialize.
    if (tApartment.model != model) return RPC_E_CHANGED_MODE;
    ++tApartment.depth;
    return S_FALSE;
}

XF_API void CoUninitialize(void) {
    if (tApartment.depth > 0) --tApartment.depth;
}
