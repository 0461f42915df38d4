#include "gilmore_gomory.h"

#include <algorithm>
#include <cmath>

#include "bounds/first_fit.h"
#include "colgen/column_generation.h"

namespace segra {

namespace {

// Rows in falling size, equal sizes merged. Above kMaxRows distinct sizes
// the dense basis grows too costly: neighbouring sizes are then merged,
// each counted at the smallest size of its group. Smaller pieces fit
// wherever the real ones do, so the bound stays valid, a little weaker; so
// does a merged row's level, the lowest of its items'.
constexpr size_t kMaxRows = 400;

std::vector<CsItem> MergedRows(const std::vector<CsItem>& items) {
  std::vector<CsItem> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(), [](const CsItem& a, const CsItem& b) { return a.size > b.size; });
  std::vector<CsItem> rows;
  for (const CsItem& item : sorted) {
    if (!rows.empty() && rows.back().size == item.size) {
      rows.back().demand += item.demand;
      rows.back().level = std::min(rows.back().level, item.level);
    } else {
      rows.push_back(item);
    }
  }
  if (rows.size() <= kMaxRows) return rows;
  int64_t total = 0;
  for (const CsItem& r : rows) total += r.demand;
  std::vector<CsItem> grouped;
  int64_t seen = 0;
  int64_t group_demand = 0;
  int32_t group_level = INT32_MAX;
  size_t group = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    group_demand += rows[k].demand;
    group_level = std::min(group_level, rows[k].level);
    seen += rows[k].demand;
    const bool last = k + 1 == rows.size();
    // Close the group once its share of the demand is reached.
    if (last || static_cast<double>(seen) >=
                    static_cast<double>(total) * static_cast<double>(group + 1) / static_cast<double>(kMaxRows)) {
      grouped.push_back({rows[k].size, group_demand, group_level});
      group_demand = 0;
      group_level = INT32_MAX;
      ++group;
    }
  }
  return grouped;
}

}  // namespace

LpBound GilmoreGomoryBound(const std::vector<CsItem>& items, const std::vector<CsStock>& stock,
                           const LpOptions& options) {
  LpBound result;
  if (items.empty()) {
    result.converged = true;
    return result;
  }
  for (const CsStock& s : stock)
    if (!(s.cost > 0.0) && s.supply < 0) return result;  // free bars at will: nothing better than 0 holds
  for (const CsItem& item : items) {
    bool fits = false;
    for (const CsStock& s : stock) fits = fits || (item.size <= s.capacity && s.supply != 0 && item.level <= s.max_level);
    if (!fits || item.size < 1 || item.demand < 1) return result;
  }
  const std::vector<CsItem> rows = MergedRows(items);
  int64_t pieces = 0;
  for (const CsItem& r : rows) pieces += r.demand;

  CuttingJob job;
  std::vector<int32_t> demand, supply;
  for (const CsItem& r : rows) {
    PieceType type;
    type.size = r.size;
    type.level = r.level;
    job.types.push_back(type);
    demand.push_back(static_cast<int32_t>(std::min<int64_t>(r.demand, INT32_MAX)));
  }
  for (const CsStock& s : stock) {
    StockKind kind;
    kind.capacity = s.capacity;
    kind.cost = s.cost;
    kind.max_level = s.max_level;
    kind.share = s.share;
    job.kinds.push_back(kind);
    supply.push_back(static_cast<int32_t>(s.supply < 0 ? std::min<int64_t>(pieces, INT32_MAX) : std::min<int64_t>(s.supply, INT32_MAX)));
  }
  job.cost_unit = options.cost_unit > 0.0 ? options.cost_unit : options.rounded_up ? 1.0 : 0.0;

  // An integer plan caps the rounded bound: the caller's, or first fit
  // decreasing on each stock kind that has the bars for it, the cheapest.
  double upper = options.known_upper;
  for (size_t j = 0; j < stock.size(); ++j) {
    bool all_fit = true;
    for (const CsItem& r : rows) all_fit = all_fit && r.size <= stock[j].capacity && r.level <= stock[j].max_level;
    if (!all_fit) continue;
    const int64_t bars = FirstFitDecreasing(rows, stock[j].capacity);
    if (stock[j].supply < 0 || bars <= stock[j].supply) upper = std::min(upper, static_cast<double>(bars) * stock[j].cost);
  }

  const size_t m = rows.size() + stock.size();
  ColgenLimits limits;
  if (options.work_limit > 0.0) limits.work_end = options.work_limit;
  limits.stop = options.stop;
  if (job.cost_unit > 0.0) {
    limits.cutoff = upper - 0.5 * job.cost_unit;
    limits.known_lower = options.known_lower;
  }
  limits.max_rounds = options.max_iterations >= 0 ? std::max(options.max_iterations, 1)
                                                  : static_cast<int32_t>(std::min<size_t>(200000, 1000 + 40 * m));
  limits.max_pivots = 200000 + 400 * static_cast<int64_t>(m);
  PatternPool pool;
  KnapsackPricing pricing;
  ColumnGeneration colgen;
  const ColgenResult lp = colgen.Solve(job, demand, supply, {}, pool, pricing, limits, result.work);
  result.value = lp.bound;
  result.iterations = lp.rounds;
  // Settled: the LP optimum, its rounded value, or a bound that meets a plan.
  result.converged = lp.converged || (job.cost_unit > 0.0 && RoundUpToUnit(lp.bound, job.cost_unit) >= upper - 1e-9);
  return result;
}

}  // namespace segra
