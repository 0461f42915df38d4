/*
 * Translates pricing requests from job types and stock kinds into plain size and capacity arrays
 * for the knapsack, then turns its results into priced patterns. The arrays and result buffers are
 * members reused between calls, so one object serves one call at a time.
 */
#include "improve/pricing.h"

#include <algorithm>

namespace segra {

namespace {

// A table cell or a search node costs about three basis updates.
constexpr double kWorkPerCell = 3.0;

void Copy(const KnapsackResult& from, PricedPattern& to) {
  to.counts = from.counts;
  to.value = from.value;
  // Keeps the bound from falling below the value found: value 1.2 with bound 1.1 gives 1.2.
  to.upper_bound = std::max(from.upper_bound, from.value);
}

}  // namespace

void PatternPricing::Sizes(const CuttingJob& job, const std::vector<int32_t>& rows) {
  sizes_.resize(rows.size());
  // Indexed by row, not type: if row 0 stands for type 3, sizes_[0] is that type's size.
  for (size_t r = 0; r < rows.size(); ++r) sizes_[r] = job.types[static_cast<size_t>(rows[r])].size;
}

void PatternPricing::Price(const CuttingJob& job, const std::vector<int32_t>& rows,
                           const std::vector<int64_t>& limits, const std::vector<double>& values,
                           const std::vector<int32_t>& kinds, std::vector<PricedPattern>& out, double& work,
                           double floor) {
  Sizes(job, rows);
  capacities_.resize(kinds.size());
  for (size_t j = 0; j < kinds.size(); ++j) capacities_[j] = job.kinds[static_cast<size_t>(kinds[j])].capacity;
  // One solve covers all capacities; results come back by position, so with kinds {2, 5} out[1]
  // belongs to kind 5.
  knapsack_.SolveAll(sizes_, limits, values, capacities_, job.rules, results_, floor);
  work += kWorkPerCell * knapsack_.work();
  out.resize(kinds.size());
  for (size_t j = 0; j < kinds.size(); ++j) {
    Copy(results_[j], out[j]);
    out[j].more = knapsack_.Alternatives(j);
  }
}

void PatternPricing::PriceExcluding(const CuttingJob& job, const std::vector<int32_t>& rows,
                                    const std::vector<int64_t>& limits, const std::vector<double>& values,
                                    int32_t kind, const std::vector<std::vector<int64_t>>& refused,
                                    PricedPattern& out, double& work) {
  Sizes(job, rows);
  knapsack_.SolveExcluding(sizes_, limits, values, job.kinds[static_cast<size_t>(kind)].capacity, job.rules, refused,
                           one_);
  work += kWorkPerCell * knapsack_.work();
  Copy(one_, out);
  // `out` may be reused by the caller, so earlier alternatives must not linger.
  out.more.clear();
}

}  // namespace segra
