// The reader of the shared-string part: one item of the table per `si`
// element, in document order, so that a cell's index always names the item
// the file means (an empty `si` is an empty item). Each `si` is collected as
// a small DOM fragment; an `si` inside another is a broken part (9). The
// table has budgets of items and text far above real workbooks; past them
// the import is out of memory (3), and so is a table whose uniqueCount
// states more items than the budget, as soon as its root is read.
// Tested by tests/import/SharedStringReaderTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "import/OutputDocument.h"
#include "import/ReaderSupport.h"
#include "import/SharedStringTable.h"
#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

class SharedStringParser : public XmlNodeReceiver {
public:
    // The part's relationships are taken like every reader's; shared strings refer to none.
    SharedStringParser(const std::vector<Packaging::Relationship>& relationships, SharedStringTable& items,
                       const std::vector<std::uint32_t>& themeColors);

    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;
    void OnTextNode(std::shared_ptr<DOM::TextNode> text) override;
    [[nodiscard]] bool KeepsText() const override { return current_ != nullptr; }

private:
    void BuildStringItem();

    std::shared_ptr<DOM::Element> root_;  // the open `si`, none between items
    DOM::Element* current_ = nullptr;
    SharedStringTable& items_;
    const std::vector<std::uint32_t>& themeColors_;
    FragmentBudget fragmentBudget_;
};

}  // namespace Vexlor::Import::Parsers
