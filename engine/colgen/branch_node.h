#pragma once
// The LP of one branch-and-price node: the job's whole demand cut at least
// cost, each arc a branch has bounded within its bounds (arc_flow.h), and
// the supplies that can bind within them. Column generation over the tree's
// pool with the arc pricing; whatever stops it, the result carries a proven
// lower bound on every plan of the node (see the .cpp).

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "colgen/arc_flow.h"
#include "colgen/arc_pricing.h"
#include "colgen/column_generation.h"
#include "colgen/cutting_job.h"
#include "colgen/pattern_pool.h"

namespace segra {

struct NodeLimits {
  double work_end = HUGE_VAL;
  // Once the bound, rounded up to a possible plan cost, reaches this, the
  // node holds no plan the tree still wants.
  double cutoff = HUGE_VAL;
  // Kinds whose supply gets a row (the others are taken as unlimited: a
  // relaxation, so the bound holds).
  std::vector<bool> supply_rows;
  StopCheck stop;
};

// A row of a node's master as its children know it again: a type's demand
// (`arc.type`), a branch's bound on `arc` (sign +1: lower, -1: upper) or a
// kind's supply (`arc.kind`).
struct RowKey {
  int32_t what = 0;  // 0 demand, 1 branch, 2 supply
  Arc arc;
  int32_t sign = 0;
  auto operator<=>(const RowKey&) const = default;
};

// A basic column: a pool pattern, or the surplus or artificial of a row.
struct BasisColumn {
  int32_t pattern = -1;
  RowKey row;
  bool artificial = false;
};

// Where a node's LP ended: its children start from its basis (a child's
// new row gets the surplus or artificial its value needs, so the start is
// feasible at once) instead of from the artificials alone.
struct NodeStart {
  std::vector<RowKey> rows;
  std::vector<BasisColumn> basis;
  std::vector<std::pair<int32_t, double>> columns;  // (pool number, value > 0)
};

struct NodeResult {
  // The search ended by itself: the LP is optimal, or its bound already
  // rounds up to its value or to the cutoff. False when the work, the stop
  // request or the simplex ended it (the bound still holds).
  bool finished = false;
  double bound = 0.0;       // proven lower bound on the node's plans
  double lp_value = HUGE_VAL;
  // Some of the demand or a branch's lower bound is met only by the
  // artificial columns: the solution is no plan.
  bool artificial = false;
  std::vector<std::pair<int32_t, double>> columns;  // (pool number, value > 0), rising
  NodeStart end;  // for the children
};

class BranchNode {
 public:
  // `start`: the parent's end, or null.
  NodeResult Solve(const CuttingJob& job, const std::vector<ArcBound>& bounds, const NodeStart* start,
                   PatternPool& pool, const NodeLimits& limits, double& work);

 private:
  ArcPricing pricing_;
  ArcPriced priced_;
  std::vector<Arc> arcs_;
};

// Whether the tree can work on `job`: square pieces without a piece limit or
// a leftover window, and tables of the arc pricing that fit.
bool TreeApplies(const CuttingJob& job);

}  // namespace segra
