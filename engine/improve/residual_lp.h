#pragma once
// The master LP of what is left to cut, solved by column generation: the
// columns are the pool's patterns that fit the residual demand and the stock
// still in supply and that can be cut as they stand (PatternFit), and new
// ones come from the pricing.

#include <cstdint>
#include <utility>
#include <vector>

#include "improve/cutting_job.h"
#include "improve/pattern_fit.h"
#include "improve/pattern_pool.h"
#include "improve/pricing.h"

namespace segra {

struct ResidualSolution {
  bool feasible = false;  // every piece left fits a kind still in supply
  // A proven lower bound on the cost of cutting the residual demand with
  // patterns that can be cut (the stock supply aside): the Farley bound of
  // the best duals seen.
  double bound = 0.0;
  double lp_value = 0.0;  // the master's value when the search stopped
  // Pool patterns with a positive value in the master's solution, by rising
  // pool number.
  std::vector<std::pair<int32_t, double>> columns;
};

// Asked between pricing rounds: true when the search must end now (the bound
// found so far still holds).
struct StopCheck {
  bool (*callback)(void* data) = nullptr;
  void* data = nullptr;
  bool operator()() const { return callback && callback(data); }
};

class ResidualLp {
 public:
  // `demand` and `supply` by type and kind; patterns listed in `tabu` are
  // kept out of the master. The search ends early once the bound, rounded up
  // to a possible cost, reaches `cutoff` (the caller then needs nothing
  // more). `work` grows by the deterministic cost of the call (basis updates
  // and pricing cells).
  ResidualSolution Solve(const CuttingJob& job, const std::vector<int32_t>& demand,
                         const std::vector<int32_t>& supply, const std::vector<int32_t>& tabu,
                         PatternPool& pool, PatternFit& fit, double cutoff, const StopCheck& stop,
                         double& work);

 private:
  PatternPricing pricing_;
  std::vector<PricedPattern> priced_;
  std::vector<std::vector<int64_t>> refused_;
};

}  // namespace segra
