/*
 * Checks how a filter object deals with machine faults: while it lives, its own translator
 * replaces the one the host installed and turns a fault into a thrown 9. The tests install a host
 * translator first, build a scripted filter in an inner scope and compare the current translator
 * inside and after that scope. The last test sends a real null write through RunImport, then
 * checks the result, the cleanup, the caller's parameters and the signal handling.
 */
#include "filter/QvFilter.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "filter/FilterDrivers.h"
#include "platform/ComApartment.h"
#include "platform/TestHooks.h"

namespace fault = Vexlor::Platform;
namespace hooks = Vexlor::Platform::TestHooks;

namespace {

// Throws 77 rather than 9, so a fault that reached the host's translator could not pass for one
// the filter translated.
void HostTranslator(std::uint32_t, fault::FaultRecord*) { throw 77; }

TEST(QvFilter, ObjectStartsZeroedAndSwapsTheTranslatorForItsLifetime) {
    auto before = fault::SetFaultTranslator(&HostTranslator);
    {
        xftest::ScriptedFilter filter;
        EXPECT_EQ(fault::CurrentFaultTranslator(), &Vexlor::TranslateStructuredException);
        const FilterParams zero{};
        const FilterInfo zeroInfo{};
        EXPECT_EQ(std::memcmp(&filter.Params(), &zero, sizeof zero), 0);
        EXPECT_EQ(std::memcmp(&filter.Info(), &zeroInfo, sizeof zeroInfo), 0);
    }
    EXPECT_EQ(fault::CurrentFaultTranslator(), &HostTranslator);
    fault::SetFaultTranslator(before);
}

TEST(QvFilter, TranslatorThrowsNineForEveryFault) {
    for (std::uint32_t code : {fault::kAccessViolation, fault::kStackOverflow, fault::kIllegalInstruction}) {
        SCOPED_TRACE(code);
        fault::FaultRecord record{code, SIGSEGV, nullptr};
        try {
            Vexlor::TranslateStructuredException(code, &record);
            ADD_FAILURE() << "returned";
        } catch (int thrown) {
            EXPECT_EQ(thrown, 9);
        }
    }
}

struct Guard {
    explicit Guard(bool& flag) : destroyed(flag) {}
    ~Guard() { destroyed = true; }
    bool& destroyed;
};

// The pointer itself is volatile, so the compiler must read it at run time and cannot drop the
// store through it as a known null write.
int* volatile gNull = nullptr;

// A deliberate fault inside a filter object: the import ends with 9, the
// frames between unwind (the guard, the input handle, the apartment), and
// the thread's handling is what it was before.
TEST(QvFilter, MachineFaultInsideAnImportEndsWithNine) {
    if (!fault::FaultTranslationActive()) GTEST_SKIP() << "faults go to the sanitizers";
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    auto translatorBefore = fault::SetFaultTranslator(&HostTranslator);

    bool guardDestroyed = false;
    HGLOBAL input = xftest::MakeHandle("bytes");
    FilterParams params = xftest::PatternParams();
    const FilterParams paramsBefore = params;
    std::uint16_t result;
    {
        // The filter must be destroyed before the checks below, because its end of life is what
        // puts HostTranslator back.
        xftest::ScriptedFilter filter;
        filter.onImport = [&](xftest::ScriptedFilter& f) -> std::uint16_t {
            f.Params().bytes[XF_PARAM_PAGE_WIDTH] = 1;
            Guard guard(guardDestroyed);
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
            // Declared after CoInitializeEx so that unwinding balances that call; if the frame
            // were skipped, the apartment depth would stay at 1.
            struct Leave {
                ~Leave() { CoUninitialize(); }
            } leave;
            *gNull = 42;
            return 0;
        };
        HGLOBAL out = nullptr;
        result = Vexlor::RunImport(filter, input, nullptr, nullptr, &out, &params);
    }
    EXPECT_EQ(result, 9);
    EXPECT_TRUE(guardDestroyed);
    EXPECT_EQ(fault::ApartmentDepth(), 0u);
    // RunImport takes over the input handle even when it fails, so the test does not free it.
    EXPECT_FALSE(hooks::IsGlobalHandleLive(input));
    EXPECT_EQ(std::memcmp(&params, &paramsBefore, sizeof params), 0);  // untouched after a failure
    EXPECT_EQ(fault::CurrentFaultTranslator(), &HostTranslator);
    fault::SetFaultTranslator(translatorBefore);
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    constexpr int kRestorer = 0x04000000;  // the C library adds its own return trampoline
    EXPECT_EQ(after.sa_flags & ~kRestorer, before.sa_flags & ~kRestorer);
}

}  // namespace
