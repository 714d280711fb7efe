/*
 * Checks that COM initialization is counted per thread, and that ComError hands back its HRESULT.
 * The apartment checks run in new threads, so nothing the test runner's thread did earlier can
 * affect them.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/ComApartment.h"

using Vexlor::Platform::ApartmentDepth;

namespace {

TEST(ComApartment, PerThreadModelAndDepth) {
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        // S_OK and S_FALSE each added a level, the refused model change none, so two
        // CoUninitialize calls balance it.
        EXPECT_EQ(ApartmentDepth(), 2u);
        std::thread([] {  // another thread has its own apartment
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            CoUninitialize();
        })
            .join();
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(ApartmentDepth(), 0u);
        CoUninitialize();  // unbalanced: harmless
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(ComApartment, ComErrorCarriesItsResult) {
    try {
        throw Vexlor::Platform::ComError(E_OUTOFMEMORY);
    } catch (const Vexlor::Platform::ComError& e) {
        EXPECT_EQ(e.Error(), static_cast<HRESULT>(0x8007000E));
    }
}

}  // namespace
