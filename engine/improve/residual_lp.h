#pragma once
// The master LP of what is left to cut, solved by column generation: the
// columns are the pool's patterns that fit the residual demand and the stock
// still in supply, and new ones come from the pricing.

#include <cstdint>
#include <utility>
#include <vector>

#include "improve/cutting_job.h"
#include "improve/pattern_pool.h"
#include "improve/pricing.h"

namespace segra {

struct ResidualSolution {
  bool feasible = false;  // every piece left fits a kind still in supply
  // A proven lower bound on the cost of cutting the residual demand (the
  // stock supply aside): the Farley bound of the best duals seen.
  double bound = 0.0;
  double lp_value = 0.0;  // the master's value when the search stopped
  // Pool patterns with a positive value in the master's solution, by rising
  // pool number.
  std::vector<std::pair<int32_t, double>> columns;
};

class ResidualLp {
 public:
  // `demand` and `supply` by type and kind; patterns listed in `tabu` are
  // kept out of the master. `work` grows by the deterministic cost of the
  // call (basis updates and pricing cells).
  ResidualSolution Solve(const CuttingJob& job, const std::vector<int32_t>& demand,
                         const std::vector<int32_t>& supply, const std::vector<int32_t>& tabu,
                         PatternPool& pool, double& work);

 private:
  PatternPricing pricing_;
  std::vector<PricedPattern> priced_;
};

}  // namespace segra
