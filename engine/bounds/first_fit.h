#pragma once
// First fit decreasing over item kinds with demands: a quick integer packing
// whose bar count caps every lower bound, so the bound search can stop once
// it reaches it, and whose patterns make a good start for column generation.

#include <cstdint>
#include <vector>

#include "bounds/gilmore_gomory.h"

namespace segra {

struct PackedBar {
  // (item index, copies) in falling size; the same pattern is listed once
  // with the number of bars that use it.
  std::vector<std::pair<int32_t, int64_t>> counts;
  int64_t bars = 0;
};

// Packs every item (each must fit `capacity`) into bars of `capacity`, items
// taken largest first, each into the first bar with room. Returns the number
// of bars; `patterns`, when given, receives the distinct patterns.
int64_t FirstFitDecreasing(const std::vector<CsItem>& items, int64_t capacity,
                           std::vector<PackedBar>* patterns = nullptr);

}  // namespace segra
