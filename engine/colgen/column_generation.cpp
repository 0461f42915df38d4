#include "colgen/column_generation.h"

#include <algorithm>
#include <cmath>

#include "colgen/dual_smoothing.h"
#include "colgen/master_lp.h"

namespace segra {

// The master's rows: the types with demand left (falling size), then one row
// per stock supply that can bind (kinds that share a supply share its row).
struct MasterRows {
  std::vector<int32_t> types;       // row -> type
  std::vector<int32_t> row_of;      // type -> row, -1 when none
  std::vector<int32_t> kinds;       // the kinds with supply left
  std::vector<int32_t> supply_row;  // by entry of `kinds`, -1 when the supply cannot bind
  size_t rows = 0;
};

namespace {

bool Listed(const std::vector<int32_t>& list, int32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// A row no single-type pattern can cover is covered at the start by a column
// of its own at this (scaled) cost per piece, above any bar's: the master
// leaves it as soon as real patterns cover the row. It is never fixed.
constexpr double kArtificialCost = 4.0;

// What setting up a master costs beside its pivots and pricing (its rows,
// basis and columns built, the pool scanned): some 50 microseconds, which on
// masters of a few rows is most of a solve. Uncounted, a small job's dives
// ran twenty times longer than their units said.
constexpr double kWorkPerMaster = 5e4;

// A supply binds only when it is short of the pieces left that its bars can
// hold (every bar cuts one at least) or the bars are free (the LP would take
// any number). Without `priced_rows`, only free bars get a row.
MasterRows BuildRows(const CuttingJob& job, const std::vector<int32_t>& demand, const std::vector<int32_t>& supply,
                     bool priced_rows) {
  MasterRows rows;
  rows.row_of.assign(job.types.size(), -1);
  for (size_t t = 0; t < job.types.size(); ++t) {
    if (demand[t] <= 0) continue;
    rows.row_of[t] = static_cast<int32_t>(rows.types.size());
    rows.types.push_back(static_cast<int32_t>(t));
  }
  int32_t next = static_cast<int32_t>(rows.types.size());
  std::vector<int32_t> row_of_supply(job.kinds.size(), -1);
  for (size_t j = 0; j < job.kinds.size(); ++j) {
    if (supply[j] <= 0) continue;
    rows.kinds.push_back(static_cast<int32_t>(j));
    const StockKind& kind = job.kinds[j];
    int64_t pieces = 0;
    for (int32_t t : rows.types)
      if (job.types[static_cast<size_t>(t)].size <= kind.capacity && kind.Takes(job.types[static_cast<size_t>(t)]))
        pieces += demand[static_cast<size_t>(t)];
    const size_t root = kind.share >= 0 ? static_cast<size_t>(kind.share) : j;
    const bool binds = (priced_rows && supply[j] < pieces) || !(kind.cost > 0.0);
    if (binds && row_of_supply[root] < 0) row_of_supply[root] = next++;
    rows.supply_row.push_back(binds ? row_of_supply[root] : -1);
  }
  rows.rows = static_cast<size_t>(next);
  return rows;
}

bool HasPricedRows(const CuttingJob& job, const MasterRows& rows) {
  for (size_t k = 0; k < rows.kinds.size(); ++k)
    if (rows.supply_row[k] >= 0 && job.kinds[static_cast<size_t>(rows.kinds[k])].cost > 0.0) return true;
  return false;
}

// The master's solution cuts no more bars of any supply than it holds.
bool WithinSupply(const CuttingJob& job, const std::vector<int32_t>& supply, const PatternPool& pool,
                  const ColgenResult& result) {
  std::vector<double> used(job.kinds.size(), 0.0);
  for (const auto& [id, x] : result.columns) {
    const int32_t kind = pool[id].kind;
    const int32_t share = job.kinds[static_cast<size_t>(kind)].share;
    used[static_cast<size_t>(share >= 0 ? share : kind)] += x;
  }
  for (size_t j = 0; j < used.size(); ++j)
    if (used[j] > static_cast<double>(supply[j]) * (1.0 + 1e-7) + 1e-6) return false;
  return true;
}

}  // namespace

double RoundUpToUnit(double value, double unit) {
  if (unit > 0.0) return std::ceil(value / unit - 1e-6) * unit;
  return value - 1e-9 * std::fabs(value);
}

// The bound. For duals y >= 0 of the demand rows, let z_k be a proven upper
// bound on what any allowed pattern of kind k is worth at y (the pricing's
// `upper_bound`), kappa >= 1 large enough that z_k <= kappa * c_k on every
// kind without a supply row, and y' = y / kappa. For any fractional plan x
// (A x >= d, the bars of a kind k with a supply row at most s_k):
//   c.x >= c.x - y'.(A x - d) = y'.d + sum_p (c_p - y'.a_p) x_p,
// where a pattern of an unlimited kind has c_p - y'.a_p >= c_k - z_k / kappa
// >= 0, and the patterns of a limited kind add at least
// s_k * min(0, c_k - z_k / kappa). So
//   y.d / kappa + sum over limited k of s_k * min(0, c_k - z_k / kappa)
// bounds every plan, whatever the master's state: with every kind unlimited
// it is Farley's bound. A hair of slack covers rounding.
//
// A priced supply that the master's optimum respects changes neither its
// value nor its solution, while its row makes a degenerate master slower and
// its bound weaker. So the master is first solved without those rows (a
// relaxation: its bound holds), and again with them only where its solution
// cuts more bars than a supply holds.
ColgenResult ColumnGeneration::Solve(const CuttingJob& job, const std::vector<int32_t>& demand,
                                     const std::vector<int32_t>& supply, const std::vector<int32_t>& tabu,
                                     PatternPool& pool, Pricing& pricing, const ColgenLimits& limits,
                                     double& work) {
  const MasterRows all = BuildRows(job, demand, supply, true);
  if (!HasPricedRows(job, all)) return SolveMaster(job, demand, supply, tabu, pool, pricing, limits, all, work);
  ColgenResult relaxed =
      SolveMaster(job, demand, supply, tabu, pool, pricing, limits, BuildRows(job, demand, supply, false), work);
  if (!relaxed.feasible || relaxed.too_large || WithinSupply(job, supply, pool, relaxed) ||
      work >= limits.work_end || RoundUpToUnit(relaxed.bound, job.cost_unit) >= limits.cutoff)
    return relaxed;
  ColgenResult result = SolveMaster(job, demand, supply, tabu, pool, pricing, limits, all, work);
  result.bound = std::max(result.bound, relaxed.bound);
  result.rounds += relaxed.rounds;
  return result;
}

ColgenResult ColumnGeneration::SolveMaster(const CuttingJob& job, const std::vector<int32_t>& demand,
                                           const std::vector<int32_t>& supply, const std::vector<int32_t>& tabu,
                                           PatternPool& pool, Pricing& pricing, const ColgenLimits& limits,
                                           const MasterRows& layout, double& work) {
  ColgenResult result;
  work += kWorkPerMaster;
  const std::vector<int32_t>& rows = layout.types;
  const std::vector<int32_t>& row_of = layout.row_of;
  const std::vector<int32_t>& kinds = layout.kinds;
  if (rows.empty()) {
    result.feasible = result.converged = true;
    result.bound = result.lp_value = 0.0;
    return result;
  }
  double top_cost = 0.0;
  for (int32_t j : kinds) top_cost = std::max(top_cost, job.kinds[static_cast<size_t>(j)].cost);
  if (kinds.empty() || !(top_cost > 0.0)) return result;
  const size_t mt = rows.size();
  const size_t m = layout.rows;
  if (m > kMaxMasterRows) {
    result.too_large = true;
    return result;
  }
  // Costs scaled to at most 1 so that one tolerance serves every unit.
  auto cost_of = [&](int32_t kind) { return job.kinds[static_cast<size_t>(kind)].cost / top_cost; };
  std::vector<int32_t> supply_row_of(job.kinds.size(), -1);
  std::vector<double> supply_of_row(m, 0.0);
  for (size_t k = 0; k < kinds.size(); ++k) {
    supply_row_of[static_cast<size_t>(kinds[k])] = layout.supply_row[k];
    if (layout.supply_row[k] >= 0) supply_of_row[static_cast<size_t>(layout.supply_row[k])] = supply[static_cast<size_t>(kinds[k])];
  }

  // Right-hand sides: the demand, and minus the supply. The degenerate
  // master needs a small fixed perturbation, always towards a tighter
  // problem (more demand, less supply), so that its optimum stays above the
  // LP's.
  std::vector<double> demand_d(mt), exact_rhs(m), rhs(m);
  std::vector<int64_t> row_limits(mt);
  auto jitter = [](int32_t key) {
    return 1e-6 * (1.0 + static_cast<double>((static_cast<uint32_t>(key) * 2654435761u) % 1000) / 1000.0);
  };
  for (size_t r = 0; r < mt; ++r) {
    const int32_t t = rows[r];
    demand_d[r] = demand[static_cast<size_t>(t)];
    row_limits[r] = demand[static_cast<size_t>(t)];
    exact_rhs[r] = demand_d[r];
    rhs[r] = demand_d[r] * (1.0 + jitter(t));
  }
  for (size_t row = mt; row < m; ++row) {
    exact_rhs[row] = -supply_of_row[row];
    rhs[row] = -supply_of_row[row] * (1.0 - jitter(static_cast<int32_t>(row)));
  }

  MasterLp master(m, rhs);
  std::vector<int32_t> pool_of_column;     // -1 for exchange, surplus and artificial columns
  std::vector<int32_t> column_of_pattern;  // by pool number, -1 when absent
  std::vector<std::pair<int32_t, double>> entries;
  auto is_column = [&](int32_t id) {
    return static_cast<size_t>(id) < column_of_pattern.size() && column_of_pattern[static_cast<size_t>(id)] >= 0;
  };
  auto add_pattern = [&](int32_t id) {
    if (static_cast<size_t>(id) >= column_of_pattern.size()) column_of_pattern.resize(static_cast<size_t>(id) + 1, -1);
    if (column_of_pattern[static_cast<size_t>(id)] >= 0) return column_of_pattern[static_cast<size_t>(id)];
    const Pattern& p = pool[id];
    entries.clear();
    for (const auto& [t, copies] : p.counts) entries.push_back({row_of[static_cast<size_t>(t)], copies});
    if (const int32_t s = supply_row_of[static_cast<size_t>(p.kind)]; s >= 0) entries.push_back({s, -1.0});
    const int32_t c = static_cast<int32_t>(master.AddColumn(cost_of(p.kind), entries));
    column_of_pattern[static_cast<size_t>(id)] = c;
    pool_of_column.push_back(id);
    return c;
  };
  auto add_other = [&](double cost, const std::vector<std::pair<int32_t, double>>& e) {
    pool_of_column.push_back(-1);
    return master.AddColumn(cost, e);
  };
  auto within = [&](const Pattern& p) {
    if (supply[static_cast<size_t>(p.kind)] <= 0) return false;
    for (const auto& [t, copies] : p.counts)
      if (copies > demand[static_cast<size_t>(t)]) return false;
    return true;
  };

  // The starting basis: one single-type pattern per row, as many copies as
  // can be cut (up to the demand) on the kind that makes a copy cheapest
  // among those with the bars left for it, and the surplus of every supply
  // row: feasible from the start.
  std::vector<size_t> basis(m);
  std::vector<double> bars_left = supply_of_row;
  for (size_t r = 0; r < mt; ++r) {
    const PieceType& type = job.types[static_cast<size_t>(rows[r])];
    int32_t best_id = -1;
    double best = 0.0;
    bool fits_some = false;
    for (size_t k = 0; k < kinds.size(); ++k) {
      const int32_t j = kinds[k];
      const StockKind& kind = job.kinds[static_cast<size_t>(j)];
      if (type.size > kind.capacity || !kind.Takes(type)) continue;
      fits_some = true;
      int64_t most = std::min<int64_t>(row_limits[r], kind.capacity / type.size);
      if (job.rules.max_count > 0) most = std::min(most, job.rules.max_count);
      for (int64_t copies = most; copies >= 1; --copies) {
        const int32_t srow = layout.supply_row[k];
        if (srow >= 0 && bars_left[static_cast<size_t>(srow)] * (1.0 - 1e-5) < rhs[r] / static_cast<double>(copies)) break;
        Pattern p;
        p.kind = j;
        p.counts.push_back({rows[r], static_cast<int32_t>(copies)});
        const int32_t id = pool.Add(p);
        if (!pricing.Accepts(pool, id, j)) continue;
        const double per_copy = cost_of(j) / static_cast<double>(copies);
        if (best_id < 0 || per_copy < best) {
          best = per_copy;
          best_id = id;
        }
        break;
      }
    }
    if (!fits_some) return result;  // the piece fits no bar still in supply
    if (best_id >= 0) {
      const Pattern& p = pool[best_id];
      if (const int32_t srow = supply_row_of[static_cast<size_t>(p.kind)]; srow >= 0)
        bars_left[static_cast<size_t>(srow)] -= rhs[r] / static_cast<double>(p.counts.front().second);
    }
    basis[r] = best_id >= 0 ? static_cast<size_t>(add_pattern(best_id))
                            : add_other(kArtificialCost, {{static_cast<int32_t>(r), 1.0}});
  }
  double scanned = 0.0;
  for (int32_t id = 0; id < pool.size(); ++id) {
    scanned += static_cast<double>(pool[id].counts.size()) + 1.0;
    if (!Listed(tabu, id) && within(pool[id]) && pricing.Accepts(pool, id, pool[id].kind)) add_pattern(id);
  }
  work += scanned * static_cast<double>(1 + tabu.size() / 16);
  // A larger piece's place may always take a smaller one: the exchange
  // columns (+1 on the smaller row, -1 on the larger, cost 0) leave the
  // optimum unchanged but keep the duals falling with the size, which
  // shortens the search a great deal. With them, over-covering the smallest
  // row is enough to over-cover any.
  for (size_t r = 0; r + 1 < mt; ++r)
    add_other(0.0, {{static_cast<int32_t>(r), -1.0}, {static_cast<int32_t>(r + 1), 1.0}});
  add_other(0.0, {{static_cast<int32_t>(mt - 1), -1.0}});
  for (size_t row = mt; row < m; ++row) basis[row] = add_other(0.0, {{static_cast<int32_t>(row), -1.0}});
  const bool started = master.SetBasis(basis);
  work += master.RefactorWork();
  if (!started) return result;
  result.feasible = true;

  const double unit = job.cost_unit / top_cost;
  const bool any_limited = m > mt;
  // Smoothing centre: every piece priced by its size at the cheapest cost per
  // unit of capacity. With every kind unlimited it proves the continuous
  // bound at once.
  double per_unit = HUGE_VAL;
  for (int32_t j : kinds)
    if (cost_of(j) > 0.0)
      per_unit = std::min(per_unit, cost_of(j) / static_cast<double>(job.kinds[static_cast<size_t>(j)].capacity));
  DualSmoothing smoothing;
  smoothing.center.resize(mt);
  double continuous = 0.0;
  for (size_t r = 0; r < mt; ++r) {
    smoothing.center[r] = static_cast<double>(job.types[static_cast<size_t>(rows[r])].size) * per_unit;
    continuous += smoothing.center[r] * demand_d[r];
  }
  if (!any_limited) smoothing.best_bound = continuous / (1.0 + 1e-10);

  const int64_t max_pivots = limits.max_pivots > 0 ? limits.max_pivots : 20000 + 200 * static_cast<int64_t>(m);
  const int32_t max_rounds = limits.max_rounds > 0 ? limits.max_rounds : 200 + 4 * static_cast<int32_t>(m);
  const double m2 = static_cast<double>(m) * static_cast<double>(m);
  auto rounded = [&](double scaled) { return RoundUpToUnit(scaled, unit) * top_cost; };
  PricingQuery query;
  query.job = &job;
  query.rows = &rows;
  query.limits = &row_limits;
  query.pool = &pool;
  std::vector<double> pi_demand(mt), least_reduced(m);
  int64_t pivots = 0;
  double refactored = master.RefactorWork();
  double master_value = HUGE_VAL;
  for (;;) {
    const int64_t before = pivots;
    const int64_t allowed = std::min<int64_t>(
        max_pivots - pivots, 1 + static_cast<int64_t>(std::min(1e15, std::max(0.0, limits.work_end - work) / m2)));
    const bool optimal = master.Optimize(allowed, pivots);
    work += static_cast<double>(pivots - before) * (m2 + master.PoolSize()) + master.RefactorWork() - refactored;
    refactored = master.RefactorWork();
    if (!optimal || pivots >= max_pivots) break;
    const std::vector<double>& pi = master.Duals();
    master_value = master.UpperValue(exact_rhs);
    // Done once the bound rounds up to the master's value: more columns
    // could not change the rounded LP.
    if (RoundUpToUnit(smoothing.best_bound, unit) >= RoundUpToUnit(master_value, unit) - 1e-9) {
      result.converged = true;
      break;
    }
    if (rounded(smoothing.best_bound) >= limits.cutoff) break;
    if (rounded(master_value) <= limits.known_lower) break;
    if (result.rounds >= max_rounds || work >= limits.work_end || limits.stop()) break;
    std::copy(pi.begin(), pi.begin() + static_cast<std::ptrdiff_t>(mt), pi_demand.begin());
    const bool added = PriceSmoothed(pi_demand, demand_d, smoothing, [&](const std::vector<double>& point,
                                                                         double dual_value) {
      // With one kind, the best column already in the master is a floor for
      // the pricing (a hair lower, for the other order of the sums).
      query.values = &point;
      query.floor = 0.0;
      if (kinds.size() == 1) {
        for (int32_t id : pool_of_column) {
          if (id < 0) continue;
          double value = 0.0;
          for (const auto& [t, copies] : pool[id].counts)
            value += point[static_cast<size_t>(row_of[static_cast<size_t>(t)])] * copies;
          query.floor = std::max(query.floor, value * (1.0 - 1e-9));
        }
        work += static_cast<double>(pool_of_column.size());
      }
      pricing.Price(query, kinds, priced_, work);
      double kappa = 1.0;
      for (size_t k = 0; k < kinds.size(); ++k)
        if (layout.supply_row[k] < 0) kappa = std::max(kappa, priced_[k].upper_bound / cost_of(kinds[k]));
      // Each supply row adds its supply times the least reduced cost of its
      // kinds' patterns at the scaled point, where that is negative.
      least_reduced.assign(m, 0.0);
      for (size_t k = 0; k < kinds.size(); ++k)
        if (const int32_t srow = layout.supply_row[k]; srow >= 0)
          least_reduced[static_cast<size_t>(srow)] =
              std::min(least_reduced[static_cast<size_t>(srow)],
                       cost_of(kinds[k]) - priced_[k].upper_bound * (1.0 + 1e-10) / kappa);
      double bound = dual_value / (kappa * (1.0 + 1e-10));
      for (size_t row = mt; row < m; ++row) bound += supply_of_row[row] * least_reduced[row];
      bool any = false;
      for (size_t k = 0; k < kinds.size(); ++k) {
        const int32_t kind = kinds[k];
        const int32_t srow = layout.supply_row[k];
        const double supply_dual = srow >= 0 ? pi[static_cast<size_t>(srow)] : 0.0;
        auto offer = [&](const std::vector<int64_t>& counts, bool checked) {
          double reduced = cost_of(kind) + supply_dual;
          bool empty = true;
          for (size_t r = 0; r < mt; ++r) {
            if (counts[r] == 0) continue;
            empty = false;
            reduced -= pi[r] * static_cast<double>(counts[r]);
          }
          if (empty || reduced >= -1e-9) return;
          const int32_t id = pool.Add(PatternOf(rows, counts, kind));
          if (is_column(id) || Listed(tabu, id) || (!checked && !pricing.Accepts(pool, id, kind))) return;
          add_pattern(id);
          any = true;
        };
        offer(priced_[k].counts, true);
        // The pricing's other good patterns enter too when they improve.
        for (const std::vector<int64_t>& counts : priced_[k].more) offer(counts, false);
      }
      return std::make_pair(any, bound);
    });
    ++result.rounds;
    if (!added) {
      // No pattern improves the master: the LP optimum, unless the pricing
      // was not exact.
      result.converged = smoothing.best_bound * (1.0 + 1e-6) >= master_value;
      break;
    }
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
