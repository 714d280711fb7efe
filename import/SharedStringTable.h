// The shared strings of one import, compact: the texts of all items in one
// pool that never moves (cells show them from there), 16 bytes an item, and
// runs kept only for an item that is not plain text in the cell's font.
// Items are added run by run and closed by EndItem, in document order, so
// that a cell's index always names the item the file means.
// Tested by tests/import/SharedStringReaderTest.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "import/OutputDocument.h"
#include "import/StyleRecords.h"

namespace Vexlor::Import {

class SharedStringTable {
public:
    // A run of a rich item: its length in the item's text and its font
    // (FontOf; 0 where the cell's font applies).
    struct Run {
        std::uint32_t length = 0;
        std::uint32_t font = 0;
    };
    struct Item {
        std::u16string_view text;   // every run's text, in order
        const Run* runs = nullptr;  // none: plain text in the cell's font
        std::size_t runCount = 0;
        bool unchanged = false;  // KeepsUnchanged(text)
    };

    SharedStringTable() = default;
    SharedStringTable(const SharedStringTable&) = delete;
    SharedStringTable& operator=(const SharedStringTable&) = delete;

    // Adds a run of text (not empty) to the open item.
    void AddRun(std::u16string_view text, const QVLogFont* font);
    // Closes the open item, which may have no run. Throws 3 past a budget.
    void EndItem();

    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    [[nodiscard]] Item operator[](std::size_t index) const;
    [[nodiscard]] const QVLogFont* FontOf(std::uint32_t font) const {
        return font == 0 ? nullptr : &fonts_[font - 1];
    }

    // Budgets of the whole table (tests lower them).
    std::uint64_t itemBudget = std::uint64_t(1) << 22;
    std::uint64_t textBudget = kMaxDocumentTextUnits;

private:
    struct Entry {
        const char16_t* text = nullptr;
        std::uint32_t size = 0;
        std::uint32_t firstRun : 31 = 0;  // its runs end where the next item's start
        std::uint32_t unchanged : 1 = 0;
    };
    static_assert(sizeof(Entry) == 16);

    std::vector<Entry> items_;
    std::vector<Run> runs_;
    std::deque<QVLogFont> fonts_;  // the runs' fonts, by Run::font
    ChunkPool<char16_t> texts_;
    // The open item.
    const char16_t* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t openRuns_ = 0;
    bool openFont_ = false;        // one of its runs has a font
    std::uint64_t textUnits_ = 0;  // of the closed items
};

}  // namespace Vexlor::Import
