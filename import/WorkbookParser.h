// The reader of the workbook part: the sheets (name and worksheet part, in
// workbook order) and, outside the sheet-names query, the part names of the
// external-link parts. Both lists are read child by child: each child is
// collected as a small DOM fragment, read when it ends and then dropped. A sheet whose relationship id does not
// resolve is listed with an empty part path, so one broken entry fails only
// the import of that sheet. Tested by tests/import/WorkbookReaderTest.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/ExcelDocument.h"
#include "import/ReaderSupport.h"
#include "package/XmlNodeReceiver.h"

namespace Vexlor::Import::Parsers {

// The target of the first relationship whose Id equals id exactly; throws 9
// when there is none.
[[nodiscard]] std::u16string FindRelationshipTarget(std::u16string_view id,
                                                    const Packaging::RelationshipIndex& relationships);

class WorkbookParser : public XmlNodeReceiver {
public:
    // externalLinks none: the sheet-names query, which reads no external
    // references. date1904, when given, receives workbookPr's date1904.
    WorkbookParser(const std::vector<Packaging::Relationship>& relationships,
                   std::vector<Packaging::SheetEntry>& sheets, std::vector<std::u16string>* externalLinks,
                   bool* date1904 = nullptr);

    void OnElementStart(std::shared_ptr<DOM::Element> element) override;
    void OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) override;
    void OnTextNode(std::shared_ptr<DOM::TextNode> text) override;
    [[nodiscard]] bool KeepsText() const override { return current_ != nullptr; }

private:
    void ReadSheets();
    void ReadExternalReferences();

    std::shared_ptr<DOM::Element> sheetsRoot_;
    std::shared_ptr<DOM::Element> externalReferencesRoot_;
    DOM::Element* current_ = nullptr;
    const Packaging::RelationshipIndex relationships_;
    std::vector<Packaging::SheetEntry>& sheets_;
    std::vector<std::u16string>* externalLinks_;
    bool* date1904_;
    FragmentBudget fragmentBudget_;
};

}  // namespace Vexlor::Import::Parsers
