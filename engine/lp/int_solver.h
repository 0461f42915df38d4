#pragma once
// Whole-number pattern quantities from the master LP by diving: while the LP
// solution is fractional, the first fractional pattern is fixed at its integer
// part and the LP is solved again, within a budget of LP solves. When the
// budget runs out first, the root LP's (fractional) values are taken.

#include <cstdint>
#include <memory>
#include <vector>

#include "lp/merged.h"
#include "lp/simplex.h"

namespace segra {

// One node of the dive: the patterns fixed so far.
struct TFixedSolution {
  std::vector<int32_t> values;  // one per activity: the fixed value, -1 = free
  int32_t count = 0;            // entries of values
  int32_t fixed_count = 0;      // entries that are not -1
  double fixed_cost = 0.0;      // sum over fixed activities of value x cost

  explicit TFixedSolution(int32_t n)
      : values(n > 0 ? static_cast<size_t>(n) : 0, -1), count(n > 0 ? n : 0) {}
};

class TIntSolver {
 public:
  // Solves the master LP of `activities` (m rows) with at most node_budget LP
  // solves. The caller sets every quantity to 0 first; the solver writes the
  // quantity of the activities that end with a positive value, and nothing
  // else of the activities.
  //
  // duals receives the dual prices: those of the whole-number solution when
  // one was found, otherwise those of the last LP solved. objective_value is
  // the LP objective plus the cost of the fixed patterns on a whole-number
  // result and meaningless otherwise. Returns true when the first LP was
  // solved.
  bool Solve(TActivityList& activities, int32_t m, const std::vector<double>& costs,
             const std::vector<double>& demand, int32_t node_budget, double& objective_value,
             std::vector<double>& duals);

  TSimplex simplex;
  TLista<TFixedSolution> nodes;  // empty between calls

 private:
  // Work arrays, kept between calls.
  std::vector<double> values_;
  std::vector<int32_t> basis_;
  std::vector<int32_t> column_activity_;
};

}  // namespace segra
