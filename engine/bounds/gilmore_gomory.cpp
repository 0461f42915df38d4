#include "gilmore_gomory.h"

#include <algorithm>
#include <cmath>

#include "knapsack.h"

namespace segra {

namespace {

// The master LP  min c.x  s.t.  A x >= d, x >= 0  in revised form with a dense
// basis inverse. The columns are cutting patterns (cost of their stock kind)
// and the surplus of each row (cost 0, column -e_i). Nonbasic columns are not
// stored: the pricing knapsack finds the best pattern afresh each time.
class Master {
 public:
  explicit Master(size_t m) : m_(m), binv_(m * m, 0.0), columns_(m * m, 0.0), cost_(m, 0.0), x_(m, 0.0) {}

  size_t rows() const { return m_; }
  double& Column(size_t k, size_t i) { return columns_[k * m_ + i]; }
  double& Cost(size_t k) { return cost_[k]; }

  // Duals pi = c_B^T B^-1.
  void Duals(std::vector<double>& pi) const {
    pi.assign(m_, 0.0);
    for (size_t k = 0; k < m_; ++k) {
      const double c = cost_[k];
      if (c == 0.0) continue;
      const double* row = &binv_[k * m_];
      for (size_t i = 0; i < m_; ++i) pi[i] += c * row[i];
    }
  }

  // B^-1 from the basis columns by Gauss-Jordan elimination, and x = B^-1 d.
  // False when the basis is numerically singular.
  bool Refactor(const std::vector<double>& demand) {
    std::vector<double> a(m_ * m_);
    // a = B (row i, column k), binv_ = I, then reduce a to I.
    for (size_t i = 0; i < m_; ++i)
      for (size_t k = 0; k < m_; ++k) a[i * m_ + k] = columns_[k * m_ + i];
    std::fill(binv_.begin(), binv_.end(), 0.0);
    for (size_t i = 0; i < m_; ++i) binv_[i * m_ + i] = 1.0;
    for (size_t col = 0; col < m_; ++col) {
      size_t pivot = col;
      for (size_t r = col + 1; r < m_; ++r)
        if (std::fabs(a[r * m_ + col]) > std::fabs(a[pivot * m_ + col])) pivot = r;
      const double p = a[pivot * m_ + col];
      if (std::fabs(p) < 1e-12) return false;
      if (pivot != col) {
        std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(pivot * m_),
                         a.begin() + static_cast<std::ptrdiff_t>((pivot + 1) * m_),
                         a.begin() + static_cast<std::ptrdiff_t>(col * m_));
        std::swap_ranges(binv_.begin() + static_cast<std::ptrdiff_t>(pivot * m_),
                         binv_.begin() + static_cast<std::ptrdiff_t>((pivot + 1) * m_),
                         binv_.begin() + static_cast<std::ptrdiff_t>(col * m_));
      }
      const double inv = 1.0 / p;
      for (size_t j = 0; j < m_; ++j) {
        a[col * m_ + j] *= inv;
        binv_[col * m_ + j] *= inv;
      }
      for (size_t r = 0; r < m_; ++r) {
        if (r == col) continue;
        const double f = a[r * m_ + col];
        if (f == 0.0) continue;
        for (size_t j = 0; j < m_; ++j) {
          a[r * m_ + j] -= f * a[col * m_ + j];
          binv_[r * m_ + j] -= f * binv_[col * m_ + j];
        }
      }
    }
    // Row k of the reduced system belongs to basis position k.
    for (size_t k = 0; k < m_; ++k) {
      double v = 0.0;
      for (size_t i = 0; i < m_; ++i) v += binv_[k * m_ + i] * demand[i];
      x_[k] = std::max(v, 0.0);
    }
    return true;
  }

  // Brings `column` (cost `cost`) into the basis by one primal simplex step.
  // False when no row limits the step (cannot happen with costs >= 0 and a
  // negative reduced cost, except through rounding).
  bool Enter(const std::vector<double>& column, double cost, std::vector<double>& u) {
    u.assign(m_, 0.0);
    for (size_t k = 0; k < m_; ++k) {
      const double* row = &binv_[k * m_];
      double v = 0.0;
      for (size_t i = 0; i < m_; ++i) v += row[i] * column[i];
      u[k] = v;
    }
    size_t leave = m_;
    double best_ratio = 0.0;
    for (size_t k = 0; k < m_; ++k) {
      if (u[k] <= 1e-9) continue;
      const double ratio = x_[k] / u[k];
      if (leave == m_ || ratio < best_ratio - 1e-12 || (ratio <= best_ratio + 1e-12 && u[k] > u[leave])) {
        leave = k;
        best_ratio = ratio;
      }
    }
    if (leave == m_) return false;
    const double pivot = u[leave];
    double* prow = &binv_[leave * m_];
    for (size_t i = 0; i < m_; ++i) prow[i] /= pivot;
    for (size_t k = 0; k < m_; ++k) {
      if (k == leave || u[k] == 0.0) continue;
      const double f = u[k];
      double* row = &binv_[k * m_];
      for (size_t i = 0; i < m_; ++i) row[i] -= f * prow[i];
      x_[k] = std::max(x_[k] - best_ratio * f, 0.0);
    }
    x_[leave] = best_ratio;
    for (size_t i = 0; i < m_; ++i) Column(leave, i) = column[i];
    cost_[leave] = cost;
    return true;
  }

  // Cost of the current basic solution: an upper bound on the LP optimum.
  double Objective() const {
    double z = 0.0;
    for (size_t k = 0; k < m_; ++k) z += cost_[k] * x_[k];
    return z;
  }

  void SetDiagonal(size_t k, double entry, double cost, double demand) {
    Column(k, k) = entry;
    cost_[k] = cost;
    binv_[k * m_ + k] = 1.0 / entry;
    x_[k] = demand / entry;
  }

 private:
  size_t m_;
  std::vector<double> binv_;     // row k belongs to basis position k
  std::vector<double> columns_;  // basis column k at [k * m, (k + 1) * m)
  std::vector<double> cost_;
  std::vector<double> x_;
};

}  // namespace

LpBound GilmoreGomoryBound(const std::vector<CsItem>& items, const std::vector<CsStock>& stock,
                           int32_t max_iterations, bool rounded_up) {
  LpBound result;
  const size_t m = items.size();
  if (m == 0) {
    result.converged = true;
    return result;
  }
  for (const CsStock& s : stock)
    if (!(s.cost > 0.0)) return result;  // a free bar: nothing better than 0 holds

  std::vector<int64_t> sizes(m);
  std::vector<int64_t> demands(m);
  std::vector<double> demand(m);
  for (size_t i = 0; i < m; ++i) {
    sizes[i] = items[i].size;
    demands[i] = items[i].demand;
    demand[i] = static_cast<double>(items[i].demand);
  }

  // Whatever stops the search, duals give a valid bound once scaled so that
  // no pattern is worth more than its stock (Farley): with every pattern's
  // dual value at most kappa times its cost, dual value / kappa <= LP. The
  // best such bound seen is kept; a hair of slack covers rounding.
  double best_bound = 0.0;
  auto farley = [&](double dual_value, double kappa) {
    best_bound = std::max(best_bound, dual_value / (std::max(kappa, 1.0) * (1.0 + 1e-10)));
  };

  // Start from one single-item pattern per row: item i as many times as fits
  // (up to its demand) on the stock kind that makes it cheapest per copy.
  Master master(m);
  for (size_t i = 0; i < m; ++i) {
    double best = 0.0;
    int64_t copies = 0;
    size_t kind = stock.size();
    for (size_t j = 0; j < stock.size(); ++j) {
      if (sizes[i] > stock[j].capacity) continue;
      const int64_t k = std::min(demands[i], stock[j].capacity / sizes[i]);
      const double per_copy = stock[j].cost / static_cast<double>(k);
      if (kind == stock.size() || per_copy < best) {
        best = per_copy;
        copies = k;
        kind = j;
      }
    }
    if (kind == stock.size()) return result;  // an item that fits no stock
    master.SetDiagonal(i, static_cast<double>(copies), stock[kind].cost, demand[i]);
  }

  if (max_iterations < 0) max_iterations = static_cast<int32_t>(std::min<size_t>(200000, 1000 + 40 * m));
  const int32_t refactor_every = static_cast<int32_t>(std::max<size_t>(100, m));

  BoundedKnapsack knapsack;
  KnapsackResult priced;
  std::vector<double> pi;
  std::vector<double> values(m);
  std::vector<double> column(m);
  std::vector<double> u;
  int32_t since_refactor = 0;
  for (;;) {
    master.Duals(pi);
    // A negative dual means the row is over-covered at a cost: let its
    // surplus enter.
    size_t surplus = m;
    for (size_t i = 0; i < m; ++i)
      if (pi[i] < -1e-9 && (surplus == m || pi[i] < pi[surplus])) surplus = i;
    bool entered = false;
    if (result.iterations >= max_iterations) break;
    if (surplus != m) {
      std::fill(column.begin(), column.end(), 0.0);
      column[surplus] = -1.0;
      entered = master.Enter(column, 0.0, u);
    } else {
      double dual_value = 0.0;
      for (size_t i = 0; i < m; ++i) {
        values[i] = std::max(pi[i], 0.0);
        dual_value += values[i] * demand[i];
      }
      double kappa = 1.0;
      double best_gain = 0.0;
      size_t best_kind = stock.size();
      std::vector<int64_t> best_counts;
      for (size_t j = 0; j < stock.size(); ++j) {
        knapsack.Solve(sizes, demands, values, stock[j].capacity, priced);
        kappa = std::max(kappa, priced.upper_bound / stock[j].cost);
        const double gain = priced.value / stock[j].cost - 1.0;  // relative reduced cost, negated
        if (gain > 1e-9 && gain > best_gain) {
          best_gain = gain;
          best_kind = j;
          best_counts = priced.counts;
        }
      }
      farley(dual_value, kappa);
      if (best_kind == stock.size()) {
        result.converged = true;
        break;
      }
      if (rounded_up && std::ceil(best_bound - 1e-6) >= std::ceil(master.Objective() - 1e-6)) {
        result.converged = true;  // the rounded value is settled
        break;
      }
      for (size_t i = 0; i < m; ++i) column[i] = static_cast<double>(best_counts[i]);
      entered = master.Enter(column, stock[best_kind].cost, u);
    }
    if (!entered) break;
    ++result.iterations;
    if (++since_refactor >= refactor_every) {
      since_refactor = 0;
      if (!master.Refactor(demand)) break;
    }
  }

  master.Duals(pi);
  double dual_value = 0.0;
  for (size_t i = 0; i < m; ++i) {
    values[i] = std::max(pi[i], 0.0);
    dual_value += values[i] * demand[i];
  }
  double kappa = 1.0;
  for (const CsStock& s : stock) {
    knapsack.Solve(sizes, demands, values, s.capacity, priced);
    if (!priced.exact) result.converged = false;
    kappa = std::max(kappa, priced.upper_bound / s.cost);
  }
  farley(dual_value, kappa);
  result.value = best_bound;
  return result;
}

}  // namespace segra
