#include "import/SharedStringTable.h"

#include <algorithm>

#include "base/FilterResult.h"

namespace Vexlor::Import {

void SharedStringTable::AddRun(std::u16string_view text, const QVLogFont* font) {
    // The text budget is checked as each run comes, so that one item cannot
    // pass it before the item ends.
    if (textUnits_ + size_ + text.size() > textBudget) ThrowResult(ResultOutOfMemory);
    char16_t* const start = texts_.Grow(text_, size_, text.size());
    std::copy(text.begin(), text.end(), start + size_);
    size_ += text.size();
    texts_.Close(start, size_);
    text_ = start;
    Run run;
    run.length = static_cast<std::uint32_t>(text.size());
    if (font != nullptr) {
        // Runs of one font mostly follow each other.
        if (fonts_.empty() || !SameBytes(fonts_.back(), *font)) fonts_.push_back(*font);
        run.font = static_cast<std::uint32_t>(fonts_.size());
        openFont_ = true;
    }
    runs_.push_back(run);
    ++openRuns_;
}

void SharedStringTable::EndItem() {
    if (items_.size() >= itemBudget || textUnits_ + size_ > textBudget) ThrowResult(ResultOutOfMemory);
    Entry entry;
    entry.text = text_;
    entry.size = static_cast<std::uint32_t>(size_);
    // One run in the cell's font is plain text: it keeps no run.
    if (openRuns_ == 1 && !openFont_) runs_.pop_back();
    entry.firstRun =
        static_cast<std::uint32_t>(runs_.size() - (openRuns_ == 1 && !openFont_ ? 0 : openRuns_));
    entry.unchanged = KeepsUnchanged(std::u16string_view(text_, size_)) ? 1 : 0;
    items_.push_back(entry);
    textUnits_ += size_;
    text_ = nullptr;
    size_ = 0;
    openRuns_ = 0;
    openFont_ = false;
}

SharedStringTable::Item SharedStringTable::operator[](std::size_t index) const {
    const Entry& entry = items_[index];
    const std::size_t end = index + 1 < items_.size() ? items_[index + 1].firstRun : runs_.size();
    Item item;
    item.text = std::u16string_view(entry.text, entry.size);
    item.runCount = end - entry.firstRun;
    item.runs = item.runCount == 0 ? nullptr : runs_.data() + entry.firstRun;
    item.unchanged = entry.unchanged != 0;
    return item;
}

}  // namespace Vexlor::Import
