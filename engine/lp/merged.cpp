/*
 * Builds the piece and stock groups that the LP works on, in two passes over each array: one
 * counts the runs to size the result, the other fills it. Both passes compare direct neighbours
 * with the same test, so the count always matches the groups written.
 */
#include "lp/merged.h"

#include <algorithm>

namespace segra {

namespace {

// Counts the runs of neighbouring records equal by `same`.
template <class Array, class Same>
int32_t CountRuns(const Array& array, Same same) {
  if (array.count <= 0) return 0;
  int32_t runs = 1;
  for (int32_t i = 1; i < array.count; ++i)
    if (!same(array[i], array[i - 1])) ++runs;
  return runs;
}

}  // namespace

void MergeParts(const part1d_array& parts, part1d_array_merged& merged) {
  const int32_t groups = CountRuns(parts, SamePart);
  merged.Allocate(groups);
  if (groups == 0) return;
  int32_t last = 0;
  merged[0] = part1d_group{parts[0].length, 1, 0};
  // Only neighbours are merged: records a, a, b, a give three groups with counts 2, 1, 1 and first
  // 0, 2, 3.
  for (int32_t i = 1; i < parts.count; ++i) {
    if (!SamePart(parts[i], parts[i - 1]))
      merged[++last] = part1d_group{parts[i].length, 1, i};
    else
      ++merged[last].count;
  }
}

void MergeStock(const stock1d_array& stock, stock1d_array_merged& merged) {
  const int32_t groups = CountRuns(stock, SameStock);
  merged.Allocate(groups);
  if (groups == 0) return;
  int32_t last = 0;
  merged[0] = stock1d_group{stock[0].length, 1, stock[0].cost, 0};
  for (int32_t i = 1; i < stock.count; ++i) {
    if (!SameStock(stock[i], stock[i - 1]))
      merged[++last] = stock1d_group{stock[i].length, 1, stock[i].cost, i};
    else
      ++merged[last].count;
  }
}

void TActivity::Reset() {
  // The stock group is lost too, so whoever refills the pattern must set it again.
  stock = -1;
  quantity = remaining = filled = dual_value = 0.0;
  std::fill(counts.begin(), counts.end(), 0);
}

void ClearActivities(TActivityList& activities) { activities.Clear(); }

}  // namespace segra
