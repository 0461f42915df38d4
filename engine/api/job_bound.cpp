#include "api/job_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace segra {

// Every piece takes at least its own length of some bar (saw cuts and joint
// allowances only add), unless nested mitres can share material: then there
// is no such bound (-1). So the bars cut must offer at least the pieces' total
// length, each bar less its trim. Buying that capacity at the least cost, bars
// taken fractionally by cost per unit of length, is a lower bound on the cost.
// Priced bars must hold what the free bars cannot: the length beyond the free
// bars' capacity, and every piece longer than the longest free bar. At least
// ceil(that / longest priced capacity) priced bars are cut, each costing at
// least the cheapest: a second bound, which is what remains useful when free
// offcuts come first.
double CapacityCostBound(const Job& job, const Options& o) {
  if (o.length_search_min > 0) return -1;
  double demand = 0;
  for (const Piece& p : job.pieces) {
    if (o.profile_height > 0 && (p.angle1 != 90.0 || p.angle2 != 90.0)) return -1;
    demand += double(p.length) * p.quantity;
  }
  double longest_free = 0;
  for (const Stock& t : job.stock)
    if (t.cost == 0) longest_free = std::max(longest_free, double(t.length) - o.trim);
  double too_long_for_free = 0;
  for (const Piece& p : job.pieces)
    if (p.length > longest_free) too_long_for_free += double(p.length) * p.quantity;
  struct Kind {
    double unit, capacity, count, cost;
  };
  std::vector<Kind> kinds;
  double free_capacity = 0, longest_priced = 0, cheapest_priced = std::numeric_limits<double>::infinity();
  for (const Stock& t : job.stock) {
    const double capacity = double(t.length) - o.trim;
    if (capacity <= 0) continue;
    kinds.push_back({t.cost / capacity, capacity, double(t.quantity), t.cost});
    if (t.cost == 0) {
      free_capacity += capacity * t.quantity;
    } else {
      longest_priced = std::max(longest_priced, capacity);
      cheapest_priced = std::min(cheapest_priced, t.cost);
    }
  }
  std::stable_sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) { return a.unit < b.unit; });
  double fractional = 0, rest = demand;
  for (const Kind& k : kinds) {
    const double take = std::min(rest, k.capacity * k.count);
    fractional += take * k.unit;
    rest -= take;
    if (rest <= 0) break;
  }
  if (rest > 0) return -1;  // too little stock: no plan cuts every piece
  const double priced_demand = std::max(demand - free_capacity, too_long_for_free);
  double whole = 0;
  if (priced_demand > 0 && longest_priced > 0)
    whole = std::ceil(priced_demand / longest_priced - 1e-9) * cheapest_priced;
  return std::max(fractional, whole);
}

// In bars, no bar is longer than the longest, so the proven length needs at
// least that many.
LowerBound WithRunProof(const TSegraInput& engine, double proven, LowerBound bound) {
  if (!(proven > 0.0) || bound.kind == LowerBoundKind::kNone) return bound;
  double value = proven;
  if (bound.kind == LowerBoundKind::kBars) {
    int64_t longest = 0;
    const int32_t count = std::min<int32_t>(engine.stock.count, static_cast<int32_t>(engine.stock.items.size()));
    for (int32_t s = 0; s < count; ++s) longest = std::max<int64_t>(longest, engine.stock[s].length);
    if (longest <= 0) return bound;
    value = std::ceil(proven / static_cast<double>(longest) - 1e-9);
  }
  if (value > bound.value) {
    bound.value = value;
    bound.source = "search";
  }
  return bound;
}

Bound JobBound(const TSegraInput& engine, const Job& job, const Options& o, const LowerBound& bound,
               int64_t pieces_placed) {
  Bound b;
  b.source = bound.source;
  // Every placed piece is one the bound counts; fewer placed means the plan
  // left out pieces the bound has to cover, and the two do not compare.
  if (bound.kind != LowerBoundKind::kNone && pieces_placed < bound.pieces) {
    b.source = "pieces the bound counts are left unplaced";
  } else if (bound.kind == LowerBoundKind::kBars) {
    b.kind = BoundKind::kBars;
    b.value = bound.value;
  } else if (bound.kind == LowerBoundKind::kStockCost) {
    b.kind = BoundKind::kStockCost;
    b.value = bound.value;
    if (const double capacity = CapacityCostBound(job, o); capacity > b.value) {
      b.value = capacity;
      b.source = "capacity";
    }
  } else if (bound.kind == LowerBoundKind::kStockLength) {
    // The engine's bars are the stock less the trim. A plan needs at least
    // value / longest of them, each losing the trim on top.
    int64_t longest = 0;
    const int32_t count = std::min<int32_t>(engine.stock.count, static_cast<int32_t>(engine.stock.items.size()));
    for (int32_t s = 0; s < count; ++s) longest = std::max<int64_t>(longest, engine.stock[s].length);
    const double trim = o.trim;
    const double bars = longest > 0 ? std::ceil(bound.value / static_cast<double>(longest) - 1e-9) : 0.0;
    b.kind = BoundKind::kStockLength;
    b.value = bound.value + trim * bars;
  }
  return b;
}

void UpdateGap(Bound& b, double bars, double stock_used, double cost) {
  switch (b.kind) {
    case BoundKind::kNone: b.used = b.gap = b.gap_percent = 0.0; return;
    case BoundKind::kBars: b.used = bars; break;
    case BoundKind::kStockLength: b.used = stock_used; break;
    case BoundKind::kStockCost: b.used = cost; break;
  }
  // A cost bound of nothing (free offcuts could in principle cut every piece)
  // says nothing about a plan that buys: no bound rather than "100 %".
  if (b.kind == BoundKind::kStockCost && b.value <= 0.0 && b.used > 0.0) {
    b = Bound{};
    b.source = "free stock could hold every piece";
    return;
  }
  b.gap = std::max(b.used - b.value, 0.0);
  // Costs carry rounding; a gap of a hair is none.
  if (b.gap <= 1e-9 * std::max(1.0, b.used)) b.gap = 0.0;
  b.gap_percent = b.used > 0.0 ? b.gap / b.used * 100.0 : 0.0;
}

}  // namespace segra
