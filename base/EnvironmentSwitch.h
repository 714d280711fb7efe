// A speed-up's on/off setting: on unless the environment names it with the
// value "0" (as XF_PAGE_REUSE=0), read once, on first use; a test may set
// it before or after. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Vexlor {

class EnvironmentSwitch {
public:
    explicit constexpr EnvironmentSwitch(const char* name) : name_(name) {}
    EnvironmentSwitch(const EnvironmentSwitch&) = delete;
    EnvironmentSwitch& operator=(const EnvironmentSwitch&) = delete;

    [[nodiscard]] bool On() {
        State now = state_.load(std::memory_order_relaxed);
        if (now == State::Unknown) {
            const char* setting = std::getenv(name_);
            now = setting != nullptr && std::strcmp(setting, "0") == 0 ? State::Off : State::On;
            State unknown = State::Unknown;
            if (!state_.compare_exchange_strong(unknown, now)) now = unknown;  // set first by a test
        }
        return now == State::On;
    }
    // Sets the switch and returns what it was.
    bool Set(bool on) {
        const bool was = On();
        state_.store(on ? State::On : State::Off);
        return was;
    }

private:
    enum class State : int { Unknown, On, Off };
    const char* name_;
    std::atomic<State> state_{State::Unknown};
};

}  // namespace Vexlor
