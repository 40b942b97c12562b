// A clock for progress tests that the test moves by hand, in milliseconds.
#pragma once

#include <cstdint>

#include "platform/core/Progress.h"

namespace fwtest {

struct ManualClock {
    std::int64_t now = 5000;
    fw::Progress::Clock Fn()
    {
        return [this] { return now; };
    }
};

}  // namespace fwtest
