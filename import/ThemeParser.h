// The reader of the theme part's colour scheme (DrawingML): one colour per
// scheme colour element, in document order, into the workbook's theme colour
// list, which the colour reader resolves theme indexes against. Only the
// `themeElements` subtree is collected. Tested by tests/import/ThemeReaderTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "import/ReaderSupport.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

enum class ThemeParserState : std::uint32_t {
    Start = 0,          // before `theme`
    InTheme = 1,        // inside `theme`
    ThemeElements = 2,  // collecting the `themeElements` fragment
    Done = 3,           // after `theme`
};

class ThemeParser : public DomFragmentParser<ThemeParserState> {
public:
    explicit ThemeParser(std::vector<std::uint32_t>& themeColors);

    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;

    // The colour of one scheme colour element (dk1, lt1, ..., folHlink):
    // its last srgbClr or sysClr child, 0x80000000 when neither gives one.
    [[nodiscard]] static std::uint32_t ReadSchemeColor(const DOM::Element& element);
    // A system colour by name, else its lastClr fallback; none when neither.
    [[nodiscard]] static bool ReadSystemColor(const DOM::Element& sysClr, std::uint32_t& color);

protected:
    bool IsFragmentRoot(std::int32_t elementId, std::int32_t namespaceId) override;
    void OnFragmentComplete(std::int32_t elementId) override;

private:
    void ReadColorScheme();

    std::vector<std::uint32_t>& themeColors_;
    FragmentBudget fragmentBudget_;
};

}  // namespace Vexlor::Import::Parsers
