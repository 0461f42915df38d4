/*
 * Checks that LeastCoveringCost lifts a cost bound to the least total that some choice of bar
 * counts can reach while still holding the needed length, and that it gives back `above` when no
 * choice does so more cheaply. Worked cases pin down the edges, then random small jobs are
 * compared with CoveringByHand, which tries every combination of counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "bounds/plan_values.h"

namespace segra {
namespace {

// Every count of every kind within its range: the least qualifying sum below
// `above`, else `above`.
double CoveringByHand(double bound, double above, const std::vector<BarLine>& lines, int64_t need, double unit) {
  // Costs are compared as whole units, so sums carry no rounding error: 11.5 at a unit of 0.5 is a
  // target of 23. The 1e-6 stops noise in the division from raising the target by one.
  const int64_t target = static_cast<int64_t>(std::ceil(bound / unit - 1e-6));
  // Starting at `above` with a strict comparison rules out a sum equal to it: from 12.6 to 13.0
  // the target and the limit are both 26, so nothing qualifies.
  int64_t best = std::llround(above / unit);
  std::function<void(size_t, int64_t, int64_t)> visit = [&](size_t k, int64_t cost, int64_t held) {
    if (k == lines.size()) {
      if (cost >= target && held >= need && cost < best) best = cost;
      return;
    }
    // A range with `low` above `high` never reaches the end of the recursion, which leaves the
    // result at `above`.
    for (int64_t n = lines[k].low; n <= lines[k].high; ++n)
      visit(k + 1, cost + n * std::llround(lines[k].cost / unit), held + n * lines[k].capacity);
  };
  visit(0, 0, 0);
  return best == std::llround(above / unit) ? above : std::max(bound, static_cast<double>(best) * unit);
}

TEST(LeastCoveringCost, RisesToACostWhoseBarsHoldThePieces) {
  struct Case {
    const char* name;
    double bound, above;
    std::vector<BarLine> lines;
    int64_t need;
    double expected;
    double unit = 0.5;
  };
  // In the case with fixed counts, two long bars cost 7.00 but hold 40 of 45; adding the short one
  // gives 50 for 10.00, cheaper than three long ones at 10.50.
  const std::vector<Case> cases = {
      // 4 x 3.00 reaches 12 but holds 40 of 45; 3 x 3.00 + 1 x 3.50 holds 50.
      {"holding the pieces costs more than reaching the bound", 11.5, 20.0,
       {{3.0, 10, 0, 9}, {3.5, 20, 0, 9}}, 45, 12.5},
      {"a sum exactly at the bound", 12.5, 20.0, {{3.0, 10, 0, 9}, {3.5, 20, 0, 9}}, 45, 12.5},
      // Two bars of the long kind at least, at most one of the short one.
      {"counts a branch fixed", 6.0, 20.0, {{3.0, 10, 0, 1}, {3.5, 20, 2, 9}}, 45, 10.0},
      {"nothing below the best plan closes it", 12.6, 13.0, {{3.0, 10, 0, 9}, {3.5, 20, 0, 9}}, 45, 13.0},
      {"supply too short to hold the pieces", 1.0, 50.0, {{3.0, 10, 0, 2}, {3.5, 20, 0, 1}}, 45, 50.0},
      {"an empty range of counts", 1.0, 50.0, {{3.0, 10, 3, 2}, {3.5, 20, 0, 9}}, 5, 50.0},
      {"no unit leaves the bound", 11.5, 20.0, {{3.0, 10, 0, 9}}, 45, 11.5, 0.0},
  };
  for (const Case& c : cases) {
    int64_t steps = 0;
    EXPECT_DOUBLE_EQ(LeastCoveringCost(c.bound, c.above, c.lines, c.need, c.unit, steps), c.expected)
        << c.name;
  }
}

TEST(LeastCoveringCost, MatchesTryingEveryCountOnSmallJobs) {
  std::mt19937 random(7);
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<BarLine> lines(static_cast<size_t>(draw(2, 4)));
    int64_t most = 0;
    for (BarLine& l : lines) {
      l.cost = draw(0, 4) == 0 ? 0.0 : 0.01 * draw(100, 900);  // offcuts cost nothing
      l.capacity = draw(20, 70);
      l.low = draw(0, 2);
      l.high = l.low + draw(0, 6);
      // `need` is drawn up to what all bars at their highest counts hold, so only the cost limit
      // can leave a trial without an answer.
      most += l.high * l.capacity;
    }
    const int64_t need = draw(0, static_cast<int>(most));
    const double bound = 0.01 * draw(0, 3000), above = bound + 0.01 * draw(1, 2000);
    int64_t steps = 0;
    const double found = LeastCoveringCost(bound, above, lines, need, 0.01, steps, 1000000);
    ASSERT_NEAR(found, CoveringByHand(bound, above, lines, need, 0.01), 1e-9) << "trial " << trial;
  }
}

}  // namespace
}  // namespace segra
