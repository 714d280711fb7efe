// A string item (`si` of the shared-string part, or a cell's `is`): its
// rich-text runs in document order, each a text with the font of its run or
// without a font (the cell's own font applies), read from the parser's
// events. Tested by
// tests/import/SharedStringReaderTest.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/ReaderSupport.h"
#include "import/StyleRecords.h"

namespace Vexlor::Import {

// Takes the runs of one item; font is none where the cell's font applies.
using StringRunHandler = void (*)(void* context, std::u16string_view text, const QVLogFont* font);

// Reads one string item from its events: Begin as the item's own tag has
// started, Start and End for each tag below it, Characters for its text.
// Each run goes to the handler as it ends, in document order: the item's
// first direct `t` as a run without a font, and one run per direct `r` (the
// text of its first `t`, the font of its first `rPr`, starting from the
// current default font). A run without text is no run. Elements nested in
// others, the phonetic runs of `rPh` among them, are no part of the text.
// Escapes are decoded. The tags of one item count against the fragment
// budget, one text between two tags is held to kMaxPendingTextUnits, and
// the text of one item to kMaxDocumentTextUnits as it grows.
class StringItemReader {
public:
    StringItemReader(const std::vector<std::uint32_t>* themeColors, StringRunHandler handler, void* context)
        : themeColors_(themeColors), handler_(handler), context_(context) {}

    void Begin();
    // A start tag below the item's own: its element id when it is
    // SpreadsheetML, else kNotInTable.
    void Start(std::int32_t nameId);
    // Whether the reader keeps the element of the tag just started (a run's
    // properties and their children): Keep gives it, with its attributes.
    [[nodiscard]] bool WantsElement() const {
        return propertiesDepth_ != 0 && depth_ <= propertiesDepth_ + 1;
    }
    void Keep(std::shared_ptr<DOM::Element> element);
    void End();
    // Whether text that arrives now is part of a run.
    [[nodiscard]] bool KeepsText() const { return textDepth_ != 0; }
    void Characters(std::string_view utf8);
    void Characters(std::u16string_view text);

private:
    std::u16string& Text() { return run_ ? runText_ : ownText_; }
    void CheckPiece(std::size_t adding);
    void Emit(std::u16string& text, const QVLogFont* font);

    const std::vector<std::uint32_t>* themeColors_;
    StringRunHandler handler_;
    void* context_;
    std::int32_t depth_ = 0;      // below the item's own tag
    std::int32_t textDepth_ = 0;  // of the `t` being read, 0 none
    bool ownTextSeen_ = false;
    bool run_ = false;  // inside a direct `r`
    bool runTextSeen_ = false;
    std::int32_t propertiesDepth_ = 0;  // of the run's `rPr` while it is open
    std::shared_ptr<DOM::Element> properties_;
    std::u16string ownText_, runText_;
    std::size_t pieceStart_ = 0;  // where the text since the last tag starts
    bool escapes_ = false;        // the text being read may hold an escape
    QVLogFont font_;
    FragmentBudget budget_;
};

// Gives the reader an item held as a DOM fragment (a cell's `is`).
void ReadStringItem(const DOM::Element& item, StringItemReader& reader);

// Replaces each _xHHHH_ escape (a UTF-16 unit that XML text cannot carry)
// by its unit, left to right: "_x005F_" is a "_", so "_x005F_x000D_" reads
// as the text "_x000D_". An escaped carriage return before a line feed is
// dropped: the pair is one line end.
void DecodeEscapedUnits(std::u16string& text);

}  // namespace Vexlor::Import
