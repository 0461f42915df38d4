#pragma once
// The linear relaxation of the cutting-stock problem (Gilmore and Gomory)
// over items of plain sizes, solved by the column generation of
// colgen/column_generation.h with the exact knapsack pricing. Used only to
// bound the stock a plan needs.

#include <cmath>
#include <cstdint>
#include <vector>

#include "stop_check.h"

namespace segra {

struct CsItem {
  int64_t size = 0;    // >= 1
  int64_t demand = 0;  // >= 1
  int32_t level = 0;   // kinds of a lower max_level never take it
};

struct CsStock {
  int64_t capacity = 0;  // items of total size up to this fit
  double cost = 1.0;     // >= 0; free bars need a supply
  int64_t supply = -1;   // bars at most, < 0 = as many as wanted
  // Takes items up to this level only, and shares the supply of stock entry
  // `share` (-1: its own); both as StockKind's.
  int32_t max_level = INT32_MAX;
  int32_t share = -1;
};

struct LpBound {
  // A proven lower bound on the LP optimum, hence on the cost of every
  // integer plan: the best dual value seen, scaled down until the duals are
  // feasible (so it holds even when the iteration limit stopped the search
  // early). `converged`: the LP optimum was reached, or with `rounded_up`
  // its rounded value is settled.
  double value = 0.0;
  bool converged = false;
  int32_t iterations = 0;
  // Deterministic count of the work done: basis-update multiplications,
  // refactorisations, knapsack-table cells counted three times.
  double work = 0.0;
};

struct LpOptions {
  // Pricing rounds at most; < 0 picks a limit from the size of the problem.
  int32_t max_iterations = -1;
  // Every plan's cost is a whole number and the caller rounds the bound up:
  // the search then stops as soon as further rounds cannot change the
  // rounded value, and also once the rounded LP value cannot rise above
  // `known_lower`, a bound the caller has already (the result is then below
  // it, and `converged` false).
  bool rounded_up = false;
  // Every plan's cost is a multiple of this (> 0), so the bound is rounded
  // up to it; 0: 1 with `rounded_up`, else costs are not whole.
  double cost_unit = 0.0;
  double known_lower = 0.0;
  // The cost of an integer plan the caller knows, if any: with `rounded_up`
  // the search stops once the bound reaches it (first fit decreasing gives
  // one anyway).
  double known_upper = HUGE_VAL;
  // > 0: the search stops once `work` reaches it; the bound found by then
  // still holds.
  double work_limit = 0.0;
  // Asked between pricing rounds: true ends the search; the bound found by
  // then still holds.
  StopCheck stop;
};

// Minimum total cost of stock (bars of each kind within its supply) whose
// patterns hold `demand` copies of every item, in the linear relaxation.
// Every item must fit some stock kind.
LpBound GilmoreGomoryBound(const std::vector<CsItem>& items, const std::vector<CsStock>& stock,
                           const LpOptions& options);
inline LpBound GilmoreGomoryBound(const std::vector<CsItem>& items, const std::vector<CsStock>& stock,
                                  int32_t max_iterations = -1, bool rounded_up = false) {
  LpOptions options;
  options.max_iterations = max_iterations;
  options.rounded_up = rounded_up;
  return GilmoreGomoryBound(items, stock, options);
}

}  // namespace segra
