/*
 * Provokes real memory, division and stack faults and checks that the calling thread's translator
 * turns them into C++ exceptions. Tests install ThrowCode, which records the code in gLastCode and
 * throws, then put back the translator they replaced. The last test covers the signal handling
 * underneath: what was installed before must still serve threads without a translator and return
 * once the translator is removed.
 */
#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "platform/FaultTranslation.h"

namespace fault = Vexlor::Platform;

namespace {

std::uint32_t gLastCode = 0;

// The exception leaves from inside the translator and carries only the low 16 bits of the code, so
// tests compare the full code through gLastCode.
void ThrowCode(std::uint32_t code, fault::FaultRecord* record) {
    gLastCode = code;
    EXPECT_EQ(record->code, code);
    throw static_cast<int>(code & 0xFFFF);
}

// Counts destructor runs, which proves that unwinding passed through the frame that faulted.
struct Counted {
    explicit Counted(int& n) : count(n) {}
    ~Counted() { ++count; }
    int& count;
};

// Volatile keeps the compiler from seeing the null, the zero or the endless recursion and folding
// the fault away.
int* volatile gNull = nullptr;
volatile int gZero = 0;
volatile bool gDeeper = true;

void WriteThroughNull(int& destroyed) {
    Counted guard(destroyed);
    *gNull = 1;
}

int DivideByZero(int& destroyed) {
    Counted guard(destroyed);
    return 10 / gZero;
}

// Adding frame[0] after the inner call keeps this from becoming a tail call, so the stack really
// grows by over 512 bytes a level.
int Recurse(volatile char* above) {
    volatile char frame[512];
    frame[0] = above ? above[0] : 1;
    if (gDeeper) return Recurse(frame) + frame[0];
    return frame[0];
}

class FaultTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fault::FaultTranslationActive()) GTEST_SKIP() << "faults go to the sanitizers";
        gLastCode = 0;
    }
};

// The fault unwinds from the faulting instruction: the guard of the
// faulting frame is destroyed on the way out.
TEST_F(FaultTranslation, FaultsBecomeExceptionsWithDestructorsRun) {
    struct Case {
        const char* name;
        int (*fault)(int&);
        std::uint32_t code;
    };
    const Case cases[] = {
        {"null write",
         [](int& d) {
             WriteThroughNull(d);
             return 0;
         },
         fault::kAccessViolation},
        {"integer divide", DivideByZero, fault::kIntegerDivideByZero},
    };
    auto previous = fault::SetFaultTranslator(&ThrowCode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        int caught = -1;
        try {
            c.fault(destroyed);
        } catch (int code) {
            caught = code;
        }
        EXPECT_EQ(gLastCode, c.code);
        EXPECT_EQ(caught, int(c.code & 0xFFFF));
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(fault::SetFaultTranslator(previous), &ThrowCode);
}

TEST_F(FaultTranslation, StackOverflowRunsOnTheAlternateStack) {
    auto previous = fault::SetFaultTranslator(&ThrowCode);
    bool caught = false;
    try {
        Recurse(nullptr);
    } catch (int) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(gLastCode, fault::kStackOverflow);
    // The thread still works, faults included.
    int destroyed = 0;
    EXPECT_THROW(WriteThroughNull(destroyed), int);
    EXPECT_EQ(destroyed, 1);
    fault::SetFaultTranslator(previous);
}

sigjmp_buf gJump;
std::atomic<int> gPreviousCalls{0};

// Returning would run the faulting write again, so this jumps back to the sigsetjmp point instead.
void PreviousHandler(int, siginfo_t*, void*) {
    ++gPreviousCalls;
    siglongjmp(gJump, 1);
}

// The handling that was there before comes back when the last translator
// goes, and a thread without a translator keeps reaching it meanwhile.
TEST_F(FaultTranslation, PreviousHandlingIsKeptAndRestored) {
    struct sigaction mine {
    }, saved{}, now{};
    mine.sa_sigaction = &PreviousHandler;
    mine.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGSEGV, &mine, &saved), 0);
    gPreviousCalls = 0;

    // Handshake between the threads: 1 means the holder has its translator, 2 lets it remove it, 3
    // means it is gone.
    std::atomic<int> stage{0};
    std::thread holder([&] {
        fault::SetFaultTranslator(&ThrowCode);
        stage = 1;
        while (stage != 2) std::this_thread::yield();
        fault::SetFaultTranslator(nullptr);
        stage = 3;
    });
    while (stage != 1) std::this_thread::yield();
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_NE(now.sa_sigaction, &PreviousHandler);        // ours is in place
    EXPECT_EQ(fault::CurrentFaultTranslator(), nullptr);  // per thread
    // The jump lands here with a nonzero value, so the write is not repeated.
    if (sigsetjmp(gJump, 1) == 0) *gNull = 2;             // this thread has no translator
    EXPECT_EQ(gPreviousCalls, 1);
    stage = 2;
    holder.join();
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_EQ(now.sa_sigaction, &PreviousHandler);
    sigaction(SIGSEGV, &saved, nullptr);
}

}  // namespace
