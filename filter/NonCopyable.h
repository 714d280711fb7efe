// Base of objects that must not be copied or assigned (the filter object,
// scope guards).
#pragma once

namespace Vexlor {

class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace Vexlor
