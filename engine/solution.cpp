/*
 * Keeps the books of a cutting plan: the bars, their running totals, and two maps giving the bar
 * cut from each stock record and the stock record each piece came from. SetCounts followed by
 * Reset sizes the maps and marks every entry -1 (unassigned); AddBar then fills them bar by bar.
 * AddBar leaves used_length and total_gross_remainder alone, so RecomputeUsedTotals has to run
 * before IsBetterThan can weigh used length. MergePlan joins a partial plan onto another.
 */
#include "solution.h"

#include <algorithm>

#include "compare.h"

namespace segra {

namespace {
// Sizes the map only while it is empty. One that already has entries keeps its length whatever
// `size` says, so new counts take effect only after Clear has emptied it.
void FillMap(std::vector<int32_t>& map, int32_t size) {
  if (map.empty() && size > 0) map.resize(static_cast<size_t>(size));
  std::fill(map.begin(), map.end(), -1);
}

double LargestLeftover(const SolutionSegra& plan) {
  double m = 0.0;
  for (const auto& bar : plan.bars) m = std::max(m, bar->waste);
  return m;
}
}  // namespace

void SolutionSegra::SetCounts(int32_t work_stock, int32_t work_parts, int32_t stock,
                              int32_t parts) {
  work_stock_count = work_stock;
  work_part_count = work_parts;
  stock_count = stock;
  part_count = parts;
}

void SolutionSegra::Reset() {
  bars.Clear();
  FillMap(part_stock, part_count);
  FillMap(stock_bar, stock_count);
  placed_length = used_length = bars_with_waste = 0;
  total_waste = total_cost = total_value = total_gross_remainder = 0.0;
}

// Swapping with empty vectors gives back the maps' memory, and the counts drop to zero, so
// SetCounts must come before the next Reset.
void SolutionSegra::Clear() {
  bars.Clear();
  placed_length = used_length = bars_with_waste = 0;
  total_waste = total_cost = total_value = total_gross_remainder = 0.0;
  std::vector<int32_t>().swap(part_stock);
  std::vector<int32_t>().swap(stock_bar);
  SetCounts(0, 0, 0, 0);
}

// Each bar is duplicated, so later edits to one plan's bars don't reach the other. Without the
// self-check, Clear would wipe the source before it is read.
void SolutionSegra::CopyFrom(const SolutionSegra& source) {
  if (this == &source) return;
  Clear();
  for (const auto& bar : source.bars) bars.Append(std::make_unique<BarUtilization>(*bar));
  placed_length = source.placed_length;
  used_length = source.used_length;
  bars_with_waste = source.bars_with_waste;
  SetCounts(source.work_stock_count, source.work_part_count, source.stock_count,
            source.part_count);
  total_waste = source.total_waste;
  total_cost = source.total_cost;
  total_value = source.total_value;
  total_gross_remainder = source.total_gross_remainder;
  part_stock = source.part_stock;
  stock_bar = source.stock_bar;
}

// The two maps hold different things: stock_bar gets the bar's position in `bars`, part_stock the
// bar's stock index.
BarUtilization* SolutionSegra::AddBar(std::unique_ptr<BarUtilization> bar) {
  BarUtilization* b = bars.Append(std::move(bar));
  placed_length += b->parts_length;
  total_waste += b->waste;
  total_cost += b->cost;
  total_value += b->value;
  if (b->waste > 0) ++bars_with_waste;
  // Indexes are checked so that a faulty builder shows up as a wrong plan (the
  // plan checker reports it) rather than as corrupted memory.
  if (b->stock_index >= 0 && static_cast<size_t>(b->stock_index) < stock_bar.size())
    stock_bar[static_cast<size_t>(b->stock_index)] = bars.count() - 1;
  for (int32_t k = 0; k < b->count; ++k) {
    const int32_t part = b->placements[static_cast<size_t>(k)].part;
    if (part >= 0 && static_cast<size_t>(part) < part_stock.size())
      part_stock[static_cast<size_t>(part)] = b->stock_index;
  }
  return b;
}

// Sums from zero over the current bars, so it can be repeated after bars change.
void SolutionSegra::RecomputeUsedTotals() {
  used_length = 0;
  total_gross_remainder = 0.0;
  for (const auto& bar : bars) {
    used_length += bar->stock_length;
    total_gross_remainder += bar->gross_remainder;
  }
}

void MergePlan(SolutionSegra& plan, SolutionSegra& partial) {
  // Taken before appending, as the shift for the partial plan's bar positions: with 3 bars here,
  // its bar 1 becomes bar 4.
  const int32_t before = plan.bars.count();
  plan.bars.AppendAll(partial.bars);
  const size_t stocks = std::min({static_cast<size_t>(std::max(plan.stock_count, 0)),
                                  plan.stock_bar.size(), partial.stock_bar.size()});
  for (size_t i = 0; i < stocks; ++i)
    if (plan.stock_bar[i] == -1 && partial.stock_bar[i] != -1)
      plan.stock_bar[i] = partial.stock_bar[i] + before;
  // Stock indexes don't depend on bar order, so they are copied unshifted; pieces already assigned
  // keep their entry.
  const size_t pieces = std::min({static_cast<size_t>(std::max(plan.part_count, 0)),
                                  plan.part_stock.size(), partial.part_stock.size()});
  for (size_t i = 0; i < pieces; ++i)
    if (plan.part_stock[i] == -1 && partial.part_stock[i] != -1)
      plan.part_stock[i] = partial.part_stock[i];
  plan.placed_length += partial.placed_length;
  plan.used_length += partial.used_length;
  plan.bars_with_waste += partial.bars_with_waste;
  plan.total_waste += partial.total_waste;
  plan.total_cost += partial.total_cost;
  plan.total_value += partial.total_value;
  plan.total_gross_remainder += partial.total_gross_remainder;
}

bool IsBetterThan(const SolutionSegra& candidate, const SolutionSegra& incumbent, int objective,
                  double eps) {
  if (candidate.bars.empty()) return false;
  if (incumbent.bars.empty()) return true;
  if (candidate.placed_length != incumbent.placed_length)
    return candidate.placed_length > incumbent.placed_length;
  if (objective == 1) {
    const int c = CompareValue(candidate.total_cost, incumbent.total_cost, eps);
    if (c != 0) return c < 0;
  } else if (objective == 2) {
    const int c = CompareValue(candidate.total_value, incumbent.total_value, eps);
    if (c != 0) return c > 0;
  }
  if (candidate.used_length != incumbent.used_length)
    return candidate.used_length < incumbent.used_length;
  // With used length equal, more waste wins.
  const int w = CompareValue(candidate.total_waste, incumbent.total_waste, eps);
  if (w != 0) return w > 0;
  if (candidate.bars_with_waste != incumbent.bars_with_waste)
    return candidate.bars_with_waste < incumbent.bars_with_waste;
  // Prefers leftover gathered in one bar: 300 + 100 beats 200 + 200. A full tie returns false,
  // keeping the incumbent.
  return CompareValue(LargestLeftover(candidate), LargestLeftover(incumbent), eps) > 0;
}

}  // namespace segra
