/*
 * Solves the linear programme over the cutting patterns by pivoting a dense tableau. SolveLP
 * checks the input and has Build lay out the tableau; TwoPhase drives the artificial variables to
 * zero and then lowers the cost, and ReadDuals copies the result out before ReleaseAll empties the
 * matrices. The steps hand data on through the member matrices, so one object can serve one solve
 * at a time. ReadDuals relies on the narrowed columns and swapped rows that a successful TwoPhase
 * leaves behind.
 */
#include "lp/simplex.h"

#include <cmath>

namespace segra {

namespace {
constexpr double kEps = 1e-6;
constexpr double kHuge = 1.7e308;
constexpr int32_t kStepLimit = 200;  // a phase ends once more steps than this succeeded

// The arrays must cover every activity and row, and fixed_count must agree
// with `fixed`, or the tableau would be built out of bounds.
bool SizesMatch(const TActivityList& activities, int32_t m, const std::vector<double>& costs,
                const std::vector<double>& demand, const std::vector<int32_t>& fixed,
                int32_t fixed_count, int32_t& free_count) {
  const size_t n = static_cast<size_t>(activities.count());
  if (m <= 0 || fixed.size() < n || costs.size() < n || demand.size() < static_cast<size_t>(m))
    return false;
  for (const auto& a : activities)
    if (a->group_count < m) return false;
  free_count = 0;
  for (size_t j = 0; j < n; ++j)
    if (fixed[j] == -1) ++free_count;
  return free_count == static_cast<int32_t>(n) - fixed_count;
}
}  // namespace

void TSimplex::ReleaseAll() {
  tableau.Release();
  objective_row.Release();
  other_row.Release();
  rhs.Release();
  basis.Release();
}

bool TSimplex::Fits(int32_t m, int32_t columns) {
  constexpr int64_t kMaxTableauEntries = int64_t{1} << 26;
  // Worked out in 64 bits, as the product can pass the 32-bit range. With m = 5000, 3000 columns
  // give 5000 * 13000 = 65,000,000 entries and fit; 4000 give 70,000,000 and do not.
  return static_cast<int64_t>(m) * (2 * static_cast<int64_t>(m) + columns) <= kMaxTableauEntries;
}

void TSimplex::Build(const TActivityList& activities, int32_t m, const std::vector<double>& costs,
                     std::vector<double>& demand, const std::vector<int32_t>& fixed,
                     int32_t free_count, std::vector<int32_t>& column_activity) {
  m_ = m;
  free_ = free_count;
  const int32_t width = 2 * m + free_count;
  tableau.Resize(m, width);
  objective_row.Resize(1, width);
  other_row.Resize(1, width);
  rhs.Resize(m + 2, 1);
  basis.Resize(1, m);
  column_activity.assign(static_cast<size_t>(free_count), 0);

  double* phase1 = objective_row[0];
  double* cost_row = other_row[0];
  int32_t c = 0;
  int32_t j = 0;
  for (const auto& activity : activities) {
    const int32_t* a = activity->counts.data();
    if (fixed[static_cast<size_t>(j)] == -1) {
      double sum = 0.0;
      for (int32_t k = 0; k < m; ++k) {
        tableau[k][c] = a[k];
        sum += a[k];
      }
      // How fast the sum of the artificials falls per unit of this pattern: one that cuts 2 pieces
      // in one row and 1 in another has 3.
      phase1[c] = sum;
      cost_row[c] = costs[static_cast<size_t>(j)];
      column_activity[static_cast<size_t>(c)] = j;
      ++c;
    } else {
      const double f = fixed[static_cast<size_t>(j)];
      for (int32_t k = 0; k < m; ++k) demand[static_cast<size_t>(k)] -= a[k] * f;
    }
    ++j;
  }
  double total = 0.0;
  for (int32_t k = 0; k < m; ++k) {
    tableau[k][free_count + k] = -1.0;
    tableau[k][free_count + m + k] = 1.0;
    // Read after the loop above has taken off the fixed patterns: a demand of 10 with 3 per bar,
    // fixed at 2 bars, leaves 4.
    rhs[k][0] = demand[static_cast<size_t>(k)];
    phase1[free_count + k] = -1.0;
    basis[0][k] = free_count + m + k;
    total += rhs[k][0];
  }
  // Row m of rhs goes with other_row and row m + 1 with objective_row, here the sum of the
  // artificials; Pivot depends on this pairing.
  rhs[m][0] = 0.0;
  rhs[m + 1][0] = total;
}

int32_t TSimplex::EnteringForPhase1() const {
  const double* row = objective_row[0];
  double best = 0.0;
  int32_t q = -1;
  for (int32_t c = 0; c < objective_row.cols; ++c) {
    const double v = row[c];
    if (v >= kEps && v + kEps >= best) {
      q = c;
      best = v;
    }
  }
  return q;
}

int32_t TSimplex::EnteringForPhase2() const {
  const double* row = objective_row[0];
  double best = 0.0;
  int32_t q = -1;
  for (int32_t c = 0; c < objective_row.cols; ++c) {
    const double v = row[c];
    // As best starts at 0, a column needs at most -1e-6, and a later one must be lower by that
    // margin: -2, -2, -3 picks the third.
    if (v <= kEps && v + kEps <= best) {
      q = c;
      best = v;
    }
  }
  return q;
}

int32_t TSimplex::LeavingRow(int32_t q) const {
  double best = kHuge;
  int32_t p = -1;
  const int32_t* b = basis[0];
  for (int32_t i = 0; i < m_; ++i) {
    const double entry = tableau[i][q];
    if (entry < kEps) continue;
    const double ratio = rhs[i][0] / entry;
    if (ratio <= best - kEps) {
      p = i;
      best = ratio;
    } else if (p >= 0 && std::fabs(ratio - best) <= kEps && b[p] > b[i]) {
      // best is left alone, so a chain of near ties cannot drift away from the ratio it started
      // with. Ratios 4 and 4 with basic columns 9 and 5 pick the second row.
      p = i;
    }
  }
  return p;
}

// Row p is scaled last, because the other rows are reduced with its old entries. With a pivot of
// 2, another row's entry of 6 and right-hand sides 4 and 15, f is 3, that row gets 15 - 12 = 3 and
// row p gets 2.
void TSimplex::Pivot(int32_t p, int32_t q) {
  const int32_t cols = tableau.cols;
  double* __restrict prow = tableau[p];
  const double pv = prow[q];
  const double rp = rhs[p][0];
  for (int32_t i = 0; i < m_; ++i) {
    if (i == p) continue;
    double* __restrict row = tableau[i];
    const double f = row[q] / pv;
    // Subtracting zero times a finite row changes nothing but the sign of a
    // zero, which no test of the solver looks at.
    if (f == 0.0) continue;
    for (int32_t c = 0; c < cols; ++c) row[c] = row[c] - f * prow[c];
    rhs[i][0] = rhs[i][0] - f * rp;
  }
  {
    double* __restrict row = objective_row[0];
    const double f = row[q] / pv;
    if (f != 0.0)
      for (int32_t c = 0; c < cols; ++c) row[c] = row[c] - f * prow[c];
    rhs[m_ + 1][0] = rhs[m_ + 1][0] - f * rp;
  }
  {
    double* __restrict row = other_row[0];
    const double f = row[q] / pv;
    if (f != 0.0)
      for (int32_t c = 0; c < cols; ++c) row[c] = row[c] - f * prow[c];
    rhs[m_][0] = rhs[m_][0] - f * rp;
  }
  for (int32_t c = 0; c < cols; ++c) prow[c] = prow[c] / pv;
  rhs[p][0] = rp / pv;
  ++pivots;
}

bool TSimplex::Step(int32_t phase) {
  const int32_t q = phase == 1 ? EnteringForPhase1() : EnteringForPhase2();
  if (q < 0) return false;
  const int32_t p = LeavingRow(q);
  if (p < 0) return false;
  basis[0][p] = q;
  Pivot(p, q);
  return true;
}

bool TSimplex::TwoPhase(int32_t activity_count, int32_t m) {
  int32_t steps = 0;
  while (Step(1)) {
    if (++steps > kStepLimit) break;
  }
  // Also reached when the step limit cut phase 1 short: the sum left in the artificials decides,
  // not the way the loop ended.
  if (std::fabs(rhs[m + 1][0]) > kEps) {
    tableau.Release();
    other_row.Release();
    return false;
  }
  // An artificial may stay basic at zero; only the first one is let through.
  for (int32_t i = 0; i < m; ++i) {
    if (basis[0][i] > activity_count + m) {
      tableau.Release();
      other_row.Release();
      return false;
    }
  }
  // Takes the artificial columns out of the scans so that phase 2 cannot bring one back; the
  // stride stays, so rows are still found.
  tableau.cols -= m;
  objective_row.cols -= m;
  other_row.cols -= m;
  // Phase 1 pivots kept the cost row up to date, so it can take over at once. Its value must move
  // to row m + 1 with it.
  std::swap(objective_row, other_row);
  rhs[m + 1][0] = rhs[m][0];
  steps = 0;
  while (Step(2)) {
    if (++steps > kStepLimit) break;
  }
  tableau.Release();
  other_row.Release();
  return true;
}

void TSimplex::ReadDuals(double& objective_value, std::vector<double>& duals,
                         std::vector<double>& values, std::vector<int32_t>& basis_out) const {
  const int32_t m = m_;
  duals.resize(static_cast<size_t>(m));
  values.resize(static_cast<size_t>(m));
  basis_out.resize(static_cast<size_t>(m));
  const double* row = objective_row[0];
  for (int32_t i = 0; i < m; ++i) {
    // With the artificials cut off, the last m columns are the surplus ones. They have cost 0 and
    // coefficient -1, so their reduced cost is the row's dual price, sign included.
    duals[static_cast<size_t>(i)] = row[objective_row.cols - m + i];
    values[static_cast<size_t>(i)] = rhs[i][0];
    basis_out[static_cast<size_t>(i)] = basis[0][i];
  }
  // Pivots subtract the cost from a value that began at 0, so a plan costing 15 stands there as
  // -15.
  objective_value = -rhs[m + 1][0];
}

bool TSimplex::SolveLP(const TActivityList& activities, int32_t m, const std::vector<double>& costs,
                       const std::vector<double>& demand, const std::vector<int32_t>& fixed,
                       int32_t fixed_count, double& objective_value, std::vector<double>& duals,
                       std::vector<double>& values, std::vector<int32_t>& basis_out,
                       std::vector<int32_t>& column_activity) {
  const int32_t n = activities.count();
  int32_t free_count = 0;
  if (!SizesMatch(activities, m, costs, demand, fixed, fixed_count, free_count)) {
    column_activity.clear();
    return false;
  }
  if (!Fits(m, free_count)) {
    column_activity.clear();
    return false;
  }
  std::vector<double> work(demand.begin(), demand.begin() + m);
  Build(activities, m, costs, work, fixed, free_count, column_activity);
  // Fixed patterns that cover more than a row's demand leave a negative
  // right-hand side, and the all-artificial start would not be a basis.
  bool ok = true;
  for (int32_t k = 0; k < m; ++k)
    if (work[static_cast<size_t>(k)] < 0.0) ok = false;
  if (ok) ok = TwoPhase(n, m);
  if (ok) ReadDuals(objective_value, duals, values, basis_out);
  // Runs after a failure too, as TwoPhase leaves some matrices filled when it returns false.
  ReleaseAll();
  return ok;
}

}  // namespace segra
