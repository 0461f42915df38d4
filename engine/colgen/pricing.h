#pragma once
// The pricing of column generation: for every stock kind, the pattern whose
// pieces are worth most at the given piece values, within the residual demand
// and the job's rules. The exact bounded knapsack answers under the sizes of
// the job (for mitred pieces the least they can take); a checker that lays
// every pattern out with the true geometry wraps it where the columns must be
// cut as they stand.

#include <cstdint>
#include <vector>

#include "colgen/cutting_job.h"
#include "colgen/pattern_knapsack.h"
#include "colgen/pattern_pool.h"

namespace segra {

struct PricedPattern {
  std::vector<int64_t> counts;  // copies by row; all 0 when no allowed pattern was found
  double value = 0.0;           // of `counts`
  double upper_bound = 0.0;     // proven: no allowed pattern of the kind is worth more
  // Further good patterns the pricing found on the way (copies by row), for
  // more columns per round; often none. The caller asks Accepts of each.
  std::vector<std::vector<int64_t>> more;
};

// What one pricing round asks: rows[r] is the type of row r, limits[r] its
// residual demand and values[r] what one copy is worth.
struct PricingQuery {
  const CuttingJob* job = nullptr;
  const std::vector<int32_t>* rows = nullptr;
  const std::vector<int64_t>* limits = nullptr;
  const std::vector<double>* values = nullptr;
  PatternPool* pool = nullptr;  // where the patterns of the search live
  // With one kind priced: a value an allowed pattern within the limits is
  // known to reach (0: none), which speeds the pricing up.
  double floor = 0.0;
};

class Pricing {
 public:
  virtual ~Pricing() = default;
  // One result per entry of `kinds`. `work` grows by the cost of the call.
  virtual void Price(const PricingQuery& query, const std::vector<int32_t>& kinds, std::vector<PricedPattern>& out,
                     double& work) = 0;
  // Whether pool pattern `id` may be a column on `kind` (the knapsack's own
  // patterns always may).
  virtual bool Accepts(const PatternPool& pool, int32_t id, int32_t kind) {
    (void)pool;
    (void)id;
    (void)kind;
    return true;
  }
};

// The exact bounded knapsack under the piece limit and, for square pieces,
// the forbidden leftover window.
class KnapsackPricing final : public Pricing {
 public:
  void Price(const PricingQuery& query, const std::vector<int32_t>& kinds, std::vector<PricedPattern>& out,
             double& work) override;
  // Prices `kind` again, never choosing a pattern of `refused` (copies by
  // row): the next best when the best cannot be cut.
  void PriceExcluding(const PricingQuery& query, int32_t kind, const std::vector<std::vector<int64_t>>& refused,
                      PricedPattern& out, double& work);
  // Prices `kind` as if its capacity were `capacity` (below its own): the
  // best pattern smaller than one that cannot be cut. Its upper bound holds
  // only for those smaller patterns.
  void PriceWithin(const PricingQuery& query, int32_t kind, int64_t capacity, PricedPattern& out, double& work);
  // See PatternKnapsack::SetQuickSearch.
  void SetQuickSearch(bool on) { knapsack_.SetQuickSearch(on); }

 private:
  void Sizes(const PricingQuery& query);
  void PriceByLevel(const PricingQuery& query, const std::vector<int32_t>& kinds, std::vector<PricedPattern>& out,
                    double& work);
  PatternKnapsack knapsack_;
  std::vector<double> masked_;
  std::vector<int64_t> sizes_, capacities_;
  std::vector<KnapsackResult> results_;
  KnapsackResult one_;
};

// Builds the pattern of `counts` (copies by row) on `kind`.
Pattern PatternOf(const std::vector<int32_t>& rows, const std::vector<int64_t>& counts, int32_t kind);

}  // namespace segra
