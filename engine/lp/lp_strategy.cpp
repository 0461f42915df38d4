// The LP strategy's passes: cut the whole part of every pattern quantity,
// shrink the groups, solve again; then hand the remainder to a heuristic.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "lp/applegate.h"
#include "engine.h"
#include "strategies/bar_by_bar.h"
#include "strategies/direct_placement.h"
#include "strategies/orderings.h"

namespace segra {

namespace {

using PassState = TApplegate::TPassState;

// Cuts `n` bars of pattern `a`, taking the next n records of its stock group
// and the next pieces of each of its piece groups.
void CutActivity(SolutionSegra& plan, const part1d_array& parts, const stock1d_array& stock,
                 part1d_array_merged& M, stock1d_array_merged& K, TActivity& a, int32_t n,
                 int32_t saw_width, PassState& state) {
  // The groups' first and count stay unchanged until all n bars are built, and the loops add their
  // own offsets. The caller must have limited n to what the stock group and every piece group
  // still hold.
  const int32_t s = a.stock;
  const int32_t groups = a.group_count;
  int32_t c = 0;
  for (int32_t k = 0; k < groups; ++k) c += a.counts[static_cast<size_t>(k)];

  for (int32_t b = 0; b < n; ++b) {
    const stock1d& record = stock[K[s].first + b];
    auto bar = std::make_unique<BarUtilization>();
    bar->count = c;
    bar->placements.assign(static_cast<size_t>(c), PartPlacement{});
    bar->stock_index = record.index;
    // Group lengths carry one added saw width, which is taken off again to record the real bar
    // length.
    bar->stock_length = K[s].length - saw_width;
    bar->cost = K[s].cost;
    // The pattern's filled length includes a saw width for each of its c pieces; removing them
    // leaves the pure piece length.
    bar->parts_length =
        static_cast<int64_t>(std::trunc(a.filled - static_cast<double>(saw_width) * c));
    // The room after the last piece: a full end cut fits, or only part of one.
    const double w = a.remaining - saw_width;
    // With a saw width of 3 and a bar of 100, two pieces of 45 leave w = 4: waste 4 and a full end
    // cut. Two pieces of 48 leave w = -2: no waste and an end cut of 1.
    if (w >= 0) {
      bar->waste = w;
      bar->end_cut = saw_width;
    } else {
      bar->waste = 0.0;
      bar->end_cut = saw_width + w;
    }
    bar->value = 0.0;
    // Every other bar builder records this; the LP's bars should not read as
    // bars that lost nothing.
    bar->gross_remainder = bar->stock_length - bar->parts_length;
    int32_t p = 0;
    for (int32_t k = 0; k < groups; ++k) {
      const int32_t per = a.counts[static_cast<size_t>(k)];
      for (int32_t l = 0; l < per; ++l) {
        // Each bar takes the next run of per pieces. With first = 10 and per = 3, bar 0 takes
        // records 10 to 12 and bar 1 takes 13 to 15.
        const part1d& piece = parts[M[k].first + b * per + l];
        bar->placements[static_cast<size_t>(p)].part = piece.index;
        plan.part_stock[static_cast<size_t>(piece.index)] = record.index;
        bar->value += piece.value;
        ++p;
      }
    }
    // bars_made still holds the count from before this call, so numbering continues across
    // patterns and passes.
    plan.stock_bar[static_cast<size_t>(record.index)] = state.bars_made + b;
    plan.placed_length += bar->parts_length;
    plan.used_length += bar->stock_length;
    if (bar->waste > 1e-6) ++plan.bars_with_waste;
    plan.total_waste += bar->waste;
    plan.total_cost += bar->cost;
    plan.total_value += bar->value;
    plan.total_gross_remainder += bar->gross_remainder;
    plan.bars.Append(std::move(bar));
  }
  for (int32_t k = 0; k < groups; ++k) {
    const int32_t per = a.counts[static_cast<size_t>(k)];
    // A group outside the pattern may already be at 0, and must not be reported as emptied by this
    // cut.
    if (per <= 0) continue;
    M[k].first += per * n;
    M[k].count -= per * n;
    if (M[k].count == 0) state.piece_group_emptied = true;
  }
  // What stays in quantity tells RunLP whether whole bars were held back by a lack of stock or
  // pieces.
  a.quantity -= n;
  K[s].count -= n;
  if (K[s].count == 0) state.stock_group_emptied = true;
  state.bars_made += n;
  K[s].first += n;
}

template <class Merged, class Keep>
void Filter(Merged& groups, Keep keep) {
  // Counts first because the result is allocated at its final size. keep runs twice on each group
  // and must answer the same both times. Group order is preserved, but positions change.
  Merged kept;
  int32_t n = 0;
  for (int32_t i = 0; i < groups.count; ++i)
    if (keep(groups[i])) ++n;
  kept.Allocate(n);
  int32_t j = 0;
  for (int32_t i = 0; i < groups.count; ++i)
    if (keep(groups[i])) kept[j++] = groups[i];
  groups = std::move(kept);
}

// Copies the records the groups still stand for, in group order.
template <class Array, class Merged>
void Remaining(const Array& source, const Merged& groups, Array& out) {
  int32_t n = 0;
  for (int32_t g = 0; g < groups.count; ++g) n += groups[g].count;
  out.Allocate(n);
  int32_t j = 0;
  for (int32_t g = 0; g < groups.count; ++g)
    for (int32_t r = 0; r < groups[g].count; ++r) out[j++] = source[groups[g].first + r];
}

}  // namespace

// Works on the source records, whose lengths never had the saw width added. The heuristic fills a
// separate plan, which is then merged into the one holding the LP's bars.
void TApplegate::PlaceResidual(Engine& engine, SolutionSegra& plan, const part1d_array& parts,
                               const stock1d_array& stock, const part1d_array_merged& M,
                               const stock1d_array_merged& K, int32_t saw_width,
                               int32_t forbidden_leftover_min, int32_t forbidden_leftover_max) {
  part1d_array left_parts;
  stock1d_array left_stock;
  Remaining(parts, M, left_parts);
  Remaining(stock, K, left_stock);
  if (left_parts.count == 0 || left_stock.count == 0) return;
  if (left_stock.count > 1)
    SortStockByGroupCostRate(left_stock.items, 0, left_stock.count - 1, 1e-6);
  SolutionSegra partial;
  // The copied records keep their original index values, so the partial plan takes the counts of
  // the full one and not those of the leftovers.
  partial.SetCounts(plan.work_stock_count, plan.work_part_count, plan.stock_count, plan.part_count);
  partial.Reset();
  if (forbidden_leftover_min == 0 && forbidden_leftover_max == 0)
    FirstFit(engine, partial, left_parts, left_stock, 0, saw_width);
  else
    FillBestLength(engine, partial, left_parts, left_stock, 1000000000);
  MergePlan(plan, partial);
}

// Patterns are served in list order, and each sees the groups as the earlier ones left them. A
// quantity of 3.7 asks for 3 bars; if a group has 5 pieces left and the pattern needs 2 per bar,
// only 2 bars are cut and 1.7 remains.
void TApplegate::CutPatterns(SolutionSegra& plan, const part1d_array& parts,
                             const stock1d_array& stock, part1d_array_merged& M,
                             stock1d_array_merged& K, TActivityList& activities, int32_t saw_width,
                             TPassState& state) {
  for (const auto& item : activities) {
    TActivity& a = *item;
    if (!(a.quantity >= 1.0)) continue;
    const int32_t s = a.stock;
    int32_t n = static_cast<int32_t>(std::trunc(a.quantity));
    if (n > K[s].count) n = K[s].count;
    for (int32_t k = 0; k < a.group_count; ++k) {
      const int32_t per = a.counts[static_cast<size_t>(k)];
      if (per > 0 && M[k].count / per < n) n = M[k].count / per;
    }
    if (n > 0) CutActivity(plan, parts, stock, M, K, a, n, saw_width, state);
  }
}

// Alternates between solving for patterns and cutting their whole parts until the groups run out
// or a pass stops paying off. A pass that continues has cut at least one bar, so the stock shrinks
// each time and the loop ends.
void TApplegate::RunLP(Engine& engine, SolutionSegra& plan, const part1d_array& parts,
                       const stock1d_array& stock, int32_t saw_width, int32_t effort_level,
                       int32_t forbidden_leftover_min, int32_t forbidden_leftover_max) {
  part1d_array_merged M;
  stock1d_array_merged K;
  MergeParts(parts, M);
  MergeStock(stock, K);
  // The LP counts every piece and bar with one saw width added; where that
  // would pass the 32-bit lengths it leaves the plan to the other strategies.
  const int64_t headroom = static_cast<int64_t>(INT32_MAX) - saw_width;
  for (int32_t i = 0; i < M.count; ++i)
    if (M[i].length > headroom) return;
  for (int32_t i = 0; i < K.count; ++i)
    if (K[i].length > headroom) return;
  // The last piece on a bar needs no full cut after it. Adding one saw width to the bar as well as
  // to each piece turns the fit into a plain sum of lengths.
  for (int32_t i = 0; i < M.count; ++i) M[i].length += saw_width;
  for (int32_t i = 0; i < K.count; ++i) K[i].length += saw_width;
  const bool window = forbidden_leftover_min != 0 || forbidden_leftover_max != 0;

  PassState state;
  bool second_chance = false;
  TActivityList activities;
  while (M.count > 0 && K.count > 0) {
    // Patterns name their groups by position, and Filter moves groups between passes, so none may
    // be carried over.
    ClearActivities(activities);
    // The cover method takes no window limits, so it is tried only without a window; column
    // generation follows when it is skipped or returns false.
    if (window || !SolveByCover(M, K, activities, effort_level))
      GenerateColumns(M, K, activities, effort_level, forbidden_leftover_min,
                      forbidden_leftover_max);

    state.piece_group_emptied = false;
    state.stock_group_emptied = false;
    const int32_t bars_before = plan.bars.count();
    CutPatterns(plan, parts, stock, M, K, activities, saw_width, state);

    bool finish = plan.bars.count() <= bars_before;
    if (!finish) {
      bool whole_left = false;
      for (const auto& item : activities)
        if (item->quantity >= 1.0) whole_left = true;
      // Only fractions below one bar remain. The first time this happens the shrunken groups are
      // solved once more; the second time the rest goes to the heuristic. The flag is never
      // cleared, so the extra pass is granted once per run.
      if (!whole_left) {
        if (second_chance)
          finish = true;
        else
          second_chance = true;
      }
    }
    if (finish) {
      PlaceResidual(engine, plan, parts, stock, M, K, saw_width, forbidden_leftover_min,
                    forbidden_leftover_max);
      break;
    }

    int32_t last_stock = -1;
    for (int32_t i = 0; i < K.count; ++i)
      if (K[i].count > 0) last_stock = i;
    int32_t last_piece = -1;
    for (int32_t i = 0; i < M.count; ++i)
      if (M[i].count > 0) last_piece = i;
    const int32_t last_piece_length = last_piece >= 0 ? M[last_piece].length : 0;
    if (last_stock != -1) {
      const int32_t longest = K[last_stock].length;
      // Drops finished groups and pieces longer than the last stock group that still has bars.
      // This relies on stock groups running from short to long.
      Filter(M, [&](const part1d_group& g) { return g.count > 0 && g.length <= longest; });
    }
    // Bars shorter than the last remaining piece group are dropped, which relies on pieces running
    // from long to short. Both lengths include the saw width, so the comparison is unaffected.
    if (state.stock_group_emptied && last_piece != -1)
      Filter(K,
             [&](const stock1d_group& g) { return g.count > 0 && g.length >= last_piece_length; });
    ClearActivities(activities);
  }
  ClearActivities(activities);
}


}  // namespace segra
