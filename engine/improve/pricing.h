#pragma once
// Pricing of the improvement search's master LP: for every stock kind, the
// pattern whose pieces are worth most at the given piece values, within the
// residual demand.

#include <cstdint>
#include <vector>

#include "bounds/knapsack.h"
#include "improve/cutting_job.h"

namespace segra {

struct PricedPattern {
  std::vector<int64_t> counts;  // copies by row
  double value = 0.0;           // of `counts`
  double upper_bound = 0.0;     // proven: no pattern of the kind is worth more
};

class PatternPricing {
 public:
  // rows[r] is the type of row r, limits[r] its residual demand and values[r]
  // what one copy is worth; kinds lists the stock kinds to price. One result
  // per entry of `kinds`. `work` grows by the cost of the call.
  void Price(const CuttingJob& job, const std::vector<int32_t>& rows, const std::vector<int64_t>& limits,
             const std::vector<double>& values, const std::vector<int32_t>& kinds,
             std::vector<PricedPattern>& out, double& work);

 private:
  BoundedKnapsack knapsack_;
  std::vector<int64_t> sizes_, capacities_;
  std::vector<KnapsackResult> results_;
};

}  // namespace segra
