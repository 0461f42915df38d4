#pragma once
// Column generation on the master LP of a cutting job: cut the demand left
// at least cost, each stock kind within its supply. The columns are the
// pool's patterns that fit the residual demand and supply and that the
// pricing accepts, and new ones come from the pricing. Whatever stops the
// search, the result carries a proven lower bound on the cost of every plan
// of the patterns the pricing allows (a Lagrangian bound, see the .cpp).

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "colgen/cutting_job.h"
#include "colgen/pattern_pool.h"
#include "colgen/pricing.h"
#include "stop_check.h"

namespace segra {

struct MasterRows;  // the master's rows, see the .cpp

struct ColgenLimits {
  // The search ends once `work` reaches this.
  double work_end = HUGE_VAL;
  // Once the bound, rounded up to a possible plan cost, reaches this, the
  // caller needs nothing more.
  double cutoff = HUGE_VAL;
  // Once the master's value, rounded up, cannot rise above this (a bound the
  // caller has already), the LP cannot improve it: the search ends.
  double known_lower = -HUGE_VAL;
  // Pricing rounds and simplex pivots at most; <= 0: the search's defaults.
  int32_t max_rounds = 0;
  int64_t max_pivots = 0;
  StopCheck stop;  // asked between pricing rounds; the bound found so far still holds
};

struct ColgenResult {
  bool feasible = false;  // every piece left fits a kind still in supply
  // The master holds too many rows for its dense basis: nothing was solved.
  bool too_large = false;
  // A proven lower bound on the cost of cutting the residual demand within
  // the supply, by patterns the pricing allows.
  double bound = 0.0;
  double lp_value = HUGE_VAL;  // the master's value when the search stopped (an upper bound on the LP)
  // No pattern prices out at the master's duals and the pricing was exact:
  // `lp_value` is the LP optimum (up to the bound's rounding).
  bool converged = false;
  int32_t rounds = 0;
  // Pool patterns with a positive value in the master's solution, by rising
  // pool number.
  std::vector<std::pair<int32_t, double>> columns;
};

// Most rows (piece types plus binding supplies) the master takes: its basis
// inverse is dense, so memory grows with the square of the rows and a
// refactorisation with their cube. Callers merge types below it (the bound)
// or leave larger jobs alone (the search).
constexpr size_t kMaxMasterRows = 1000;

class ColumnGeneration {
 public:
  // `demand` and `supply` by type and kind (the job's own counts at the
  // root); patterns listed in `tabu` stay out of the master. `work` grows by
  // the deterministic cost of the call (basis updates, refactorisations,
  // pricing cells, pool scans).
  ColgenResult Solve(const CuttingJob& job, const std::vector<int32_t>& demand, const std::vector<int32_t>& supply,
                     const std::vector<int32_t>& tabu, PatternPool& pool, Pricing& pricing,
                     const ColgenLimits& limits, double& work);

 private:
  ColgenResult SolveMaster(const CuttingJob& job, const std::vector<int32_t>& demand,
                           const std::vector<int32_t>& supply, const std::vector<int32_t>& tabu, PatternPool& pool,
                           Pricing& pricing, const ColgenLimits& limits, const MasterRows& layout, double& work);

  std::vector<PricedPattern> priced_;
};

// Rounds a cost up to the next possible plan cost (costs that are multiples
// of `unit`; 0: costs are not whole, and the value only loses a hair).
double RoundUpToUnit(double value, double unit);

}  // namespace segra
