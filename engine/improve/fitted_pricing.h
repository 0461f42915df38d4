#pragma once
// The search's pricing: the exact knapsack's patterns, each laid out with the
// true geometry and the bar's rules (PatternFit) before it may become a
// column. A pattern that cannot be cut is excluded and the kind priced
// again, a few times a round; every answer bounds the patterns that can be
// cut, so the bound of column generation stays valid for them.

#include <cstdint>
#include <vector>

#include "colgen/pricing.h"
#include "improve/pattern_fit.h"

namespace segra {

class FittedPricing final : public Pricing {
 public:
  // `knapsack` keeps its working memory from one master to the next.
  FittedPricing(KnapsackPricing& knapsack, PatternFit& fit) : fit_(fit), knapsack_(knapsack) {}

  void Price(const PricingQuery& query, const std::vector<int32_t>& kinds, std::vector<PricedPattern>& out,
             double& work) override;
  bool Accepts(const PatternPool& pool, int32_t id, int32_t kind) override { return fit_.Allows(pool, id, kind); }

 private:
  void CollectRefused(const PricingQuery& query, int32_t kind);

  PatternFit& fit_;
  KnapsackPricing& knapsack_;
  PricedPattern again_;
  std::vector<std::vector<int64_t>> refused_;
  std::vector<int32_t> row_of_;
};

}  // namespace segra
