/*
 * Measures against a start point taken once, during static initialization, on a monotonic clock,
 * so later readings are never smaller.
 */
#include "clock.h"

#include <chrono>

namespace segra {

namespace {
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();
}

int64_t MillisecondClock() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               kProgramStart)
      .count();
}

}  // namespace segra
