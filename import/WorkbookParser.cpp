/*
 * Turns the element events of the workbook part into sheet entries, external link targets and the
 * 1904 date flag. current_ points at the innermost open element of the list being collected and is
 * null outside one: a start event descends, an end event climbs back. When a direct child of the
 * list ends, the matching read method takes it out of the tree and appends to the caller's list.
 */
#include "import/WorkbookParser.h"

#include "base/FilterResult.h"
#include "import/ReaderSupport.h"
#include "package/XmlSimpleTypeParser.h"

namespace Vexlor::Import::Parsers {

std::u16string FindRelationshipTarget(std::u16string_view id,
                                      const Packaging::RelationshipIndex& relationships) {
    if (const Packaging::Relationship* relationship = relationships.Find(id)) return relationship->target;
    ThrowResult(ResultFailure);
}

// sheets, externalLinks and date1904 are written during parsing and must outlive the parser; the
// last two may be null.
WorkbookParser::WorkbookParser(const std::vector<Packaging::Relationship>& relationships,
                               std::vector<Packaging::SheetEntry>& sheets,
                               std::vector<std::u16string>* externalLinks, bool* date1904)
    : relationships_(relationships), sheets_(sheets), externalLinks_(externalLinks), date1904_(date1904) {}

void WorkbookParser::OnElementStart(std::shared_ptr<DOM::Element> element) {
    // OnElementEnd skips by the same test; otherwise the end of a skipped element would move
    // current_ up one level too far. Spreadsheet elements inside a skipped one attach to the
    // nearest collected ancestor.
    if (!IsSpreadsheetNamespace(element->namespaceId)) return;
    if (current_ != nullptr) {
        // Inside a fragment every element, even one named like its root, is
        // collected.
        fragmentBudget_.Count();
        DOM::AppendChild(element, current_);
        current_ = element.get();
        return;
    }
    if (element->nameId == El::sheets) {
        sheetsRoot_ = element;
        current_ = element.get();
    } else if (element->nameId == El::externalReferences) {
        externalReferencesRoot_ = element;
        current_ = element.get();
    } else if (element->nameId == El::workbookPr && date1904_ != nullptr) {
        // The caller's flag changes only when the value parses, so a missing or unreadable
        // attribute leaves it as it was.
        for (const auto& attribute : element->attributes) {
            bool value = false;
            if (IsSpreadsheetNamespace(attribute->namespaceId) && attribute->nameId == At::date1904 &&
                XmlSimpleTypeParser::ParseBool(Text(*attribute), &value))
                *date1904_ = value;
        }
    }
}

void WorkbookParser::OnElementEnd(std::int32_t elementId, std::int32_t namespaceId) {
    if (!IsSpreadsheetNamespace(namespaceId) || current_ == nullptr) return;
    // Comparing the pointer as well as the id keeps a nested element of the same name from closing
    // the list.
    if (current_ == sheetsRoot_.get() && elementId == El::sheets) {
        ReadSheets();
        // Reset only here, so the count runs over the whole list, including children already
        // dropped.
        fragmentBudget_.Reset();
        sheetsRoot_.reset();
        current_ = nullptr;
    } else if (current_ == externalReferencesRoot_.get() && elementId == El::externalReferences) {
        ReadExternalReferences();
        fragmentBudget_.Reset();
        externalReferencesRoot_.reset();
        current_ = nullptr;
    } else {
        // Climb first: the read below releases the element that has just ended. When a grandchild
        // ends, current_ becomes the child and nothing is read yet.
        current_ = ParentElement(*current_);
        // A child of a list is read as it ends and then dropped.
        if (current_ != nullptr && current_ == sheetsRoot_.get()) {
            ReadSheets();
        } else if (current_ != nullptr && current_ == externalReferencesRoot_.get()) {
            ReadExternalReferences();
        }
    }
}

void WorkbookParser::OnTextNode(std::shared_ptr<DOM::TextNode> text) {
    if (current_ != nullptr) DOM::AppendChild(text, current_);
}

void WorkbookParser::ReadSheets() {
    // These shared pointers keep the sheets alive through the clear, which stops the next call
    // from listing them again.
    const std::vector<std::shared_ptr<DOM::Element>> read = sheetsRoot_->GetChildElementsById(El::sheet);
    sheetsRoot_->children.clear();
    for (const auto& sheet : read) {
        if (!IsSpreadsheetNamespace(sheet->namespaceId)) continue;
        Packaging::SheetEntry& entry = sheets_.emplace_back();
        for (const auto& attribute : sheet->attributes) {
            if (IsSpreadsheetNamespace(attribute->namespaceId) && attribute->nameId == At::name) {
                entry.name = Text(*attribute);
            } else if (IsRelationshipId(*attribute)) {
                // A sheet whose relationship is missing keeps its name and no
                // part: only importing that very sheet fails.
                const Packaging::Relationship* relationship = relationships_.Find(Text(*attribute));
                if (relationship)
                    entry.partPath = relationship->target;
                else
                    entry.partPath.clear();
            }
        }
    }
}

void WorkbookParser::ReadExternalReferences() {
    const std::vector<std::shared_ptr<DOM::Element>> read =
        externalReferencesRoot_->GetChildElementsById(El::externalReference);
    externalReferencesRoot_->children.clear();
    // Checked after the clear, so unwanted references are still released.
    if (externalLinks_ == nullptr) return;
    for (const auto& reference : read) {
        if (!IsSpreadsheetNamespace(reference->namespaceId)) continue;
        // Added before its attributes are read: a reference without a relationship id keeps an
        // empty link, and later ones keep their positions. An id that does not resolve throws,
        // unlike in ReadSheets.
        std::u16string& link = externalLinks_->emplace_back();
        for (const auto& attribute : reference->attributes) {
            if (IsRelationshipId(*attribute)) {
                link = FindRelationshipTarget(Text(*attribute), relationships_);
            }
        }
    }
}

}  // namespace Vexlor::Import::Parsers
