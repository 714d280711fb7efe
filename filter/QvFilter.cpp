/*
 * Installs the fault translator for the life of a filter object and then restores the previous
 * one, so nested filters must be destroyed in reverse order of construction.
 */
#include "filter/QvFilter.h"

#include "base/FilterResult.h"

namespace Vexlor {

QvFilter::QvFilter() : previousTranslator_(Platform::SetFaultTranslator(&TranslateStructuredException)) {
    std::memset(&params_, 0, sizeof params_);
    std::memset(&info_, 0, sizeof info_);
}

QvFilter::~QvFilter() { Platform::SetFaultTranslator(previousTranslator_); }

void TranslateStructuredException(std::uint32_t code, Platform::FaultRecord*) {
    if (code == Platform::kStackOverflow) Platform::ResetStackOverflowGuard();
    ThrowResult(ResultFailure);
}

}  // namespace Vexlor
