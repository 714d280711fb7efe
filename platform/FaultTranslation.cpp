#include "platform/FaultTranslation.h"

#include <pthread.h>
#include <signal.h>
#include <ucontext.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Vexlor::Platform {
namespace {

thread_local FaultTranslator tTranslator = nullptr;

#if !defined(XF_SANITIZE)

constexpr std::array<int, 4> kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kAltStackSize = 256 * 1024;  // room to start the unwinder after an overflow

// The alternate stack this unit gave the thread (none when the thread had
// its own already).
thread_local void* tAltStack = nullptr;

struct Installation {
    std::mutex mutex;
    unsigned users = 0;  // threads with a translator
    std::array<struct sigaction, 4> previous{};
};

Installation& TheInstallation() {
    static Installation* installation = new Installation;
    return *installation;
}

std::size_t SignalIndex(int sig) {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == sig) return i;
    return 0;
}

// Hands the fault to the handling that was in place before ours.
void Forward(int sig, siginfo_t* info, void* context) {
    const struct sigaction& prev = TheInstallation().previous[SignalIndex(sig)];
    if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
        prev.sa_sigaction(sig, info, context);
        return;
    }
    if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
        prev.sa_handler(sig);
        return;
    }
    // Default (or ignored, which cannot stop a synchronous fault): returning
    // re-runs the instruction, which then takes the default action.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
}

bool NearStackPointer(void* address, void* context) {
#if defined(__x86_64__)
    auto* uc = static_cast<ucontext_t*>(context);
    auto sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    auto addr = reinterpret_cast<std::uintptr_t>(address);
    return addr + 65536 >= sp && addr <= sp + 65536;
#else
    (void)address;
    (void)context;
    return false;
#endif
}

std::uint32_t CodeOf(int sig, siginfo_t* info, void* context) {
    switch (sig) {
        case SIGILL: return kIllegalInstruction;
        case SIGFPE: return info->si_code == FPE_INTDIV ? kIntegerDivideByZero : kFloatInvalidOperation;
        default: return NearStackPointer(info->si_addr, context) ? kStackOverflow : kAccessViolation;
    }
}

void OnFault(int sig, siginfo_t* info, void* context) {
    // Faults raised by another process (kill) are no faults of ours.
    FaultTranslator translator = info->si_code > 0 ? tTranslator : nullptr;
    if (!translator) {
        Forward(sig, info, context);
        return;
    }
    FaultRecord record{CodeOf(sig, info, context), sig, info->si_addr};
    translator(record.code, &record);  // normally throws from here
    Forward(sig, info, context);
}

void InstallHandlers(Installation& inst) {
    struct sigaction action {};
    action.sa_sigaction = &OnFault;
    // SA_NODEFER: the handler is left by an exception, never by sigreturn,
    // so the signal must not stay blocked.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &inst.previous[i]);
}

void RestoreHandlers(Installation& inst) {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &inst.previous[i], nullptr);
}

void GiveAltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    void* memory = std::malloc(kAltStackSize);
    if (!memory) return;
    stack_t ss{};
    ss.ss_sp = memory;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        std::free(memory);
        return;
    }
    tAltStack = memory;
}

void TakeAltStack() {
    if (!tAltStack) return;
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    std::free(tAltStack);
    tAltStack = nullptr;
}

#endif  // !XF_SANITIZE

}  // namespace

FaultTranslator SetFaultTranslator(FaultTranslator translator) {
    FaultTranslator previous = tTranslator;
#if !defined(XF_SANITIZE)
    if (!previous && translator) {
        GiveAltStack();
        Installation& inst = TheInstallation();
        std::lock_guard lock(inst.mutex);
        if (inst.users++ == 0) InstallHandlers(inst);
    }
#endif
    tTranslator = translator;
#if !defined(XF_SANITIZE)
    if (previous && !translator) {
        Installation& inst = TheInstallation();
        {
            std::lock_guard lock(inst.mutex);
            if (--inst.users == 0) RestoreHandlers(inst);
        }
        TakeAltStack();
    }
#endif
    return previous;
}

FaultTranslator CurrentFaultTranslator() { return tTranslator; }

bool ResetStackOverflowGuard() { return true; }

bool FaultTranslationActive() {
#if defined(XF_SANITIZE)
    return false;
#else
    return true;
#endif
}

}  // namespace Vexlor::Platform
