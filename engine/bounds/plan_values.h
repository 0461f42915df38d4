#pragma once
// The costs a plan can have: every plan pays a whole number of bars of each
// stock kind, within the kind's supply, so its cost is one of the sums of
// those bars' costs. A lower bound may rise to the least such sum that
// reaches it.

#include <cstdint>
#include <vector>

namespace segra {

struct BarPrice {
  int64_t cost = 0;    // whole, >= 0
  int64_t supply = 0;  // bars at most
};

// The least sum of whole bars' costs (each kind within its supply) that is
// at least `bound` (> 0), or `bound` itself when the sums are too many to
// list (their range above `max_steps` steps of the costs' common divisor) or
// none reaches it.
double LeastPlanCostFrom(double bound, const std::vector<BarPrice>& prices, int64_t max_steps = 4000000);

}  // namespace segra
