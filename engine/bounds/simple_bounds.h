#pragma once
// Classic lower bounds on the number of bins of one capacity that hold a list
// of items: every item must go into some bin, whole.

#include <cstdint>
#include <vector>

namespace segra {

// ceil(sum of sizes / capacity). Sizes must lie in 1..capacity.
int64_t BoundL1(const std::vector<int64_t>& sizes, int64_t capacity);

// Martello and Toth's L2: for a threshold K in 0..capacity/2, the items above
// capacity - K each need their own bin, those above capacity/2 too, and the
// items of size K..capacity/2 fill at most the room the middle ones leave.
// The maximum over every K. Never below BoundL1. Sizes must lie in
// 1..capacity.
int64_t BoundL2(std::vector<int64_t> sizes, int64_t capacity);

}  // namespace segra
