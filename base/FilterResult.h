// Result codes of the package and number-format entry points. Inside the
// import the same values travel as a thrown plain int; the drivers catch it
// at the exported function.
#pragma once

#include <cstdint>

namespace Vexlor {

enum FilterResult : std::uint16_t {
    ResultOk = 0,             // success
    ResultInputUnusable = 1,  // no zip package, no worksheet, file position at its end
    ResultOutOfMemory = 3,    // allocation failure
    ResultReadError = 4,      // input could not be read or a part not extracted
    ResultWriteError = 5,     // output could not be written
    ResultFailure = 9,        // failure or bad argument
    ResultNotSupported = 10,  // export
    ResultInvalidNumberFormat = 11,
};

// Raises a result code the way the import side does: as a thrown int.
[[noreturn]] inline void ThrowResult(FilterResult result) { throw static_cast<int>(result); }

}  // namespace Vexlor
