#pragma once
// Grouped demand and stock for the LP strategy, and its cutting patterns.
//
// A run of equal neighbouring pieces (or stock bars) becomes one group with a
// count. A group copies nothing: its records are the consecutive records
// first .. first + count - 1 of the array it was built from, so cutting a
// pattern hands out concrete records by advancing `first`.

#include <cstdint>
#include <vector>

#include "records.h"

namespace segra {

struct part1d_group {
  int32_t length = 0;  // piece length (the strategy later adds the saw width)
  int32_t count = 1;   // pieces of the group still to cut
  int32_t first = 0;   // index of the first piece not yet cut in the source array
};

struct stock1d_group {
  int32_t length = 0;  // bar length (the strategy later adds the saw width)
  int32_t count = 1;   // bars of the group still available
  double cost = 0.0;   // cost of one bar: the cost of the group's first record
  int32_t first = 0;   // index of the first bar not yet used in the source array
};

using part1d_array_merged = RecordArray<part1d_group>;
using stock1d_array_merged = RecordArray<stock1d_group>;

// Groups neighbouring pieces equal by SamePart, in array order. An empty input
// gives an empty result.
void MergeParts(const part1d_array& parts, part1d_array_merged& merged);
// Groups neighbouring stock bars equal by SameStock, in array order.
void MergeStock(const stock1d_array& stock, stock1d_array_merged& merged);

// One cutting pattern: how many pieces of each piece group one bar of stock
// group `stock` yields, and how many bars to cut with it.
struct TActivity {
  int32_t stock = -1;           // stock group; -1 = not set
  std::vector<int32_t> counts;  // pieces per piece group
  int32_t group_count = 0;      // entries of counts
  double quantity = 0.0;        // bars to cut; may be fractional after the LP
  double remaining = 0.0;       // group length minus filled
  double filled = 0.0;          // sum of counts x group length
  double dual_value = 0.0;      // dual worth of the pieces, from the pricing

  explicit TActivity(int32_t n)
      : counts(n > 0 ? static_cast<size_t>(n) : 0, 0), group_count(n > 0 ? n : 0) {}
  TActivity(const TActivity&) = default;
  TActivity& operator=(const TActivity&) = default;

  // Clears the pattern and its numbers; keeps the size of counts.
  void Reset();
};

// The patterns of one pass, in column order of the master problem.
using TActivityList = TLista<TActivity>;

// Destroys every pattern, leaving the list empty.
void ClearActivities(TActivityList& activities);

}  // namespace segra
