#pragma once
#include "platform/W32Wait.h"

#include <functional>

// Lets the event loop run until the condition holds or the limit passes.
inline bool WaitUntil(const std::function<bool()>& condition, int nLimitMs = 3000) {
    const qint64 llEnd = W32Millis() + nLimitMs;
    while (!condition()) {
        if (W32Millis() >= llEnd) return false;
        W32Wait(5);
    }
    return true;
}
