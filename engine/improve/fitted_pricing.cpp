#include "improve/fitted_pricing.h"

namespace segra {

namespace {

// Patterns a kind's pricing may find uncuttable in one round before it gives
// up on the kind for that round.
constexpr int32_t kMaxRefusals = 8;
// Laying a new mitred pattern out tries up to some tens of orders: work per
// piece.
constexpr double kWorkPerLaidPiece = 400.0;

// What a pattern takes of its kind's capacity.
int64_t SizeOf(const CuttingJob& job, const Pattern& p) {
  int64_t size = 0;
  for (const auto& [t, copies] : p.counts) size += job.types[static_cast<size_t>(t)].size * copies;
  return size;
}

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
      if (query.job->mitred) {
        // The sizes of mitred pieces are their least, so a refused pattern
        // is most often one a hair too long: the best pattern shorter than
        // it, found by a knapsack on that much less capacity, is the next
        // to try, far sooner than by excluding patterns one at a time. Only
        // the first answer bounds every cuttable pattern.
        const double bound = priced->upper_bound;
        knapsack_.PriceWithin(query, kind, SizeOf(*query.job, p) - 1, again_, work);
        again_.upper_bound = std::max(bound, again_.value);
      } else {
        CollectRefused(query, kind);
        knapsack_.PriceExcluding(query, kind, refused_, again_, work);
      }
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
