/*
 * Repeated Lock calls return the first pointer without locking again, and a second Release does
 * nothing because the first clears the handle.
 */
#include "filter/GlobalMemoryLock.h"

namespace Vexlor {

void* GlobalMemoryLock::Lock() {
    if (!handle_) return nullptr;
    if (!locked_) locked_ = GlobalLock(handle_);
    return locked_;
}

void GlobalMemoryLock::Release() {
    if (handle_) {
        if (locked_) GlobalUnlock(handle_);
        if (!(flags_ & kNotOwned)) GlobalFree(handle_);
    }
    handle_ = nullptr;
    locked_ = nullptr;
    flags_ = 0;
}

}  // namespace Vexlor
