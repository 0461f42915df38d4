#pragma once
#include <cstdint>

namespace segra {

// Milliseconds elapsed since the program started. Only differences are used:
// for the per-strategy statistics, and for the opt-in time limit, the one way
// the clock may end a run.
int64_t MillisecondClock();

}  // namespace segra
