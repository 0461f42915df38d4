#pragma once
// Pricing of the improvement search's master LP: for every stock kind, the
// pattern whose pieces are worth most at the given piece values, within the
// residual demand and the job's rules (piece limit, window).

#include <cstdint>
#include <vector>

#include "improve/cutting_job.h"
#include "improve/pattern_knapsack.h"

namespace segra {

struct PricedPattern {
  std::vector<int64_t> counts;  // copies by row
  double value = 0.0;           // of `counts`
  double upper_bound = 0.0;     // proven: no allowed pattern of the kind is worth more
  // Further good patterns the pricing found on the way (copies by row), for
  // more columns per round; often none.
  std::vector<std::vector<int64_t>> more;
};

class PatternPricing {
 public:
  // rows[r] is the type of row r, limits[r] its residual demand and values[r]
  // what one copy is worth; kinds lists the stock kinds to price. One result
  // per entry of `kinds`. `work` grows by the cost of the call.
  // `floor`, when one kind is priced: a value an allowed pattern within the
  // limits is known to reach (0: none), which speeds the pricing up.
  void Price(const CuttingJob& job, const std::vector<int32_t>& rows, const std::vector<int64_t>& limits,
             const std::vector<double>& values, const std::vector<int32_t>& kinds,
             std::vector<PricedPattern>& out, double& work, double floor = 0.0);
  // Prices `kind` again, never choosing a pattern of `refused` (copies by
  // row): the next best when the best cannot be cut.
  void PriceExcluding(const CuttingJob& job, const std::vector<int32_t>& rows, const std::vector<int64_t>& limits,
                      const std::vector<double>& values, int32_t kind,
                      const std::vector<std::vector<int64_t>>& refused, PricedPattern& out, double& work);

 private:
  void Sizes(const CuttingJob& job, const std::vector<int32_t>& rows);
  PatternKnapsack knapsack_;
  std::vector<int64_t> sizes_, capacities_;
  std::vector<KnapsackResult> results_;
  KnapsackResult one_;
};

}  // namespace segra
