#pragma once
// The engine's one sort: quicksort with a middle pivot and Hoare partition.
// It is not stable, and later steps see the order it gives to records equal in
// every key, so every sort of the engine must be exactly this procedure.

#include <cstdint>
#include <utility>
#include <vector>

namespace segra {

// Sorts items[lo..hi] (inclusive) so that no record is `before` an earlier
// one. The two halves are disjoint, so recursing into the smaller one first
// (and looping on the larger) gives the same order with a bounded stack.
template <class Record, class Before>
void QuickSort(std::vector<Record>& items, int32_t lo, int32_t hi, const Before& before) {
  while (lo < hi) {
    const Record pivot = items[static_cast<size_t>((lo + hi) / 2)];
    int32_t i = lo;
    int32_t j = hi;
    do {
      while (before(items[static_cast<size_t>(i)], pivot)) ++i;
      while (before(pivot, items[static_cast<size_t>(j)])) --j;
      if (i <= j) {
        std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(items, lo, j, before);
      lo = i;
    } else {
      if (i < hi) QuickSort(items, i, hi, before);
      hi = j;
    }
  }
}

}  // namespace segra
