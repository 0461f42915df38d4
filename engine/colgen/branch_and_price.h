#pragma once
// Branch and price on the arc-flow view of the patterns: when the search's
// best plan stays above the rounded LP bound, the tree either finds a
// better plan or shows that none exists. Each node solves its LP by column
// generation (branch_node.h) and splits on the flow of one arc (arc_flow.h):
// at most the flow rounded down in one child, at least the flow rounded up
// in the other, so every plan lies in exactly one child. Nodes are taken
// depth first, the child that raises the flow first (it leads to plans
// sooner). All work is charged to the caller's budget; nothing depends on
// the clock.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "colgen/branch_node.h"
#include "colgen/column_generation.h"
#include "colgen/cutting_job.h"
#include "colgen/pattern_pool.h"

namespace segra {

// Bars of a plan: (pool number, copies).
using TreeBars = std::vector<std::pair<int32_t, int32_t>>;

// Called with each plan the tree finds that costs less than the best known
// (every piece cut, the pieces of each type at most their count); returns
// the best plan's cost afterwards (the caller compares plans its own way).
struct TreePlanSink {
  double (*callback)(void* data, const PatternPool& pool, const TreeBars& bars) = nullptr;
  void* data = nullptr;
};

struct TreeLimits {
  double work_end = HUGE_VAL;
  StopCheck stop;
};

struct TreeOutcome {
  // Every node was closed: no plan costs less than the best one.
  bool complete = false;
  // Proven lower bound on the cost of every plan of the job (the best
  // plan's cost when complete).
  double bound = 0.0;
  int64_t nodes = 0;
};

// Searches plans of `job` below `best_cost` (the cost of a plan the caller
// has). `root_bound`: a proven bound the caller knows (0: none).
TreeOutcome BranchAndPrice(const CuttingJob& job, double best_cost, double root_bound, const TreeLimits& limits,
                           const TreePlanSink& sink, double& work);

}  // namespace segra
