// Column generation on small jobs whose LP optimum is worked out by hand.

#include "colgen/column_generation.h"

#include <gtest/gtest.h>

#include <vector>

namespace segra {
namespace {

struct Kind {
  int64_t capacity;
  double cost;
  int32_t supply;
};

struct Case {
  const char* name;
  std::vector<int64_t> sizes;  // falling
  std::vector<int32_t> demand;
  std::vector<Kind> kinds;
  double lp;
};

CuttingJob Job(const Case& c) {
  CuttingJob job;
  for (int64_t size : c.sizes) job.types.push_back({size, 0, 90.0, 90.0, {}});
  for (const Kind& k : c.kinds) {
    StockKind kind;
    kind.capacity = k.capacity;
    kind.cost = k.cost;
    job.kinds.push_back(kind);
  }
  return job;  // cost_unit 0: the bound is not rounded
}

// Column generation on the case's job from scratch, patterns into `pool`.
ColgenResult Solve(const Case& c, const ColgenLimits& limits, PatternPool& pool, double& work) {
  std::vector<int32_t> supply;
  for (const Kind& k : c.kinds) supply.push_back(k.supply);
  KnapsackPricing pricing;
  ColumnGeneration colgen;
  return colgen.Solve(Job(c), c.demand, supply, {}, pool, pricing, limits, work);
}

TEST(ColumnGeneration, ReachesTheLpOptimumWorkedOutByHand) {
  const std::vector<Case> cases = {
      // Every pair fits, never all three: each pair half a bar (duals 1/2).
      {"three pieces, any two on a bar", {5, 4, 3}, {1, 1, 1}, {{9, 1.0, 100}}, 1.5},
      // The free offcut holds two pieces, the rest take one bought bar.
      {"a free offcut with a supply of one", {5}, {4}, {{10, 10.0, 100}, {10, 0.0, 1}}, 10.0},
      // The short bars cut a piece for 2 against 7/3 on the long ones, but
      // two of them take only four pieces: 8 + 4/3 * 7.
      {"the cheaper bars run out", {3}, {8}, {{9, 7.0, 100}, {6, 4.0, 2}}, 8.0 + 28.0 / 3.0},
      // Each 6 shares its bar with a 4; the last 4 takes half a bar of two.
      {"a long piece pairs with a short one", {6, 4}, {2, 3}, {{10, 1.0, 100}}, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternPool pool;
    double work = 0.0;
    const ColgenResult r = Solve(c, {}, pool, work);
    ASSERT_TRUE(r.feasible);
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.bound, c.lp, 1e-6);
    EXPECT_NEAR(r.lp_value, c.lp, 1e-5);
    EXPECT_GT(work, 0.0);
    // The master's columns cover the demand, a larger piece's place taking
    // a smaller one: the pieces of every size and above are covered.
    std::vector<double> covered(c.sizes.size(), 0.0);
    for (const auto& [id, x] : r.columns)
      for (const auto& [t, copies] : pool[id].counts) covered[static_cast<size_t>(t)] += x * copies;
    double places = 0.0, needed = 0.0;
    for (size_t t = 0; t < covered.size(); ++t) {
      places += covered[t];
      needed += c.demand[t];
      EXPECT_GE(places, needed - 1e-5);
    }
  }
}

// A priced supply the LP optimum stays within (fewer bars than pieces, so it
// could bind) must not change the master's path: same columns, rounds and
// work as with bars to spare.
TEST(ColumnGeneration, SupplyTheOptimumKeepsToChangesNothing) {
  const Case ample = {"", {7, 5, 4, 3, 2}, {3, 4, 5, 3, 6}, {{12, 3.0, 100}}, 0.0};
  Case short_of_pieces = ample;
  short_of_pieces.kinds[0].supply = 12;  // 21 pieces; the LP needs under 8 bars
  PatternPool pool_ample, pool_short;
  double work_ample = 0.0, work_short = 0.0;
  const ColgenResult a = Solve(ample, {}, pool_ample, work_ample);
  const ColgenResult b = Solve(short_of_pieces, {}, pool_short, work_short);
  ASSERT_TRUE(a.converged && b.converged);
  EXPECT_EQ(a.bound, b.bound);
  EXPECT_EQ(a.rounds, b.rounds);
  EXPECT_EQ(a.columns, b.columns);
  EXPECT_EQ(work_ample, work_short);
}

// Cut short after its first round, the bound is weaker but still below the
// LP optimum.
TEST(ColumnGeneration, BoundHoldsWhenTheWorkRunsOut) {
  const Case c = {"", {7, 5, 4, 3, 2}, {3, 4, 5, 3, 6}, {{12, 3.0, 100}, {9, 2.0, 3}}, 0.0};
  PatternPool pool, fresh;
  double work = 0.0;
  const ColgenResult full = Solve(c, {}, pool, work);
  ASSERT_TRUE(full.converged);
  ColgenLimits limits;
  limits.max_rounds = 1;
  const ColgenResult cut = Solve(c, limits, fresh, work);
  EXPECT_LE(cut.bound, full.bound + 1e-9);
  EXPECT_GE(cut.bound, 0.0);
}

}  // namespace
}  // namespace segra
