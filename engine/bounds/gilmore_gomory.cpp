#include "gilmore_gomory.h"

#include <algorithm>
#include <cmath>

#include "bounds/dual_smoothing.h"
#include "bounds/first_fit.h"
#include "bounds/master_lp.h"
#include "knapsack.h"

namespace segra {

LpBound GilmoreGomoryBound(const std::vector<CsItem>& items, const std::vector<CsStock>& stock,
                           const LpOptions& options) {
  int32_t max_iterations = options.max_iterations;
  const bool rounded_up = options.rounded_up;
  const double known_lower = options.known_lower;
  const double work_limit = options.work_limit;
  LpBound result;
  if (items.empty()) {
    result.converged = true;
    return result;
  }
  double top_cost = 0.0;
  for (const CsStock& s : stock) {
    if (!(s.cost > 0.0)) return result;  // a free bar: nothing better than 0 holds
    top_cost = std::max(top_cost, s.cost);
  }
  for (const CsItem& item : items) {
    bool fits = false;
    for (const CsStock& s : stock) fits = fits || item.size <= s.capacity;
    if (!fits || item.size < 1 || item.demand < 1) return result;
  }

  // Rows in falling size, equal sizes merged. Above kMaxRows distinct sizes
  // the dense basis grows too costly: neighbouring sizes are then merged,
  // each counted at the smallest size of its group. Smaller pieces fit
  // wherever the real ones do, so the bound stays valid, a little weaker.
  constexpr size_t kMaxRows = 400;
  std::vector<CsItem> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(), [](const CsItem& a, const CsItem& b) { return a.size > b.size; });
  std::vector<CsItem> rows;
  for (const CsItem& item : sorted) {
    if (!rows.empty() && rows.back().size == item.size)
      rows.back().demand += item.demand;
    else
      rows.push_back(item);
  }
  if (rows.size() > kMaxRows) {
    int64_t total = 0;
    for (const CsItem& r : rows) total += r.demand;
    std::vector<CsItem> grouped;
    int64_t seen = 0;
    int64_t group_demand = 0;
    size_t group = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
      group_demand += rows[k].demand;
      seen += rows[k].demand;
      const bool last = k + 1 == rows.size();
      // Close the group once its share of the demand is reached.
      if (last || static_cast<double>(seen) >= static_cast<double>(total) * static_cast<double>(group + 1) /
                                                    static_cast<double>(kMaxRows)) {
        grouped.push_back({rows[k].size, group_demand});
        group_demand = 0;
        ++group;
      }
    }
    rows = std::move(grouped);
  }
  const size_t m = rows.size();

  // Costs scaled to at most 1 so that one tolerance serves every unit.
  std::vector<double> cost(stock.size());
  for (size_t j = 0; j < stock.size(); ++j) cost[j] = stock[j].cost / top_cost;

  std::vector<int64_t> sizes(m);
  std::vector<int64_t> demands(m);
  std::vector<double> demand(m);
  std::vector<double> rhs(m);
  for (size_t i = 0; i < m; ++i) {
    sizes[i] = rows[i].size;
    demands[i] = rows[i].demand;
    demand[i] = static_cast<double>(rows[i].demand);
    // A fixed pseudo-random perturbation of about a millionth.
    const double jitter = 1e-6 * (1.0 + static_cast<double>((i * 2654435761u) % 1000) / 1000.0);
    rhs[i] = demand[i] * (1.0 + jitter);
  }

  // An integer plan caps the rounded bound: the caller's, or first fit
  // decreasing on each stock kind, the cheapest of them.
  double upper = options.known_upper;
  for (size_t j = 0; j < stock.size(); ++j) {
    bool all_fit = true;
    for (const CsItem& r : rows) all_fit = all_fit && r.size <= stock[j].capacity;
    if (all_fit) upper = std::min(upper, static_cast<double>(FirstFitDecreasing(rows, stock[j].capacity)) * stock[j].cost);
  }

  // Whatever stops the search, duals give a valid bound once scaled so that
  // no pattern is worth more than its stock (Farley): with every pattern's
  // dual value at most kappa times its cost, dual value / kappa <= LP. The
  // best such bound seen is kept; a hair of slack covers rounding.
  DualSmoothing smoothing;
  auto settled = [&](double master_value) {
    if (!rounded_up) return false;
    const double lower = std::ceil(smoothing.best_bound * top_cost - 1e-6);
    return lower >= std::min(std::ceil(master_value * top_cost - 1e-6), upper);
  };

  MasterLp master(m, rhs);
  // Start from one single-item pattern per row: item i as many times as fits
  // (up to its demand) on the stock kind that makes it cheapest per copy.
  std::vector<size_t> basis(m);
  for (size_t i = 0; i < m; ++i) {
    double best = 0.0;
    int64_t copies = 0;
    size_t kind = stock.size();
    for (size_t j = 0; j < stock.size(); ++j) {
      if (sizes[i] > stock[j].capacity) continue;
      const int64_t k = std::min(demands[i], stock[j].capacity / sizes[i]);
      const double per_copy = cost[j] / static_cast<double>(k);
      if (kind == stock.size() || per_copy < best) {
        best = per_copy;
        copies = k;
        kind = j;
      }
    }
    basis[i] = master.AddColumn(cost[kind], {{static_cast<int32_t>(i), static_cast<double>(copies)}});
  }
  // A larger piece's place may always take a smaller one: the exchange
  // columns (+1 on the smaller row, -1 on the larger, cost 0) leave the
  // optimum unchanged but keep the duals falling with the size, which
  // shortens the search a great deal. With them, over-covering the smallest
  // row is enough to over-cover any.
  for (size_t i = 0; i + 1 < m; ++i)
    master.AddColumn(0.0, {{static_cast<int32_t>(i), -1.0}, {static_cast<int32_t>(i + 1), 1.0}});
  master.AddColumn(0.0, {{static_cast<int32_t>(m - 1), -1.0}});
  std::vector<std::pair<int32_t, double>> entries;
  if (!master.SetBasis(basis)) return result;

  if (max_iterations < 0) max_iterations = static_cast<int32_t>(std::min<size_t>(200000, 1000 + 40 * m));
  const int64_t max_pivots = 200000 + 400 * static_cast<int64_t>(m);
  int64_t pivots = 0;

  BoundedKnapsack knapsack;
  std::vector<int64_t> capacities;
  for (const CsStock& s : stock) capacities.push_back(s.capacity);
  std::vector<KnapsackResult> priced;
  // The first center prices every item by its size at the cheapest cost per
  // unit of capacity: no pattern is worth more than its stock then, so it
  // proves the continuous bound (L1) at once.
  double per_unit = HUGE_VAL;
  for (size_t j = 0; j < stock.size(); ++j)
    per_unit = std::min(per_unit, cost[j] / static_cast<double>(stock[j].capacity));
  smoothing.center.resize(m);
  double continuous = 0.0;
  for (size_t i = 0; i < m; ++i) {
    smoothing.center[i] = static_cast<double>(sizes[i]) * per_unit;
    continuous += smoothing.center[i] * demand[i];
  }
  smoothing.best_bound = continuous / (1.0 + 1e-10);
  for (;;) {
    const int64_t before = pivots;
    int64_t allowed = max_pivots - pivots;
    if (work_limit > 0.0)
      allowed = std::min<int64_t>(allowed, 1 + static_cast<int64_t>(std::max(0.0, work_limit - result.work) /
                                                                    static_cast<double>(m * m)));
    const bool optimal = master.Optimize(allowed, pivots);
    result.work += static_cast<double>(pivots - before) * (static_cast<double>(m * m) + master.PoolSize());
    if (!optimal) break;
    const std::vector<double>& pi = master.Duals();
    const double master_value = master.UpperValue(demand);
    if (settled(master_value)) {
      result.converged = true;
      break;
    }
    // The master's value only falls towards the LP optimum.
    if (rounded_up && std::ceil(master_value * top_cost - 1e-6) <= known_lower) break;
    if (result.iterations >= max_iterations || pivots >= max_pivots) break;
    if (work_limit > 0.0 && result.work >= work_limit) break;
    bool exact = true;
    const bool added = PriceSmoothed(pi, demand, smoothing, [&](const std::vector<double>& point) {
      double kappa = 1.0;
      bool any = false;
      knapsack.SolveAll(sizes, demands, point, capacities, priced);
      result.work += 3.0 * knapsack.work();  // a table cell costs about three basis updates
      for (size_t j = 0; j < stock.size(); ++j) {
        exact = exact && priced[j].exact;
        kappa = std::max(kappa, priced[j].upper_bound / cost[j]);
        double reduced = cost[j];
        entries.clear();
        for (size_t i = 0; i < m; ++i) {
          if (priced[j].counts[i] == 0) continue;
          reduced -= pi[i] * static_cast<double>(priced[j].counts[i]);
          entries.push_back({static_cast<int32_t>(i), static_cast<double>(priced[j].counts[i])});
        }
        if (reduced < -1e-9 && !master.Contains(entries)) {
          master.AddColumn(cost[j], entries);
          any = true;
        }
      }
      return std::make_pair(any, kappa);
    });
    ++result.iterations;
    if (!added) {
      // No pattern improves the master: the LP optimum, unless the knapsack
      // search was cut short.
      result.converged = exact && smoothing.best_bound * (1.0 + 1e-6) >= master_value;
      break;
    }
    if (settled(master_value)) {
      result.converged = true;
      break;
    }
  }
  result.value = smoothing.best_bound * top_cost;
  return result;
}

}  // namespace segra
