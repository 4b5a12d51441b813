#pragma once
// Waiting for something another process or thread does: the condition is
// asked again every 20 ms until it holds or the watchdog runs out. The timeout
// is a bound for a test that would otherwise hang, never a measurement.

#include <chrono>
#include <functional>
#include <thread>

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
