#include "lower_bound.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "angles.h"
#include "bounds/first_fit.h"
#include "bounds/gilmore_gomory.h"
#include "bounds/least_size.h"
#include "bounds/overlap_levels.h"
#include "bounds/plan_values.h"
#include "bounds/simple_bounds.h"
#include "colgen/cutting_job.h"
#include "colgen/column_generation.h"
#include "compare.h"

namespace segra {

namespace {

LowerBound None(const char* why) {
  LowerBound r;
  r.source = why;
  return r;
}

int64_t CeilBound(double lp) { return static_cast<int64_t>(std::ceil(lp - 1e-6)); }

// The LP's work in proportion to the job, so that the bound costs no more
// than a default-effort run: 1e5 units (GilmoreGomoryBound's `work`) per
// piece, some tens of microseconds. Where that stops the search early, the
// Farley bound (and L2) still hold, only weaker.
double WorkLimit(int64_t pieces) { return 5e5 + 1e5 * static_cast<double>(pieces); }

// Every kind once per level, the copies sharing the kind's supply.
std::vector<CsStock> StockByLevel(const TSegraInput& engine, const OverlapLevels& levels,
                                  const std::map<std::pair<int32_t, double>, int64_t>& kinds, bool unit_cost) {
  std::vector<CsStock> stock;
  for (const auto& [key, supply] : kinds) {
    const int32_t first = static_cast<int32_t>(stock.size());
    for (size_t l = 0; l < levels.overlaps.size(); ++l) {
      CsStock s{CapacityBelowOverlap(engine, key.first, levels.overlaps[l]), unit_cost ? 1.0 : key.second, supply};
      if (levels.overlaps.size() > 1) s.max_level = static_cast<int32_t>(l);
      if (l > 0) s.share = first;
      stock.push_back(s);
    }
  }
  return stock;
}

// A plan's bars also hold its pieces: the sum of their least sizes is at
// most the sum of the bars' largest capacities (over the levels), so the
// bound may rise to the least sum of whole bars' costs that holds them too.
// `above` is a cost some plan has or the whole stock's.
double CoveringCost(double bound, double above, const std::map<std::pair<int32_t, double>, int64_t>& kinds,
                    const std::vector<CsStock>& stock, const std::vector<int64_t>& sizes, double unit) {
  if (kinds.empty()) return bound;
  // The stock lists each kind once per level, its copies side by side.
  const size_t per_kind = stock.size() / kinds.size();
  std::vector<BarLine> lines;
  size_t s = 0;
  for (const auto& [key, supply] : kinds) {
    int64_t capacity = 0;
    for (size_t l = 0; l < per_kind; ++l, ++s) capacity = std::max(capacity, stock[s].capacity);
    lines.push_back({key.second, capacity, 0, supply});
  }
  int64_t need = 0;
  for (int64_t size : sizes) need += size;
  int64_t steps = 0;
  return LeastCoveringCost(bound, above, std::move(lines), need, unit, steps);
}

}  // namespace

LowerBound ComputeLowerBound(const TSegraInput& engine, const KnownPlan& known, StopCheck stop) {
  if (engine.objective != 0 && engine.objective != 1) return None("the objective is not stock");
  if (engine.length_search_min >= 1 && engine.length_search_min <= engine.length_search_max)
    return None("the stock is searched");

  const int32_t stock_count = std::min<int32_t>(engine.stock.count, static_cast<int32_t>(engine.stock.items.size()));
  const int32_t part_count = std::min<int32_t>(engine.parts.count, static_cast<int32_t>(engine.parts.items.size()));
  int32_t longest_bar = 0;
  for (int32_t s = 0; s < stock_count; ++s) longest_bar = std::max(longest_bar, engine.stock[s].length);

  // The pieces some bar can hold, and the shortest of them.
  std::vector<int64_t> sizes;
  std::vector<double> overlaps;
  int32_t shortest_piece = 0;
  for (int32_t p = 0; p < part_count; ++p) {
    const part1d& piece = engine.parts[p];
    if (piece.length < 1 || piece.length > longest_bar) continue;
    int64_t size = 0;
    if (!PieceSize(engine, piece, size)) return None("overlaps may take a whole piece");
    sizes.push_back(size);
    overlaps.push_back(PieceOverlap(engine, piece));
    shortest_piece = sizes.size() == 1 ? piece.length : std::min(shortest_piece, piece.length);
  }
  const int64_t n = static_cast<int64_t>(sizes.size());

  // The bars that can hold a piece, by kind (length, cost).
  const bool by_cost = engine.objective == 1;
  std::map<std::pair<int32_t, double>, int64_t> kinds;
  int64_t bars = 0;
  double total_stock = 0.0;
  int32_t shortest_bar = 0;
  double cheapest_bar = 0.0;
  for (int32_t s = 0; s < stock_count; ++s) {
    const stock1d& bar = engine.stock[s];
    if (n == 0 || bar.length < shortest_piece) continue;
    const double cost = by_cost ? bar.cost : bar.length;
    ++kinds[{bar.length, cost}];
    total_stock += cost;
    shortest_bar = bars == 0 ? bar.length : std::min(shortest_bar, bar.length);
    cheapest_bar = bars == 0 ? cost : std::min(cheapest_bar, cost);
    ++bars;
  }
  bool one_length = true;
  for (const auto& kind : kinds) one_length = one_length && kind.first.first == kinds.begin()->first.first;

  LowerBound result;
  result.pieces = static_cast<int32_t>(n);
  result.kind = by_cost ? LowerBoundKind::kStockCost
                        : (one_length ? LowerBoundKind::kBars : LowerBoundKind::kStockLength);
  if (n == 0) {
    result.source = "no pieces";
    return result;
  }

  const OverlapLevels levels = LevelsOf(overlaps);
  std::map<std::pair<int64_t, int32_t>, int64_t, std::greater<std::pair<int64_t, int32_t>>> demand;
  for (size_t p = 0; p < sizes.size(); ++p) ++demand[{sizes[p], levels.Of(overlaps[p])}];
  std::vector<CsItem> items;
  for (const auto& [key, count] : demand) items.push_back({key.first, count, key.second});

  // Every bar holds at most the limit of pieces.
  const int64_t limit_bars =
      engine.max_parts_per_bar > 0 ? (n + engine.max_parts_per_bar - 1) / engine.max_parts_per_bar : 0;

  if (result.kind == LowerBoundKind::kBars) {
    const int64_t capacity = Capacity(engine, kinds.begin()->first.first);
    // The cheap bounds first: when they already meet the bars first fit
    // decreasing needs, no LP can do better.
    int64_t value = BoundL2(sizes, capacity);
    result.source = "l2";
    if (limit_bars > value) {
      value = limit_bars;
      result.source = "piece limit";
    }
    // First fit decreasing on bars less the largest overlap packs patterns
    // the LP allows (mitred pieces at their least length), so it caps the LP.
    const double largest_overlap = *std::max_element(overlaps.begin(), overlaps.end());
    double upper = static_cast<double>(
        FirstFitDecreasing(items, CapacityBelowOverlap(engine, kinds.begin()->first.first, largest_overlap)));
    if (known.bars >= 0.0) upper = std::min(upper, known.bars);
    if (static_cast<double>(value) < upper) {
      LpOptions options;
      options.rounded_up = true;
      options.known_lower = static_cast<double>(value);
      options.known_upper = upper;
      options.work_limit = WorkLimit(n);
      options.stop = stop;
      const LpBound lp = GilmoreGomoryBound(items, StockByLevel(engine, levels, kinds, true), options);
      result.lp_value = lp.value;
      result.lp_converged = lp.converged;
      if (CeilBound(lp.value) > value) {
        value = CeilBound(lp.value);
        result.source = "lp";
      }
    }
    if (value > bars) return None("the stock runs short");
    result.value = static_cast<double>(value);
    return result;
  }

  // Several lengths or least cost: the LP over every kind with its cost and
  // supply, rounded up to a cost some plan can have.
  const std::vector<CsStock> stock = StockByLevel(engine, levels, kinds, false);
  std::vector<StockKind> priced;
  std::vector<BarPrice> prices;
  for (const auto& kind : kinds) {
    priced.emplace_back().cost = kind.first.second;
    prices.push_back({kind.first.second, kind.second});
  }
  const double unit = CostUnit(priced);
  LpOptions options;
  options.cost_unit = unit;
  const double floor = static_cast<double>(limit_bars) * (by_cost ? cheapest_bar : static_cast<double>(shortest_bar));
  options.known_lower = floor;
  const double known_value = by_cost ? known.cost : known.stock_length;
  if (known_value >= 0.0) options.known_upper = known_value;
  options.work_limit = WorkLimit(n);
  options.stop = stop;
  const LpBound lp = GilmoreGomoryBound(items, stock, options);
  result.lp_value = lp.value;
  result.lp_converged = lp.converged;
  result.source = "lp";
  double value = RoundUpToUnit(lp.value, unit);
  if (floor > value) {
    value = floor;
    result.source = "piece limit";
  }
  value = LeastPlanCostFrom(value, prices, unit);
  value = CoveringCost(value, known_value >= 0.0 ? known_value : total_stock, kinds, stock, sizes, unit);
  if (value > total_stock * (1.0 + 1e-9)) return None("the stock runs short");
  result.value = std::max(value, 0.0);
  return result;
}

}  // namespace segra
