#pragma once
// One complete cutting plan: the cut bars in cutting order, where each piece and
// each stock bar went, and running totals.

#include <cstdint>
#include <memory>
#include <vector>

#include "records.h"

namespace segra {

struct SolutionSegra {
  // Sums of 32-bit lengths: 64-bit, so that any plan of 32-bit bars and pieces
  // totals exactly.
  int64_t placed_length = 0;    // sum of the piece lengths on the bars
  int64_t used_length = 0;      // sum of the bars' stock lengths
  int32_t bars_with_waste = 0;  // bars whose waste is above zero
  // By piece index: the stock index it is cut from, -1 when unplaced.
  std::vector<int32_t> part_stock;
  // By stock index: the number of the bar cut from it, -1 when unused.
  std::vector<int32_t> stock_bar;
  int32_t work_stock_count = 0;
  int32_t work_part_count = 0;
  int32_t stock_count = 0;  // size of stock_bar
  int32_t part_count = 0;   // size of part_stock
  double total_waste = 0.0;
  double total_cost = 0.0;
  double total_value = 0.0;
  double total_gross_remainder = 0.0;
  TLista<BarUtilization> bars;

  SolutionSegra() = default;
  SolutionSegra(const SolutionSegra&) = delete;
  SolutionSegra& operator=(const SolutionSegra&) = delete;

  // Sets the four counts that size the maps; call before the first Reset.
  void SetCounts(int32_t work_stock, int32_t work_parts, int32_t stock, int32_t parts);

  // Destroys every bar, allocates the maps when missing (existing maps keep
  // their size), fills them with -1 and zeroes the totals. Counts stay.
  void Reset();

  // Destroys every bar, frees the maps, zeroes totals and counts.
  void Clear();

  // Makes this plan an independent deep copy of `source`.
  void CopyFrom(const SolutionSegra& source);

  // The bookkeeping every bar builder performs: appends the bar and updates
  // placed_length, the totals except used_length and total_gross_remainder
  // (recomputed by RecomputeUsedTotals), bars_with_waste and both maps.
  BarUtilization* AddBar(std::unique_ptr<BarUtilization> bar);

  // used_length and total_gross_remainder from the bars.
  void RecomputeUsedTotals();

  bool HasMaps() const { return !part_stock.empty() || !stock_bar.empty(); }
};

// Moves the bars of `partial` to the end of `plan` (bar numbers continuing
// after plan's), fills plan's unset map entries from partial's and adds
// partial's totals. `partial` is left without bars.
void MergePlan(SolutionSegra& plan, SolutionSegra& partial);

// True when `candidate` is strictly better than `incumbent`: more placed length,
// then the objective (1: lower cost, 2: higher value), less used stock, more
// waste (so less lost in cuts), fewer bars with waste, a larger single
// leftover. Ties keep the incumbent.
bool IsBetterThan(const SolutionSegra& candidate, const SolutionSegra& incumbent, int objective,
                  double eps);

}  // namespace segra
