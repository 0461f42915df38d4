#include "strategies/permutation_search.h"

#include <gtest/gtest.h>

#include "strategy_fixture.h"

namespace segra {
namespace {

using testing::Job;
using V = std::vector<int>;

void LoadValued(Job& job, const std::vector<int>& stock, const std::vector<int>& pieces,
                const std::vector<double>& values) {
  job.Load(stock, pieces);
  job.engine.SetObjective(2);
  for (size_t i = 0; i < values.size(); ++i) job.engine.SetPartValue(static_cast<int>(i), values[i]);
}

TEST(PermutationSearch, KeepsTheFirstSubsetUntilAStrictlyMoreValuableOne) {
  // Subsets in the order {6}, {6,4}, {5}, {5,4}, {4}; {6,5} does not fit.
  Job job;
  LoadValued(job, {10}, {6, 5, 4}, {5, 4, 3});
  job.Prepare();
  PermutationSearch(job.engine, job.plan, job.P, job.K0);
  EXPECT_EQ(job.engine.State().search_nodes, 5);
  ASSERT_EQ(job.plan.bars.count(), 1);
  EXPECT_EQ(job.BarPieces(0), (V{6, 4}));
  EXPECT_EQ(job.plan.bars.ItemAt(0)->waste, 0.0);
  EXPECT_EQ(job.plan.total_value, 8.0);
  EXPECT_EQ(job.plan.total_gross_remainder, 0.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(PermutationSearch, LastPieceMayEndTheBarWithoutASawCut) {
  Job job;
  LoadValued(job, {10}, {7, 2}, {2, 1});
  job.engine.SetSawWidth(1);
  job.Prepare();
  PermutationSearch(job.engine, job.plan, job.P, job.K0);
  ASSERT_EQ(job.plan.bars.count(), 1);
  const BarUtilization& bar = *job.plan.bars.ItemAt(0);
  EXPECT_EQ(job.BarPieces(0), (V{7, 2}));
  EXPECT_EQ(bar.waste, 0.0);
  EXPECT_EQ(bar.end_cut, 0.0);
  EXPECT_EQ(job.plan.bars_with_waste, 0);
  EXPECT_TRUE(job.Check().empty());
}

// Each order places the two pieces of 9 on its first two bars: two subsets on
// the first bar and one on the second, so the node count is three per order
// tried: each distinct sequence of lengths once.
TEST(PermutationSearch, TriesEachSequenceOfLengthsOnce) {
  struct Case {
    std::vector<int> stock;
    int orders;
  };
  const Case cases[] = {{{10, 10, 12}, 3}, {{10, 11, 12}, 6}, {{10, 10}, 1}};
  for (const Case& c : cases) {
    Job job;
    LoadValued(job, c.stock, {9, 9}, {1, 1});
    job.Prepare();
    ASSERT_EQ(job.K0.count, static_cast<int>(c.stock.size()));
    PermutationSearch(job.engine, job.plan, job.P, job.K0);
    EXPECT_EQ(job.engine.State().search_nodes, 3 * c.orders);
    // The first order, K0 itself, is kept among equal plans.
    ASSERT_EQ(job.plan.bars.count(), 2);
    EXPECT_EQ(job.plan.bars.ItemAt(0)->stock_index, job.K0[0].index);
    EXPECT_TRUE(job.Check().empty());
  }
}

TEST(PermutationSearch, PieceLimitPutsTheMostValuablePieceOnEachBar) {
  Job job;
  LoadValued(job, {10, 10}, {6, 5, 4}, {5, 5, 9});
  job.engine.SetMaxPartsPerBar(1);
  job.Prepare();
  PermutationSearch(job.engine, job.plan, job.P, job.K0);
  ASSERT_EQ(job.plan.bars.count(), 2);
  EXPECT_EQ(job.BarPieces(0), (V{4}));
  EXPECT_EQ(job.BarPieces(1), (V{job.P[1].length}));  // first of equal value
  EXPECT_EQ(job.plan.total_value, 14.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(PermutationSearch, BudgetRunningOutInTheFirstOrderLeavesThePlanEmpty) {
  Job job;
  LoadValued(job, {1000}, std::vector<int>(20, 1), std::vector<double>(20, 1.0));
  job.Prepare();
  PermutationSearch(job.engine, job.plan, job.P, job.K0);
  EXPECT_EQ(job.engine.State().search_nodes, 1000);
  EXPECT_TRUE(job.plan.bars.empty());
  EXPECT_EQ(job.plan.total_gross_remainder, 0.0);
}

}  // namespace
}  // namespace segra
