// Waiting in tests: a condition asked again and again until it holds, with a deadline generous
// enough for the busiest machine. A test waits for what it checks, never for a fixed time.
#pragma once

#include <chrono>
#include <thread>

// Asks `check` every `pollMillis` until it holds, for at most `seconds`; whether it held.
template <typename Check>
bool Eventually(Check&& check, double seconds, int pollMillis = 10) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMillis));
  }
}
