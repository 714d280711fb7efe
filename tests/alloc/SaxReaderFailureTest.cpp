// expat running out of memory is OutOfMemory at every one of its
// allocations, also where expat itself names another error (a prefix it
// could not bind, among others).
#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"
#include "package/SaxReader.h"

namespace {

// Its callbacks only bump an integer and allocate nothing, so an injected failure cannot come from
// the handler.
class Counter : public SaxContentHandler {
public:
    int events = 0;
    void startElement(std::string_view, std::string_view, std::string_view, const SaxAttributes&) override {
        ++events;
    }
    void endElement(std::string_view, std::string_view, std::string_view) override { ++events; }
    void characters(std::string_view) override { ++events; }
};

TEST(SaxReaderFailure, EveryAllocationFailureIsOutOfMemory) {
    std::string xml = "<?xml version=\"1.0\"?><r:root xmlns:r=\"urn:r\" xmlns:s=\"urn:s\" s:a=\"1\">";
    // Each item binds the prefix t to a different URI, so new bindings are made throughout the
    // document and not only at the root.
    for (int i = 0; i < 50; ++i)
        xml += "<s:item s:n=\"" + std::to_string(i) + "\" xmlns:t=\"urn:t" + std::to_string(i) +
               "\" t:v=\"x\">text</s:item>";
    xml += "</r:root>";
    const auto* data = reinterpret_cast<const std::uint8_t*>(xml.data());
    bool completed = false;
    int failures = 0;
    // Moves the failure point one allocation further per run, until a run ends before reaching it.
    // The upper bound only stops a parse that never gets that far.
    for (long failAt = 0; failAt < 100000 && !completed; ++failAt) {
        SCOPED_TRACE(failAt);
        Counter handler;
        xftest::alloc::Arm(failAt);
        const SaxResult result = SaxReader().Parse(data, xml.size(), handler);
        xftest::alloc::Disarm();
        completed = !xftest::alloc::Failed();
        if (completed) {
            EXPECT_EQ(result, SaxResult::Ok);
        } else {
            ++failures;
            EXPECT_EQ(result, SaxResult::OutOfMemory);
        }
    }
    EXPECT_TRUE(completed);
    // If the parse bypassed the counted operator new, the first run would complete at once and
    // prove nothing; this minimum rules that out.
    EXPECT_GT(failures, 10);
}

}  // namespace
