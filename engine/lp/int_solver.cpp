/*
 * Turns the LP solution of the pattern master problem into whole quantities by repeatedly fixing
 * one fractional pattern and solving again. A single node carries the fixed values from one solve
 * to the next, and the simplex reads them to leave those patterns out of the free columns. The
 * first solution is kept aside, so that a dive that fails or uses up its budget can still return
 * it. Quantities are written to the activities only at the end of either route.
 */
#include "lp/int_solver.h"

#include <cmath>

namespace segra {

namespace {
constexpr double kEps = 1e-6;
}  // namespace

bool TIntSolver::Solve(TActivityList& activities, int32_t m, const std::vector<double>& costs,
                       const std::vector<double>& demand, int32_t node_budget,
                       double& objective_value, std::vector<double>& duals) {
  const int32_t n = activities.count();
  nodes.Clear();
  nodes.Append(std::make_unique<TFixedSolution>(n));
  double best = 1.7e307;
  int32_t solved = 0;

  bool have_root = false;
  std::vector<double> root_values;
  std::vector<int32_t> root_basis;
  bool have_saved = false;
  std::vector<double> saved_duals;

  while (!nodes.empty() && solved < node_budget) {
    TFixedSolution* node = nodes.ItemAt(0);
    if (!simplex.SolveLP(activities, m, costs, demand, node->values, node->fixed_count,
                         objective_value, duals, values_, basis_, column_activity_)) {
      // Marking the budget as spent sends a failed solve to the root fallback below, provided the
      // root itself was solved.
      solved = node_budget;
      break;
    }
    if (!have_root) {
      have_root = true;
      root_values = values_;
      root_basis = basis_;
    }
    const int32_t free_count = n - node->fixed_count;
    int32_t row = -1;
    for (int32_t r = 0; r < m; ++r) {
      const double v = values_[static_cast<size_t>(r)];
      // Basis entries from free_count upwards are not patterns, and column_activity_ has to
      // translate the others because fixed patterns shift the column numbers.
      if (basis_[static_cast<size_t>(r)] < free_count && v >= kEps &&
          std::fabs(v - std::trunc(v)) > kEps) {
        row = r;
        break;
      }
    }
    if (row >= 0) {
      // Fix the first fractional pattern at its integer part and dive.
      const double v = values_[static_cast<size_t>(row)];
      const int32_t a = column_activity_[static_cast<size_t>(basis_[static_cast<size_t>(row)])];
      const double f = std::floor(v);
      // A value of 3.4 is fixed at 3 and one of 0.4 at 0. Each step takes one more pattern out of
      // the free set, so the dive cannot repeat itself.
      ++node->fixed_count;
      node->values[static_cast<size_t>(a)] = static_cast<int32_t>(f);
      node->fixed_cost += f * costs[static_cast<size_t>(a)];
      nodes.Append(nodes.RemoveAt(0));
      ++solved;
      continue;
    }
    if (objective_value + node->fixed_cost + kEps < best) {
      best = objective_value + node->fixed_cost;
      for (int32_t r = 0; r < m; ++r) {
        const double v = values_[static_cast<size_t>(r)];
        const int32_t b = basis_[static_cast<size_t>(r)];
        if (b < free_count && v >= kEps)
          activities.ItemAt(column_activity_[static_cast<size_t>(b)])->quantity = v;
      }
      saved_duals = duals;
      have_saved = true;
      for (int32_t j = 0; j < n; ++j)
        if (node->values[static_cast<size_t>(j)] != -1)
          activities.ItemAt(j)->quantity = node->values[static_cast<size_t>(j)];
    }
    nodes.RemoveAt(0);
    break;
  }

  // A whole-number result leaves the loop before the budget is reached, so equality here means the
  // dive was cut short.
  if (solved == node_budget && have_root) {
    // The root has no fixed pattern, so its columns are the activities.
    for (int32_t r = 0; r < m; ++r) {
      const double v = root_values[static_cast<size_t>(r)];
      const int32_t b = root_basis[static_cast<size_t>(r)];
      if (b < n && v >= kEps) activities.ItemAt(b)->quantity = v;
    }
  } else if (have_saved) {
    duals = saved_duals;
    objective_value = best;
  }
  nodes.Clear();
  return have_root;
}

}  // namespace segra
