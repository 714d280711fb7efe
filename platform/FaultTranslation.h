// Translation of machine faults into C++ exceptions, per thread, as the
// platform's structured-exception translator does: while a thread has a
// translator, a SIGSEGV, SIGBUS, SIGFPE or SIGILL raised by its own code
// (a stack overflow included: the handler runs on an alternate signal
// stack) calls the translator inside the faulting context, and whatever the
// translator throws unwinds from the faulting instruction, destructors
// included. The code that may fault is built with -fnon-call-exceptions for
// that. The signal handlers are installed while any thread has a
// translator and the previous handling is restored when the last one goes;
// a fault on a thread without a translator goes to the previous handler.
//
// The translation covers code built with that flag. A fault inside a C
// library routine the compiler knows cannot throw (memcpy, strlen) unwinds
// only when no frame between it and the next call that may throw holds a
// cleanup; otherwise the runtime ends the process, as for any exception
// that leaves a non-throwing function.
//
// Sanitizer builds (XF_SANITIZE) keep the translator bookkeeping but install
// no handlers, so the sanitizers see every fault.
// Tested by tests/platform/FaultTranslationTest.cpp.
#pragma once

#include <cstdint>

namespace Vexlor::Platform {

// Exception codes handed to a translator.
inline constexpr std::uint32_t kAccessViolation = 0xC0000005u;        // SIGSEGV, SIGBUS
inline constexpr std::uint32_t kIllegalInstruction = 0xC000001Du;     // SIGILL
inline constexpr std::uint32_t kIntegerDivideByZero = 0xC0000094u;    // SIGFPE, integer
inline constexpr std::uint32_t kFloatInvalidOperation = 0xC0000090u;  // SIGFPE, other
inline constexpr std::uint32_t kStackOverflow = 0xC00000FDu;          // fault at the stack's end

// What the translator learns about the fault.
struct FaultRecord {
    std::uint32_t code;
    int signal;
    void* address;  // the faulting address the kernel reported
};

// A translator throws; if it returns, the fault goes to the previous
// handler as if no translator were set.
using FaultTranslator = void (*)(std::uint32_t code, FaultRecord* record);

// Installs the calling thread's translator (nullptr: none) and returns the
// one it replaces.
FaultTranslator SetFaultTranslator(FaultTranslator translator);
// The calling thread's translator.
[[nodiscard]] FaultTranslator CurrentFaultTranslator();

// After a stack overflow: makes the stack's guard usable again. The kernel
// keeps the guard gap of a Linux stack, so there is nothing to redo; true.
bool ResetStackOverflowGuard();

// Whether faults are translated in this build (false under the sanitizers).
[[nodiscard]] bool FaultTranslationActive();

}  // namespace Vexlor::Platform
