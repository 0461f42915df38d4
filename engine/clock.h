#pragma once
#include <cstdint>

namespace segra {

// Milliseconds elapsed since the program started. Only differences are used,
// and only for the per-strategy statistics, never to steer a search.
int64_t MillisecondClock();

}  // namespace segra
