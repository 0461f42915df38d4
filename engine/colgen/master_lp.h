#pragma once
// The restricted master LP of column generation:  min c.x  s.t.  A x >= d,
// x >= 0  over the columns stored so far, solved by the primal simplex with a
// dense basis inverse and devex pricing. Shared by the lower bound and the
// improvement search, through the column generation of column_generation.h.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace segra {

// Columns are sparse; cost-0 columns with a -1 entry let a row be
// over-covered. The right-hand side is the caller's, usually perturbed a
// little: the cutting-stock master is very degenerate, and
// without the perturbation the simplex spends most pivots standing still.
class MasterLp {
 public:
  MasterLp(size_t m, std::vector<double> rhs) : m_(m), rhs_(std::move(rhs)), binv_(m * m, 0.0), x_(m, 0.0) {}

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

  size_t ColumnCount() const { return cost_.size(); }

  // Work of the refactorisations so far: row operations times m (a basis
  // of single-piece patterns and slacks is diagonal and costs m^2, a dense
  // one up to m^3).
  double RefactorWork() const { return refactor_work_; }

  // The value of column c in the current basic solution (at the right-hand
  // side given, so perturbed with it); 0 for a nonbasic column.
  double Value(size_t c) const { return position_[c] >= 0 ? x_[static_cast<size_t>(position_[c])] : 0.0; }

  // pi = c_B B^-1, kept up to date by the pivots.
  const std::vector<double>& Duals() const { return pi_; }

  // The basic columns by basis position.
  const std::vector<size_t>& Basis() const { return basis_; }
  // The least basic value the last refactorisation computed, before values
  // below 0 were taken as 0: below 0 when the basis given was infeasible.
  double LeastRefactoredValue() const { return least_refactored_; }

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
      refactor_work_ += static_cast<double>(m_);
      for (size_t r = 0; r < m_; ++r) {
        if (r == col) continue;
        const double f = a[r * m_ + col];
        if (f == 0.0) continue;
        refactor_work_ += static_cast<double>(m_);
        for (size_t j = 0; j < m_; ++j) {
          a[r * m_ + j] -= f * a[col * m_ + j];
          inv[r * m_ + j] -= f * inv[col * m_ + j];
        }
      }
    }
    // Row k of inv is basis position k; binv_ keeps B^-1 by columns.
    for (size_t k = 0; k < m_; ++k)
      for (size_t r = 0; r < m_; ++r) binv_[r * m_ + k] = inv[k * m_ + r];
    least_refactored_ = HUGE_VAL;
    for (size_t k = 0; k < m_; ++k) {
      double v = 0.0;
      for (size_t r = 0; r < m_; ++r) v += inv[k * m_ + r] * rhs_[r];
      least_refactored_ = std::min(least_refactored_, v);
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
  double refactor_work_ = 0.0;
  double least_refactored_ = 0.0;
};

}  // namespace segra
