// A stack whose first entries live in the object itself: the walks over a
// formula's nesting keep their pending levels here instead of on the call
// stack, so a typical formula (a few levels) allocates nothing and a deep
// one grows on the heap. As with a vector, a push may move the entries
// beyond the inline ones: hold no reference to back() across a push.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace Vexlor::ExcelFormulas {

template <class T, std::size_t InlineCount>
class InlineStack {
public:
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] T& back() { return size_ <= InlineCount ? inline_[size_ - 1] : more_.back(); }

    void push_back(T value) {
        if (size_ < InlineCount)
            inline_[size_] = std::move(value);
        else
            more_.push_back(std::move(value));
        ++size_;
    }

    // The entry is released at once: what it owns goes with it.
    void pop_back() {
        --size_;
        if (size_ >= InlineCount)
            more_.pop_back();
        else
            inline_[size_] = T{};
    }

private:
    std::array<T, InlineCount> inline_;  // entries past size_ are unused
    std::vector<T> more_;
    std::size_t size_ = 0;
};

}  // namespace Vexlor::ExcelFormulas
