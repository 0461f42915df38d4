#include "gilmore_gomory.h"

#include <algorithm>
#include <cmath>

#include "bounds/first_fit.h"
#include "knapsack.h"

namespace segra {

namespace {

// The restricted master LP  min c.x  s.t.  A x >= d, x >= 0  over the columns
// found so far, solved by the primal simplex with a dense basis inverse.
// Columns are sparse; cost-0 columns with a -1 entry let a row be
// over-covered. Only its duals feed the bound, so the right-hand side is
// perturbed a little: the cutting-stock master is very degenerate, and
// without the perturbation the simplex spends most pivots standing still.
class Master {
 public:
  Master(size_t m, std::vector<double> rhs) : m_(m), rhs_(std::move(rhs)), binv_(m * m, 0.0), x_(m, 0.0) {}

  size_t AddColumn(double cost, const std::vector<std::pair<int32_t, double>>& entries) {
    cost_.push_back(cost);
    for (const auto& e : entries) {
      rows_.push_back(e.first);
      values_.push_back(e.second);
    }
    start_.push_back(rows_.size());
    position_.push_back(-1);
    weight_.push_back(1.0);
    return cost_.size() - 1;
  }

  // Makes `columns` (m of them) the basis. False when it is singular.
  bool SetBasis(const std::vector<size_t>& columns) {
    for (size_t c : basis_) position_[c] = -1;
    basis_ = columns;
    for (size_t k = 0; k < m_; ++k) position_[basis_[k]] = static_cast<int32_t>(k);
    return Refactor();
  }

  // Primal simplex over the stored columns until no column improves or
  // `max_pivots` pivots were made. False on numerical trouble.
  bool Optimize(int64_t max_pivots, int64_t& pivots) {
    for (int64_t p = 0; p < max_pivots; ++p) {
      // Devex pricing: the reduced cost against an estimate of the
      // column's steepness. Dantzig's plain rule takes several times as many
      // pivots on this master.
      size_t enter = cost_.size();
      double best = 0.0;
      double best_reduced = 0.0;
      for (size_t c = 0; c < cost_.size(); ++c) {
        if (position_[c] >= 0) continue;
        double d = cost_[c];
        for (size_t e = Begin(c); e < start_[c]; ++e) d -= pi_[static_cast<size_t>(rows_[e])] * values_[e];
        if (d < -1e-9 && d * d > best * weight_[c]) {
          best = d * d / weight_[c];
          best_reduced = d;
          enter = c;
        }
      }
      if (enter == cost_.size()) return true;
      if (!Pivot(enter, best_reduced)) return false;
      ++pivots;
      if (++since_refactor_ >= std::max<size_t>(500, 2 * m_) && !Refactor()) return false;
    }
    return true;
  }

  // Entries of every stored column: the cost of pricing them once.
  double PoolSize() const { return static_cast<double>(rows_.size()); }

  // pi = c_B B^-1, kept up to date by the pivots.
  const std::vector<double>& Duals() const { return pi_; }

  // An upper bound on the LP optimum of the unperturbed master: the cost of
  // the current basis at `demand` where that is feasible, else the optimum
  // at the perturbed demand, which is above it.
  double UpperValue(const std::vector<double>& demand) {
    u_.assign(m_, 0.0);
    for (size_t r = 0; r < m_; ++r) {
      const double d = demand[r];
      const double* col = &binv_[r * m_];
      for (size_t k = 0; k < m_; ++k) u_[k] += d * col[k];
    }
    double feasible = 0.0;
    double perturbed = 0.0;
    bool ok = true;
    for (size_t k = 0; k < m_; ++k) {
      ok = ok && u_[k] >= -1e-9;
      feasible += cost_[basis_[k]] * std::max(u_[k], 0.0);
      perturbed += cost_[basis_[k]] * x_[k];
    }
    return ok ? feasible : perturbed;
  }

  bool Contains(const std::vector<std::pair<int32_t, double>>& entries) const {
    for (size_t c = 0; c < cost_.size(); ++c) {
      if (start_[c] - Begin(c) != entries.size()) continue;
      bool same = true;
      for (size_t e = 0; e < entries.size() && same; ++e)
        same = rows_[Begin(c) + e] == entries[e].first && values_[Begin(c) + e] == entries[e].second;
      if (same) return true;
    }
    return false;
  }

 private:
  size_t Begin(size_t c) const { return c == 0 ? 0 : start_[c - 1]; }

  // u = B^-1 a for column c. binv_ holds B^-1 by columns.
  void Ftran(size_t c, std::vector<double>& u) const {
    u.assign(m_, 0.0);
    for (size_t e = Begin(c); e < start_[c]; ++e) {
      const double v = values_[e];
      const double* col = &binv_[static_cast<size_t>(rows_[e]) * m_];
      for (size_t k = 0; k < m_; ++k) u[k] += v * col[k];
    }
  }

  // Brings column `enter` (reduced cost `reduced`) into the basis.
  bool Pivot(size_t enter, double reduced) {
    Ftran(enter, u_);
    // Harris's two passes: the largest step that keeps every basic value
    // above -delta, then among the rows that allow it the largest pivot.
    constexpr double kPivotTol = 1e-9;
    constexpr double kDelta = 1e-9;
    double step = HUGE_VAL;
    for (size_t k = 0; k < m_; ++k)
      if (u_[k] > kPivotTol) step = std::min(step, (x_[k] + kDelta) / u_[k]);
    if (step == HUGE_VAL) return false;
    size_t leave = m_;
    for (size_t k = 0; k < m_; ++k)
      if (u_[k] > kPivotTol && x_[k] / u_[k] <= step && (leave == m_ || u_[k] > u_[leave])) leave = k;
    if (leave == m_) return false;
    const double theta = std::max(x_[leave] / u_[leave], 0.0);
    const double pivot = u_[leave];
    // The duals move along row `leave` of the old inverse; the same row
    // gives every column's entry in the pivot row for the devex weights.
    const double move = reduced / pivot;
    row_.resize(m_);
    for (size_t r = 0; r < m_; ++r) {
      row_[r] = binv_[r * m_ + leave];
      pi_[r] += move * row_[r];
    }
    const double entering_weight = weight_[enter];
    double heaviest = 0.0;
    for (size_t c = 0; c < cost_.size(); ++c) {
      if (position_[c] >= 0 || c == enter) continue;
      double alpha = 0.0;
      for (size_t e = Begin(c); e < start_[c]; ++e) alpha += row_[static_cast<size_t>(rows_[e])] * values_[e];
      if (alpha == 0.0) continue;
      const double ratio = alpha / pivot;
      weight_[c] = std::max(weight_[c], ratio * ratio * entering_weight);
      heaviest = std::max(heaviest, weight_[c]);
    }
    weight_[basis_[leave]] = std::max(entering_weight / (pivot * pivot), 1.0);
    // The estimates drift upwards; start afresh before they lose all meaning.
    if (heaviest > 1e8 || weight_[basis_[leave]] > 1e8) std::fill(weight_.begin(), weight_.end(), 1.0);
    const double* u = u_.data();
    for (size_t r = 0; r < m_; ++r) {
      double* col = &binv_[r * m_];
      const double t = col[leave] / pivot;
      if (t == 0.0) continue;
      for (size_t k = 0; k < m_; ++k) col[k] -= u[k] * t;
      col[leave] = t;
    }
    for (size_t k = 0; k < m_; ++k) x_[k] = std::max(x_[k] - theta * u_[k], 0.0);
    x_[leave] = theta;
    position_[basis_[leave]] = -1;
    basis_[leave] = enter;
    position_[enter] = static_cast<int32_t>(leave);
    return true;
  }

  // B^-1 afresh by Gauss-Jordan elimination with partial pivoting, and
  // x = B^-1 rhs.
  bool Refactor() {
    since_refactor_ = 0;
    std::vector<double>& a = work_;
    a.assign(m_ * m_, 0.0);  // B by rows: a[i * m + k]
    for (size_t k = 0; k < m_; ++k)
      for (size_t e = Begin(basis_[k]); e < start_[basis_[k]]; ++e)
        a[static_cast<size_t>(rows_[e]) * m_ + k] = values_[e];
    // inv by rows while reducing: inv[i * m + j].
    std::vector<double>& inv = work2_;
    inv.assign(m_ * m_, 0.0);
    for (size_t i = 0; i < m_; ++i) inv[i * m_ + i] = 1.0;
    for (size_t col = 0; col < m_; ++col) {
      size_t pivot = col;
      for (size_t r = col + 1; r < m_; ++r)
        if (std::fabs(a[r * m_ + col]) > std::fabs(a[pivot * m_ + col])) pivot = r;
      const double p = a[pivot * m_ + col];
      if (std::fabs(p) < 1e-11) return false;
      if (pivot != col) {
        for (size_t j = 0; j < m_; ++j) {
          std::swap(a[pivot * m_ + j], a[col * m_ + j]);
          std::swap(inv[pivot * m_ + j], inv[col * m_ + j]);
        }
      }
      const double scale = 1.0 / p;
      for (size_t j = 0; j < m_; ++j) {
        a[col * m_ + j] *= scale;
        inv[col * m_ + j] *= scale;
      }
      for (size_t r = 0; r < m_; ++r) {
        if (r == col) continue;
        const double f = a[r * m_ + col];
        if (f == 0.0) continue;
        for (size_t j = 0; j < m_; ++j) {
          a[r * m_ + j] -= f * a[col * m_ + j];
          inv[r * m_ + j] -= f * inv[col * m_ + j];
        }
      }
    }
    // Row k of inv is basis position k; binv_ keeps B^-1 by columns.
    for (size_t k = 0; k < m_; ++k)
      for (size_t r = 0; r < m_; ++r) binv_[r * m_ + k] = inv[k * m_ + r];
    for (size_t k = 0; k < m_; ++k) {
      double v = 0.0;
      for (size_t r = 0; r < m_; ++r) v += inv[k * m_ + r] * rhs_[r];
      x_[k] = std::max(v, 0.0);
    }
    pi_.assign(m_, 0.0);
    for (size_t k = 0; k < m_; ++k) {
      const double c = cost_[basis_[k]];
      if (c == 0.0) continue;
      for (size_t r = 0; r < m_; ++r) pi_[r] += c * inv[k * m_ + r];
    }
    return true;
  }

  size_t m_;
  std::vector<double> rhs_;
  std::vector<double> binv_;  // B^-1, column r at [r * m, (r + 1) * m)
  std::vector<double> x_;     // basic values by basis position
  std::vector<size_t> basis_;
  // Columns: entries [start_[c - 1], start_[c]) with start_[-1] = 0.
  std::vector<double> cost_;
  std::vector<size_t> start_;
  std::vector<int32_t> rows_;
  std::vector<double> values_;
  std::vector<int32_t> position_;  // basis position of a column, -1 when nonbasic
  std::vector<double> weight_;  // devex reference weights, by column
  std::vector<double> pi_, u_, row_, work_, work2_;
  size_t since_refactor_ = 0;
};

}  // namespace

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
  double best_bound = 0.0;
  auto settled = [&](double master_value) {
    if (!rounded_up) return false;
    const double lower = std::ceil(best_bound * top_cost - 1e-6);
    return lower >= std::min(std::ceil(master_value * top_cost - 1e-6), upper);
  };

  Master master(m, rhs);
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
  std::vector<double> center(m);
  double continuous = 0.0;
  for (size_t i = 0; i < m; ++i) {
    center[i] = static_cast<double>(sizes[i]) * per_unit;
    continuous += center[i] * demand[i];
  }
  best_bound = continuous / (1.0 + 1e-10);
  std::vector<double> separation(m);
  // Wentges smoothing: price at a point between the master's duals and the
  // duals of the best bound so far; this damps the duals' swings.
  constexpr double kSmoothing = 0.8;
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
    bool added = false;
    bool exact = true;
    // Should the smoothed point find no improving pattern, the search moves
    // towards the master's own duals and, at last, prices at them.
    for (double alpha = kSmoothing;; alpha = std::max(0.0, 2.0 * alpha - 1.0)) {
      double dual_value = 0.0;
      for (size_t i = 0; i < m; ++i) {
        const double v = alpha > 0.0 ? alpha * center[i] + (1.0 - alpha) * pi[i] : pi[i];
        separation[i] = std::max(v, 0.0);
        dual_value += separation[i] * demand[i];
      }
      double kappa = 1.0;
      knapsack.SolveAll(sizes, demands, separation, capacities, priced);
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
          added = true;
        }
      }
      const double bound = dual_value / (kappa * (1.0 + 1e-10));
      if (bound > best_bound) {
        best_bound = bound;
        center = separation;
      }
      if (added || alpha == 0.0) break;
    }
    ++result.iterations;
    if (!added) {
      // No pattern improves the master: the LP optimum, unless the knapsack
      // search was cut short.
      result.converged = exact && best_bound * (1.0 + 1e-6) >= master_value;
      break;
    }
    if (settled(master_value)) {
      result.converged = true;
      break;
    }
  }
  result.value = best_bound * top_cost;
  return result;
}

}  // namespace segra
