#include "colgen/branch_node.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "colgen/master_lp.h"

namespace segra {

namespace {

// Scaled cost of an artificial column: one unit of a demand row or of a
// branch's lower bound is never worth more than a bar (cost at most 1), so
// the master leaves the artificials once patterns can do their work.
constexpr double kArtificialCost = 8.0;
// Patterns priced per kind and round at most.
constexpr size_t kColumnsPerRound = 12;

bool Closed(const std::map<Arc, bool>& closed, const std::vector<Arc>& arcs) {
  for (const Arc& a : arcs)
    if (closed.count(a)) return true;
  return false;
}

}  // namespace

bool TreeApplies(const CuttingJob& job) {
  if (job.mitred || job.rules.Any() || job.types.empty()) return false;
  for (size_t k = 0; k < job.kinds.size(); ++k)
    if (!ArcPricing::Fits(job, job.types.size(), static_cast<int32_t>(k))) return false;
  return true;
}

// The bound. Let y >= 0 be the duals of the demand rows and the branch rows
// (all of the form  row . x >= b: a branch's upper bound U is  -flow >= -U),
// z_k the best value of any pattern of kind k the node allows at y (the arc
// pricing is exact), kappa >= 1 with z_k <= kappa c_k on every kind without
// a supply row, and y' = y / kappa. Every plan x of the node has A x >= b,
// so  c.x >= y'.b + sum_p (c_p - y'.a_p) x_p;  a pattern of a kind without a
// supply row adds >= 0, and those of a kind with supply s_k add at least
// s_k min(0, c_k - z_k / kappa). A hair of slack covers rounding.
NodeResult BranchNode::Solve(const CuttingJob& job, const std::vector<ArcBound>& bounds, const NodeStart* start,
                             PatternPool& pool, const NodeLimits& limits, double& work) {
  NodeResult result;
  // Rows: the types, the branches' lower and upper bounds (an arc closed to
  // every pattern keeps its row of bound 0, for the children's start), the
  // supplies that get one.
  std::vector<int32_t> rows(job.types.size());
  for (size_t t = 0; t < rows.size(); ++t) rows[t] = static_cast<int32_t>(t);
  const size_t mt = rows.size();
  std::vector<RowKey> keys;
  std::vector<double> rhs;
  for (size_t t = 0; t < mt; ++t) {
    keys.push_back({0, Arc{0, static_cast<int32_t>(t), 0}, 0});
    rhs.push_back(job.types[t].count());
  }
  std::map<Arc, bool> closed;
  std::map<Arc, std::vector<size_t>> rows_of_arc;
  for (const ArcBound& b : bounds) {
    if (b.high <= 0) closed[b.arc] = true;
    if (b.low > 0) {
      rows_of_arc[b.arc].push_back(keys.size());
      keys.push_back({1, b.arc, 1});
      rhs.push_back(static_cast<double>(b.low));
    }
    if (b.high < INT64_MAX) {
      rows_of_arc[b.arc].push_back(keys.size());
      keys.push_back({1, b.arc, -1});
      rhs.push_back(-static_cast<double>(b.high));
    }
  }
  std::vector<int32_t> supply_row(job.kinds.size(), -1);
  double top_cost = 0.0;
  for (size_t k = 0; k < job.kinds.size(); ++k) {
    top_cost = std::max(top_cost, job.kinds[k].cost);
    if (limits.supply_rows[k] || !(job.kinds[k].cost > 0.0)) {
      supply_row[k] = static_cast<int32_t>(keys.size());
      keys.push_back({2, Arc{static_cast<int32_t>(k), 0, 0}, 0});
      rhs.push_back(-job.kinds[k].supply());
    }
  }
  const size_t m = keys.size();
  if (!(top_cost > 0.0)) return result;
  auto cost_of = [&](int32_t kind) { return job.kinds[static_cast<size_t>(kind)].cost / top_cost; };
  auto sign_of = [&](size_t row) { return static_cast<double>(keys[row].sign); };

  MasterLp master(m, rhs);
  std::vector<int32_t> pool_of_column;
  std::vector<int32_t> column_of_pattern;
  std::vector<std::pair<int32_t, double>> entries;
  // The keys of a pattern's branch rows: its arcs and its kind's bars.
  auto branch_arcs = [&](const Pattern& p) {
    ArcsOf(job, p, arcs_);
    arcs_.push_back(KindBars(p.kind));
  };
  auto pattern_entries = [&](const Pattern& p) {
    entries.clear();
    for (const auto& [t, copies] : p.counts) entries.push_back({t, static_cast<double>(copies)});
    branch_arcs(p);
    for (const Arc& a : arcs_)
      if (auto it = rows_of_arc.find(a); it != rows_of_arc.end())
        for (size_t row : it->second) entries.push_back({static_cast<int32_t>(row), sign_of(row)});
    if (const int32_t s = supply_row[static_cast<size_t>(p.kind)]; s >= 0) entries.push_back({s, -1.0});
    std::sort(entries.begin(), entries.end());
  };
  auto add_pattern = [&](int32_t id) {
    if (static_cast<size_t>(id) >= column_of_pattern.size()) column_of_pattern.resize(static_cast<size_t>(id) + 1, -1);
    if (column_of_pattern[static_cast<size_t>(id)] >= 0) return false;
    pattern_entries(pool[id]);
    column_of_pattern[static_cast<size_t>(id)] = static_cast<int32_t>(master.AddColumn(cost_of(pool[id].kind), entries));
    pool_of_column.push_back(id);
    return true;
  };
  auto allowed = [&](const Pattern& p) {
    if (job.kinds[static_cast<size_t>(p.kind)].supply() <= 0) return false;
    for (const auto& [t, copies] : p.counts)
      if (copies > job.types[static_cast<size_t>(t)].count()) return false;
    if (closed.count(KindBars(p.kind))) return false;
    ArcsOf(job, p, arcs_);
    return !Closed(closed, arcs_);
  };

  // Every row has a surplus (cost 0) and an artificial column (+1 at a
  // price no pattern reaches): column 2 row and 2 row + 1.
  for (size_t row = 0; row < m; ++row) {
    pool_of_column.push_back(-1);
    master.AddColumn(0.0, {{static_cast<int32_t>(row), -1.0}});
    pool_of_column.push_back(-1);
    master.AddColumn(kArtificialCost, {{static_cast<int32_t>(row), 1.0}});
  }
  auto slack = [](size_t row, bool artificial) { return 2 * row + (artificial ? 1 : 0); };
  double scanned = 0.0;
  for (int32_t id = 0; id < pool.size(); ++id) {
    scanned += static_cast<double>(pool[id].counts.size()) + 1.0;
    if (allowed(pool[id])) add_pattern(id);
  }
  work += scanned;

  // The parent's basis with the new rows' surplus or artificial, if that
  // makes a feasible start; else the artificial of every row that needs
  // one and the surplus of the others.
  bool started = false;
  if (start) {
    std::map<RowKey, size_t> row_of_key;
    for (size_t row = 0; row < m; ++row) row_of_key[keys[row]] = row;
    std::vector<size_t> basis;
    for (const BasisColumn& b : start->basis) {
      if (b.pattern >= 0) {
        add_pattern(b.pattern);
        basis.push_back(static_cast<size_t>(column_of_pattern[static_cast<size_t>(b.pattern)]));
      } else if (auto it = row_of_key.find(b.row); it != row_of_key.end()) {
        basis.push_back(slack(it->second, b.artificial));
      }
    }
    std::vector<double> activity(m, 0.0);
    for (const auto& [id, x] : start->columns) {
      pattern_entries(pool[id]);
      for (const auto& [row, a] : entries) activity[static_cast<size_t>(row)] += a * x;
    }
    for (size_t row = 0; row < m; ++row)
      if (!std::binary_search(start->rows.begin(), start->rows.end(), keys[row]))
        basis.push_back(slack(row, activity[row] < rhs[row] - 1e-9));
    if (basis.size() == m) {
      started = master.SetBasis(basis) && master.LeastRefactoredValue() >= -1e-7;
      work += master.RefactorWork();
    }
  }
  if (!started) {
    std::vector<size_t> basis(m);
    for (size_t row = 0; row < m; ++row) basis[row] = slack(row, rhs[row] > 0.0);
    const double before = master.RefactorWork();
    started = master.SetBasis(basis);
    work += master.RefactorWork() - before;
  }
  if (!started) return result;

  const double unit = job.cost_unit / top_cost;
  auto rounded = [&](double scaled) { return RoundUpToUnit(scaled, unit) * top_cost; };
  std::vector<int64_t> limits_by_row(mt);
  for (size_t r = 0; r < mt; ++r) limits_by_row[r] = job.types[r].count();
  std::vector<double> values(mt);
  std::map<Arc, double> arc_values;
  std::vector<double> kind_values(job.kinds.size(), 0.0);  // the kind-bars branches' duals, by kind
  ArcPricingQuery query;
  query.job = &job;
  query.rows = &rows;
  query.limits = &limits_by_row;
  query.values = &values;
  query.arc_values = &arc_values;
  query.closed = &closed;
  const double m2 = static_cast<double>(m) * static_cast<double>(m);
  int64_t pivots = 0;
  double refactored = master.RefactorWork();
  double best_bound = -HUGE_VAL;
  double master_value = HUGE_VAL;
  const int32_t max_rounds = 400 + 4 * static_cast<int32_t>(m);
  for (int32_t round = 0;; ++round) {
    const int64_t before = pivots;
    const int64_t allowed_pivots =
        1 + static_cast<int64_t>(std::min(1e15, std::max(0.0, limits.work_end - work) / m2));
    const bool optimal = master.Optimize(allowed_pivots, pivots);
    work += static_cast<double>(pivots - before) * (m2 + master.PoolSize()) + master.RefactorWork() - refactored;
    refactored = master.RefactorWork();
    if (!optimal || work >= limits.work_end) break;
    const std::vector<double>& pi = master.Duals();
    master_value = master.UpperValue(rhs);
    if (RoundUpToUnit(best_bound, unit) >= RoundUpToUnit(master_value, unit) - 1e-9 ||
        rounded(best_bound) >= limits.cutoff) {
      result.finished = true;
      break;
    }
    if (round >= max_rounds || limits.stop()) break;

    // Price every kind at the duals (those of >= rows are >= 0 at an
    // optimum; a hair below is rounding).
    double dual_value = 0.0;
    for (size_t r = 0; r < mt; ++r) {
      values[r] = std::max(pi[r], 0.0);
      dual_value += values[r] * rhs[r];
    }
    arc_values.clear();
    std::fill(kind_values.begin(), kind_values.end(), 0.0);
    for (size_t row = mt; row < m; ++row) {
      if (keys[row].what != 1) continue;
      const double y = std::max(pi[row], 0.0);
      dual_value += y * rhs[row];
      if (!(y > 0.0)) continue;
      if (IsKindBars(keys[row].arc))
        kind_values[static_cast<size_t>(keys[row].arc.kind)] += sign_of(row) * y;
      else
        arc_values[keys[row].arc] += sign_of(row) * y;
    }
    double kappa = 1.0;
    std::vector<double> best(job.kinds.size(), 0.0);
    bool any = false;
    for (size_t k = 0; k < job.kinds.size(); ++k) {
      if (job.kinds[k].supply() <= 0 || closed.count(KindBars(static_cast<int32_t>(k)))) continue;
      query.kind = static_cast<int32_t>(k);
      const double supply_dual = supply_row[k] >= 0 ? pi[static_cast<size_t>(supply_row[k])] : 0.0;
      // A branch on the kind's bars is worth the same to every pattern of it.
      pricing_.Price(query, cost_of(static_cast<int32_t>(k)) + std::max(supply_dual, 0.0) - kind_values[k] + 1e-9,
                     kColumnsPerRound, priced_, work);
      best[k] = (priced_.best + kind_values[k]) * (1.0 + 1e-10);
      if (supply_row[k] < 0) kappa = std::max(kappa, best[k] / cost_of(static_cast<int32_t>(k)));
      for (const std::vector<int64_t>& counts : priced_.patterns) {
        if (std::all_of(counts.begin(), counts.end(), [](int64_t c) { return c == 0; })) continue;
        // The reduced cost at the master's own duals decides.
        double reduced = cost_of(static_cast<int32_t>(k)) + supply_dual;
        for (size_t r = 0; r < mt; ++r) reduced -= pi[r] * static_cast<double>(counts[r]);
        const int32_t id = pool.Add(PatternOf(rows, counts, static_cast<int32_t>(k)));
        branch_arcs(pool[id]);
        for (const Arc& a : arcs_)
          if (auto it = rows_of_arc.find(a); it != rows_of_arc.end())
            for (size_t row : it->second) reduced -= pi[row] * sign_of(row);
        if (reduced < -1e-9 && add_pattern(id)) any = true;
      }
    }
    double bound = dual_value / (kappa * (1.0 + 1e-10));
    for (size_t k = 0; k < job.kinds.size(); ++k)
      if (supply_row[k] >= 0 && job.kinds[k].supply() > 0)
        bound += job.kinds[k].supply() * std::min(0.0, cost_of(static_cast<int32_t>(k)) - best[k] / kappa);
    best_bound = std::max(best_bound, bound);
    if (!any) {
      // Nothing prices out at the master's duals: the LP is optimal, and
      // its bound is its value.
      result.finished = true;
      break;
    }
  }
  result.bound = std::max(best_bound, 0.0) * top_cost;
  result.lp_value = master_value * top_cost;
  for (size_t c = 0; c < pool_of_column.size(); ++c) {
    const double x = master.Value(c);
    if (x <= 1e-9) continue;
    if (pool_of_column[c] >= 0) result.columns.push_back({pool_of_column[c], x});
  }
  for (size_t row = 0; row < m; ++row)
    if (master.Value(slack(row, true)) > 1e-7) result.artificial = true;
  std::sort(result.columns.begin(), result.columns.end());
  result.end.rows = keys;
  std::sort(result.end.rows.begin(), result.end.rows.end());
  for (size_t c : master.Basis()) {
    BasisColumn b;
    if (pool_of_column[c] >= 0) {
      b.pattern = pool_of_column[c];
    } else {
      b.row = keys[c / 2];
      b.artificial = c % 2 == 1;
    }
    result.end.basis.push_back(b);
  }
  result.end.columns = result.columns;
  return result;
}

}  // namespace segra
