#pragma once
// The costs a plan can have: every plan pays a whole number of bars of each
// stock kind, within the kind's supply, so its cost is one of the sums of
// those bars' costs. A lower bound may rise to the least such sum that
// reaches it.

#include <cstdint>
#include <vector>

namespace segra {

struct BarPrice {
  double cost = 0.0;   // a whole multiple of the unit, >= 0
  int64_t supply = 0;  // bars at most
};

// The least sum of whole bars' costs (each kind within its supply) that is
// at least `bound` (> 0), where every cost is a multiple of `unit` (> 0; a
// sum within a millionth of a unit below the bound counts as reaching it);
// `bound` itself when the sums are too many to list (their range above
// `max_steps` units) or none reaches it.
double LeastPlanCostFrom(double bound, const std::vector<BarPrice>& prices, double unit,
                         int64_t max_steps = 4000000);

// A stock kind as LeastCoveringCost sees it: what a bar costs (a whole
// multiple of the unit), what it holds, and how many bars a plan may take.
struct BarLine {
  double cost = 0.0;
  int64_t capacity = 0;
  int64_t low = 0, high = 0;
};

// The least sum of whole bars' costs that is at least `bound` and whose bars
// hold at least `need` together, each kind taking `low` to `high` bars; only
// sums below `above` (a cost some plan has) are listed, and `above` is the
// answer when none is. `bound` when the listing would take more than
// `max_nodes` steps (the default lists the sums near a bound on a few kinds
// of some hundreds of bars each, a millisecond or two) or the costs have no
// unit. The steps taken are added to `nodes`.
double LeastCoveringCost(double bound, double above, std::vector<BarLine> lines, int64_t need, double unit,
                         int64_t& nodes, int64_t max_nodes = 200000);

}  // namespace segra
