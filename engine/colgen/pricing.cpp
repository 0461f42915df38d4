/*
 * Turns a pricing query into knapsack problems, one item per row, and hands back the best filling
 * for each stock kind asked about. Item sizes are loaded first, since every solve reads them by
 * row alongside the query's limits and values. The solver and the buffers are shared by all calls,
 * so results and alternatives must be copied out before the next solve overwrites them.
 */
#include "colgen/pricing.h"

#include <algorithm>

namespace segra {

namespace {

// A table cell or a search node costs about three basis updates.
constexpr double kWorkPerCell = 3.0;

// Keeps the bound from falling below the value. It leaves `more` alone, so each caller sets or
// clears it.
void Copy(const KnapsackResult& from, PricedPattern& to) {
  to.counts = from.counts;
  to.value = from.value;
  to.upper_bound = std::max(from.upper_bound, from.value);
}

}  // namespace

// Zero counts are dropped: rows {7, 9, 12} with counts {2, 0, 1} give (7, 2), (12, 1). The pattern
// pool compares entries in order, so equal fillings need this one fixed order.
Pattern PatternOf(const std::vector<int32_t>& rows, const std::vector<int64_t>& counts, int32_t kind) {
  Pattern p;
  p.kind = kind;
  // Rows hold types in falling size, so the counts come in rising type order.
  for (size_t r = 0; r < rows.size(); ++r)
    if (counts[r] != 0) p.counts.push_back({rows[r], static_cast<int32_t>(counts[r])});
  return p;
}

void KnapsackPricing::Sizes(const PricingQuery& query) {
  const std::vector<int32_t>& rows = *query.rows;
  sizes_.resize(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) sizes_[r] = query.job->types[static_cast<size_t>(rows[r])].size;
}

void KnapsackPricing::Price(const PricingQuery& query, const std::vector<int32_t>& kinds,
                            std::vector<PricedPattern>& out, double& work) {
  Sizes(query);
  bool levels = false;
  // A single kind with a level limit sends all of them to separate solves, because a joint solve
  // has one value list for every capacity.
  for (int32_t j : kinds) levels = levels || query.job->kinds[static_cast<size_t>(j)].max_level != INT32_MAX;
  if (levels) {
    PriceByLevel(query, kinds, out, work);
    return;
  }
  capacities_.resize(kinds.size());
  for (size_t j = 0; j < kinds.size(); ++j)
    capacities_[j] = query.job->kinds[static_cast<size_t>(kinds[j])].capacity;
  knapsack_.SolveAll(sizes_, *query.limits, *query.values, capacities_, query.job->rules, results_, query.floor);
  // The solver restarts its work count on each solve, so it is added after every one; 1000 cells
  // add 3000.
  work += kWorkPerCell * knapsack_.work();
  out.resize(kinds.size());
  for (size_t j = 0; j < kinds.size(); ++j) {
    Copy(results_[j], out[j]);
    out[j].more = knapsack_.Alternatives(j);
  }
}

// Kinds that take only some types are priced one at a time, the others'
// values set to 0 (never chosen).
void KnapsackPricing::PriceByLevel(const PricingQuery& query, const std::vector<int32_t>& kinds,
                                   std::vector<PricedPattern>& out, double& work) {
  const std::vector<int32_t>& rows = *query.rows;
  out.resize(kinds.size());
  for (size_t j = 0; j < kinds.size(); ++j) {
    const StockKind& kind = query.job->kinds[static_cast<size_t>(kinds[j])];
    // Copied afresh for each kind, or zeros set for one would carry over to the next.
    masked_ = *query.values;
    for (size_t r = 0; r < rows.size(); ++r)
      if (!kind.Takes(query.job->types[static_cast<size_t>(rows[r])])) masked_[r] = 0.0;
    // A floor of 0 also keeps the solver from taking its short search's inexact answer.
    knapsack_.SolveAll(sizes_, *query.limits, masked_, {kind.capacity}, query.job->rules, results_, 0.0);
    work += kWorkPerCell * knapsack_.work();
    Copy(results_[0], out[j]);
    out[j].more = knapsack_.Alternatives(0);
  }
}

void KnapsackPricing::PriceExcluding(const PricingQuery& query, int32_t kind,
                                     const std::vector<std::vector<int64_t>>& refused, PricedPattern& out,
                                     double& work) {
  Sizes(query);
  knapsack_.SolveExcluding(sizes_, *query.limits, *query.values, query.job->kinds[static_cast<size_t>(kind)].capacity,
                           query.job->rules, refused, one_);
  work += kWorkPerCell * knapsack_.work();
  Copy(one_, out);
  // Excluding solves do not refresh the solver's alternatives, which would still belong to an
  // earlier query.
  out.more.clear();
}

// The given capacity replaces the kind's own, so the leftover window is measured from it too.
void KnapsackPricing::PriceWithin(const PricingQuery& query, int32_t kind, int64_t capacity, PricedPattern& out,
                                  double& work) {
  Sizes(query);
  const std::vector<int32_t>& rows = *query.rows;
  const StockKind& k = query.job->kinds[static_cast<size_t>(kind)];
  masked_ = *query.values;
  for (size_t r = 0; r < rows.size(); ++r)
    if (!k.Takes(query.job->types[static_cast<size_t>(rows[r])])) masked_[r] = 0.0;
  knapsack_.SolveAll(sizes_, *query.limits, masked_, {capacity}, query.job->rules, results_, 0.0);
  work += kWorkPerCell * knapsack_.work();
  Copy(results_[0], out);
  out.more.clear();
}

}  // namespace segra
