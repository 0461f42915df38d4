#include "improve/fitted_pricing.h"

namespace segra {

namespace {

// Patterns a kind's pricing may find uncuttable in one round before it gives
// up on the kind for that round.
constexpr int32_t kMaxRefusals = 8;
// Laying a new mitred pattern out tries up to some tens of orders: work per
// piece.
constexpr double kWorkPerLaidPiece = 400.0;

}  // namespace

// The patterns `kind`'s pricing must not choose again: those found
// uncuttable, in copies by row.
void FittedPricing::CollectRefused(const PricingQuery& query, int32_t kind) {
  const std::vector<int32_t>& rows = *query.rows;
  row_of_.assign(query.job->types.size(), -1);
  for (size_t r = 0; r < rows.size(); ++r) row_of_[static_cast<size_t>(rows[r])] = static_cast<int32_t>(r);
  refused_.clear();
  for (int32_t id : fit_.Refused(kind)) {
    std::vector<int64_t> counts(rows.size(), 0);
    bool inside = true;
    for (const auto& [t, copies] : (*query.pool)[id].counts) {
      if (row_of_[static_cast<size_t>(t)] < 0) inside = false;
      if (!inside) break;
      counts[static_cast<size_t>(row_of_[static_cast<size_t>(t)])] = copies;
    }
    if (inside) refused_.push_back(std::move(counts));
  }
}

void FittedPricing::Price(const PricingQuery& query, const std::vector<int32_t>& kinds,
                          std::vector<PricedPattern>& out, double& work) {
  knapsack_.Price(query, kinds, out, work);
  PatternPool& pool = *query.pool;
  for (size_t k = 0; k < kinds.size(); ++k) {
    const int32_t kind = kinds[k];
    PricedPattern* priced = &out[k];
    for (int32_t refusals = 0;; ++refusals) {
      const Pattern p = PatternOf(*query.rows, priced->counts, kind);
      if (p.counts.empty()) break;
      const int32_t known = pool.size();
      const int32_t id = pool.Add(p);
      if (query.job->mitred && id >= known)
        for (const auto& [t, copies] : p.counts) work += kWorkPerLaidPiece * copies;
      if (fit_.Allows(pool, id, kind)) break;
      // Uncuttable: the next best pattern of the kind. Each answer bounds the
      // cuttable patterns, the last one the closest.
      if (refusals >= kMaxRefusals) {
        priced->counts.assign(priced->counts.size(), 0);
        break;
      }
      CollectRefused(query, kind);
      knapsack_.PriceExcluding(query, kind, refused_, again_, work);
      priced = &again_;
    }
    if (priced != &out[k]) {
      out[k].counts = priced->counts;
      out[k].value = priced->value;
      out[k].upper_bound = priced->upper_bound;
    }
  }
}

}  // namespace segra
