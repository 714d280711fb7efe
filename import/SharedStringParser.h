// The reader of the shared-string part: one item of the table per `si`
// element, in document order, so that a cell's index always names the item
// the file means (an empty `si` is an empty item). Items are read from the
// parser's events, with no DOM fragment but a run's properties; an `si`
// inside another is a broken part (9). The table has budgets of items and
// text far above real workbooks; past them the import is out of memory
// (3), and so is a table whose uniqueCount states more items than the
// budget, as soon as its root is read.
// Tested by tests/import/SharedStringReaderTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "import/OutputDocument.h"
#include "import/ReaderSupport.h"
#include "import/SharedStringTable.h"
#include "import/StringItem.h"
#include "package/ContentTypes.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

class SharedStringParser : public XmlNodeReceiver {
public:
    // The part's relationships are taken like every reader's; shared strings refer to none.
    SharedStringParser(const std::vector<Packaging::Relationship>& relationships, SharedStringTable& items,
                       const std::vector<std::uint32_t>& themeColors);

    // The table's root comes as an element, for its counts.
    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    // Every other tag is taken as it comes.
    bool TakeStartElement(const SaxRawTag& tag) override;
    void EndTakenElement() override;
    void AppendCharacters(std::string_view utf8) override;
    [[nodiscard]] bool KeepsText() const override { return inItem_ && reader_.KeepsText(); }

private:
    SharedStringTable& items_;
    StringItemReader reader_;
    NameLookups names_;
    std::int32_t namespace_ = NamespaceID::SpreadsheetML;  // the one the part's tags were in last
    std::int32_t level_ = 0;                               // taken tags open
    bool inItem_ = false;
    std::int32_t itemLevel_ = 0;
};

}  // namespace Vexlor::Import::Parsers
