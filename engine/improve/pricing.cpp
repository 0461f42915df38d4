#include "improve/pricing.h"

#include <algorithm>

namespace segra {

void PatternPricing::Price(const CuttingJob& job, const std::vector<int32_t>& rows,
                           const std::vector<int64_t>& limits, const std::vector<double>& values,
                           const std::vector<int32_t>& kinds, std::vector<PricedPattern>& out, double& work) {
  sizes_.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) sizes_[r] = job.types[static_cast<size_t>(rows[r])].size;
  capacities_.resize(kinds.size());
  for (size_t j = 0; j < kinds.size(); ++j) capacities_[j] = job.kinds[static_cast<size_t>(kinds[j])].capacity;
  knapsack_.SolveAll(sizes_, limits, values, capacities_, results_);
  // A table cell costs about three basis updates.
  work += 3.0 * knapsack_.work();
  out.resize(kinds.size());
  for (size_t j = 0; j < kinds.size(); ++j) {
    out[j].counts = results_[j].counts;
    out[j].value = results_[j].value;
    out[j].upper_bound = std::max(results_[j].upper_bound, results_[j].value);
  }
}

}  // namespace segra
