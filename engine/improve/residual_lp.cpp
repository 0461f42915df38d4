#include "improve/residual_lp.h"

#include <algorithm>
#include <cmath>

#include "bounds/dual_smoothing.h"
#include "bounds/master_lp.h"

namespace segra {

namespace {

bool Listed(const std::vector<int32_t>& list, int32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Rounds a cost up to the next possible plan cost.
double RoundUp(double value, double unit) {
  if (unit > 0.0) return std::ceil(value / unit - 1e-6) * unit;
  return value * (1.0 - 1e-9);
}

// A row no single-type pattern can cover is covered at the start by a column
// of its own at this (scaled) cost per piece, above any bar's: the master
// leaves it as soon as real patterns cover the row. It is never fixed.
constexpr double kArtificialCost = 4.0;
// Patterns a kind's pricing may find uncuttable in one round before it gives
// up on the kind for that round.
constexpr int32_t kMaxRefusals = 8;

}  // namespace

ResidualSolution ResidualLp::Solve(const CuttingJob& job, const std::vector<int32_t>& demand,
                                   const std::vector<int32_t>& supply, const std::vector<int32_t>& tabu,
                                   PatternPool& pool, PatternFit& fit, double cutoff, const StopCheck& stop,
                                   double& work) {
  ResidualSolution result;
  std::vector<int32_t> rows;  // row -> type, falling size
  std::vector<int32_t> row_of(job.types.size(), -1);
  for (size_t t = 0; t < job.types.size(); ++t) {
    if (demand[t] <= 0) continue;
    row_of[t] = static_cast<int32_t>(rows.size());
    rows.push_back(static_cast<int32_t>(t));
  }
  std::vector<int32_t> kinds;
  double top_cost = 0.0;
  for (size_t j = 0; j < job.kinds.size(); ++j) {
    if (supply[j] <= 0) continue;
    kinds.push_back(static_cast<int32_t>(j));
    top_cost = std::max(top_cost, job.kinds[j].cost);
  }
  if (rows.empty()) {
    result.feasible = true;
    return result;
  }
  if (kinds.empty() || !(top_cost > 0.0)) return result;
  const size_t m = rows.size();
  // Costs scaled to at most 1 so that one tolerance serves every unit.
  auto cost_of = [&](int32_t kind) { return job.kinds[static_cast<size_t>(kind)].cost / top_cost; };

  std::vector<double> demand_d(m), rhs(m);
  std::vector<int64_t> limits(m);
  for (size_t r = 0; r < m; ++r) {
    const int32_t t = rows[r];
    demand_d[r] = demand[static_cast<size_t>(t)];
    limits[r] = demand[static_cast<size_t>(t)];
    // The degenerate master needs a small fixed perturbation (see the bound).
    const double jitter = 1e-6 * (1.0 + static_cast<double>((static_cast<uint32_t>(t) * 2654435761u) % 1000) / 1000.0);
    rhs[r] = demand_d[r] * (1.0 + jitter);
  }

  MasterLp master(m, rhs);
  std::vector<int32_t> pool_of_column;        // -1 for exchange and artificial columns
  std::vector<int32_t> column_of_pattern;     // by pool number, -1 when absent
  std::vector<std::pair<int32_t, double>> entries;
  auto add_pattern = [&](int32_t id) {
    if (static_cast<size_t>(id) >= column_of_pattern.size()) column_of_pattern.resize(static_cast<size_t>(id) + 1, -1);
    if (column_of_pattern[static_cast<size_t>(id)] >= 0) return column_of_pattern[static_cast<size_t>(id)];
    const Pattern& p = pool[id];
    entries.clear();
    for (const auto& [t, copies] : p.counts) entries.push_back({row_of[static_cast<size_t>(t)], copies});
    const int32_t c = static_cast<int32_t>(master.AddColumn(cost_of(p.kind), entries));
    column_of_pattern[static_cast<size_t>(id)] = c;
    pool_of_column.push_back(id);
    return c;
  };
  auto within = [&](const Pattern& p) {
    if (supply[static_cast<size_t>(p.kind)] <= 0) return false;
    for (const auto& [t, copies] : p.counts)
      if (copies > demand[static_cast<size_t>(t)]) return false;
    return true;
  };

  // The starting basis: one single-type pattern per row, as many copies as
  // can be cut (up to the demand) on the kind that makes a copy cheapest.
  std::vector<size_t> basis(m);
  for (size_t r = 0; r < m; ++r) {
    const PieceType& type = job.types[static_cast<size_t>(rows[r])];
    int32_t best_id = -1;
    double best = 0.0;
    bool fits_some = false;
    for (int32_t j : kinds) {
      const StockKind& kind = job.kinds[static_cast<size_t>(j)];
      if (type.size > kind.capacity) continue;
      fits_some = true;
      int64_t most = std::min<int64_t>(limits[r], kind.capacity / type.size);
      if (job.rules.max_count > 0) most = std::min(most, job.rules.max_count);
      for (int64_t k = most; k >= 1; --k) {
        Pattern p;
        p.kind = j;
        p.counts.push_back({rows[r], static_cast<int32_t>(k)});
        const int32_t id = pool.Add(p);
        if (!fit.Allows(pool, id, j)) continue;
        const double per_copy = cost_of(j) / static_cast<double>(k);
        if (best_id < 0 || per_copy < best) {
          best = per_copy;
          best_id = id;
        }
        break;
      }
    }
    if (!fits_some) return result;  // the piece fits no bar still in supply
    if (best_id >= 0) {
      basis[r] = static_cast<size_t>(add_pattern(best_id));
    } else {
      basis[r] = master.AddColumn(kArtificialCost, {{static_cast<int32_t>(r), 1.0}});
      pool_of_column.push_back(-1);
    }
  }
  for (int32_t id = 0; id < pool.size(); ++id)
    if (!Listed(tabu, id) && within(pool[id]) && fit.Allows(pool, id, pool[id].kind)) add_pattern(id);
  // The exchange columns of the bound: a larger piece's place may take a
  // smaller one.
  for (size_t r = 0; r + 1 < m; ++r) {
    master.AddColumn(0.0, {{static_cast<int32_t>(r), -1.0}, {static_cast<int32_t>(r + 1), 1.0}});
    pool_of_column.push_back(-1);
  }
  master.AddColumn(0.0, {{static_cast<int32_t>(m - 1), -1.0}});
  pool_of_column.push_back(-1);
  if (!master.SetBasis(basis)) return result;
  result.feasible = true;

  const double unit = job.cost_unit / top_cost;
  // Smoothing centre: every piece priced by its size at the cheapest cost per
  // unit of capacity proves the continuous bound at once.
  double per_unit = HUGE_VAL;
  for (int32_t j : kinds)
    per_unit = std::min(per_unit, cost_of(j) / static_cast<double>(job.kinds[static_cast<size_t>(j)].capacity));
  DualSmoothing smoothing;
  smoothing.center.resize(m);
  for (size_t r = 0; r < m; ++r) {
    smoothing.center[r] = static_cast<double>(job.types[static_cast<size_t>(rows[r])].size) * per_unit;
    smoothing.best_bound += smoothing.center[r] * demand_d[r];
  }
  smoothing.best_bound /= 1.0 + 1e-10;

  // The patterns `kind`'s pricing must not choose again: those found
  // uncuttable, in copies by row.
  auto collect_refused = [&](int32_t kind) {
    refused_.clear();
    for (int32_t id : fit.Refused(kind)) {
      std::vector<int64_t> counts(m, 0);
      bool inside = true;
      for (const auto& [t, copies] : pool[id].counts) {
        if (row_of[static_cast<size_t>(t)] < 0) inside = false;
        if (!inside) break;
        counts[static_cast<size_t>(row_of[static_cast<size_t>(t)])] = copies;
      }
      if (inside) refused_.push_back(std::move(counts));
    }
  };
  PricedPattern again;

  const int64_t max_pivots = 20000 + 200 * static_cast<int64_t>(m);
  const int32_t max_rounds = 200 + 4 * static_cast<int32_t>(m);
  int64_t pivots = 0;
  double master_value = HUGE_VAL;
  for (int32_t round = 0; round < max_rounds; ++round) {
    const int64_t before = pivots;
    const bool optimal = master.Optimize(max_pivots - pivots, pivots);
    work += static_cast<double>(pivots - before) * (static_cast<double>(m * m) + master.PoolSize());
    if (!optimal || pivots >= max_pivots) break;
    const std::vector<double>& pi = master.Duals();
    master_value = master.UpperValue(demand_d);
    // Done once the bound rounds up to the master's value: more columns
    // could not change the rounded LP.
    if (RoundUp(smoothing.best_bound, unit) >= RoundUp(master_value, unit) - 1e-9) break;
    if (RoundUp(smoothing.best_bound, unit) * top_cost >= cutoff || stop()) break;
    const bool added = PriceSmoothed(pi, demand_d, smoothing, [&](const std::vector<double>& point) {
      // With one kind, the best column already in the master is a floor for
      // the pricing (a hair lower, for the other order of the sums).
      double floor = 0.0;
      if (kinds.size() == 1) {
        for (int32_t id : pool_of_column) {
          if (id < 0) continue;
          double value = 0.0;
          for (const auto& [t, copies] : pool[id].counts)
            value += point[static_cast<size_t>(row_of[static_cast<size_t>(t)])] * copies;
          floor = std::max(floor, value * (1.0 - 1e-9));
        }
      }
      pricing_.Price(job, rows, limits, point, kinds, priced_, work, floor);
      double kappa = 1.0;
      bool any = false;
      for (size_t k = 0; k < kinds.size(); ++k) {
        const int32_t kind = kinds[k];
        const PricedPattern* priced = &priced_[k];
        for (int32_t refusals = 0;; ++refusals) {
          Pattern p;
          p.kind = kind;
          for (size_t r = 0; r < m; ++r)
            if (priced->counts[r] != 0) p.counts.push_back({rows[r], static_cast<int32_t>(priced->counts[r])});
          if (p.counts.empty()) break;
          // Rows hold types in falling size, so the counts come in rising type order.
          const int32_t id = pool.Add(p);
          if (fit.Allows(pool, id, kind)) {
            double reduced = cost_of(kind);
            for (size_t r = 0; r < m; ++r) reduced -= pi[r] * static_cast<double>(priced->counts[r]);
            const bool known = static_cast<size_t>(id) < column_of_pattern.size() &&
                               column_of_pattern[static_cast<size_t>(id)] >= 0;
            if (reduced < -1e-9 && !Listed(tabu, id) && !known) {
              add_pattern(id);
              any = true;
            }
            break;
          }
          // Uncuttable: the next best pattern of the kind. Each answer bounds
          // the cuttable patterns, the last one the closest.
          if (refusals >= kMaxRefusals) break;
          collect_refused(kind);
          pricing_.PriceExcluding(job, rows, limits, point, kind, refused_, again, work);
          priced = &again;
        }
        kappa = std::max(kappa, priced->upper_bound / cost_of(kind));
        // The pricing's other good patterns enter too when they improve.
        for (const std::vector<int64_t>& counts : priced_[k].more) {
          Pattern p;
          p.kind = kind;
          double reduced = cost_of(kind);
          for (size_t r = 0; r < m; ++r) {
            if (counts[r] == 0) continue;
            p.counts.push_back({rows[r], static_cast<int32_t>(counts[r])});
            reduced -= pi[r] * static_cast<double>(counts[r]);
          }
          if (p.counts.empty() || reduced >= -1e-9) continue;
          const int32_t id = pool.Add(p);
          const bool known = static_cast<size_t>(id) < column_of_pattern.size() &&
                             column_of_pattern[static_cast<size_t>(id)] >= 0;
          if (known || Listed(tabu, id) || !fit.Allows(pool, id, kind)) continue;
          add_pattern(id);
          any = true;
        }
      }
      return std::make_pair(any, kappa);
    });
    if (!added) break;
  }
  result.bound = smoothing.best_bound * top_cost;
  result.lp_value = master_value * top_cost;
  for (size_t c = 0; c < pool_of_column.size(); ++c) {
    if (pool_of_column[c] < 0) continue;
    const double x = master.Value(c);
    if (x > 1e-9) result.columns.push_back({pool_of_column[c], x});
  }
  std::sort(result.columns.begin(), result.columns.end());
  return result;
}

}  // namespace segra
