/*
 * Checks how Prepare turns a job's raw records into the sorted and trimmed orderings that the
 * strategies read, and checks the record sorts on their own. K0 and K1 hold the stock by rising
 * and falling length, K2 and K3 by cost and by cost per length, and P holds the pieces. Records
 * that cannot be used are moved behind an ordering's count, not erased, so tests read items
 * directly to see them. The objective, costs, values and groups are set before Prepare because the
 * orderings and the same_* flags in State() are derived from them. The sort tests call the sort
 * functions directly with inclusive index bounds.
 */
#include "strategies/orderings.h"

#include <gtest/gtest.h>

#include <random>

#include "compare.h"
#include "strategy_fixture.h"

namespace segra {
namespace {

using testing::Job;
using testing::Lengths;
using V = std::vector<int>;

// A bar in use holds at least one piece, so three pieces can never need more than three of the six
// equal bars.
TEST(BuildOrderings, KeepsAtMostOneBarPerPieceOfAKind) {
  Job job;
  job.Load({10, 10, 10, 10, 10, 10}, {3, 4, 5});
  job.Prepare();
  EXPECT_EQ(Lengths(job.K0), (V{10, 10, 10}));
  EXPECT_EQ(Lengths(job.K1), (V{10, 10, 10}));
  // The dropped records stay behind the count.
  ASSERT_GE(job.K0.items.size(), 6u);
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(job.K0.items[i].length, 10);
}

// The shortest piece is 6, so the bar of 5 is useless; the longest bar is 12, so the 13 can never
// be placed. The survivors also show the directions: K0 rises, K1 and P fall.
TEST(BuildOrderings, DropsBarsShorterThanEveryPieceAndPiecesLongerThanEveryBar) {
  Job job;
  job.Load({5, 12, 8}, {6, 7, 13});
  job.Prepare();
  EXPECT_EQ(Lengths(job.K0), (V{8, 12}));
  EXPECT_EQ(Lengths(job.K1), (V{12, 8}));
  EXPECT_EQ(Lengths(job.P), (V{7, 6}));
  EXPECT_EQ(job.P.items[2].length, 13);  // stays behind the count, unplaced
}

TEST(BuildOrderings, PiecesShorterThanOneAreDroppedAndLetNoEmptyBarThrough) {
  Job job;
  job.Load({0, 10, 4}, {0, 5, -3, 2});
  job.Prepare();
  EXPECT_EQ(Lengths(job.P), (V{5, 2}));
  // The shortest piece that counts is the 2. If the 0 or the -3 counted, the bar of length 0 would
  // pass as long enough.
  EXPECT_EQ(Lengths(job.K0), (V{4, 10}));
  // Both dropped pieces are still in the storage, after the kept ones.
  std::vector<int> behind;
  // Starts at 2, the number of pieces kept. The expected order, -3 before 0, pins how the dropped
  // pieces are left in storage.
  for (size_t i = 2; i < job.P.items.size(); ++i) behind.push_back(job.P.items[i].length);
  EXPECT_EQ(behind, (V{-3, 0}));
}

TEST(BuildOrderings, OnlyPiecesShorterThanOneLeaveNoStock) {
  Job job;
  job.Load({10, 10}, {0, 0});
  job.Prepare();
  EXPECT_EQ(job.P.count, 0);
  EXPECT_EQ(job.K0.count, 0);
  EXPECT_EQ(job.K1.count, 0);
}

// With the default objective the caller's costs of 3 and 7 are replaced by the lengths 10 and 6,
// and the two cost orderings stay empty.
TEST(BuildOrderings, LeastWasteUsesLengthsAsCostsAndLeavesCostOrdersAlone) {
  Job job;
  job.Load({10, 6}, {5});
  job.engine.SetStockCost(0, 3.0);
  job.engine.SetStockCost(1, 7.0);
  job.Prepare();
  EXPECT_EQ(job.K0[0].cost, 6.0);
  EXPECT_EQ(job.K0[1].cost, 10.0);
  EXPECT_EQ(job.K1[0].cost, 10.0);
  EXPECT_EQ(job.K2.count, 0);
  EXPECT_EQ(job.K3.count, 0);
  EXPECT_TRUE(job.engine.State().same_stock_cost);
}

// The costs per length are 4/10 = 0.4, 3/6 = 0.5 and 6/12 = 0.5. K3 therefore starts with the 10,
// and the tie between the other two goes to the shorter 6. K2 follows the plain costs 3, 4, 6.
TEST(BuildOrderings, CostOrdersBreakEqualRatesByLength) {
  Job job;
  job.Load({10, 6, 12}, {5, 5, 5});
  job.engine.SetObjective(1);
  job.engine.SetStockCost(0, 4.0);
  job.engine.SetStockCost(1, 3.0);
  job.engine.SetStockCost(2, 6.0);
  job.Prepare();
  EXPECT_EQ(Lengths(job.K2), (V{6, 10, 12}));
  EXPECT_EQ(job.K2[0].cost, 3.0);
  EXPECT_EQ(job.K2[2].cost, 6.0);
  EXPECT_EQ(Lengths(job.K3), (V{10, 6, 12}));
  EXPECT_EQ(job.K0[1].cost, 4.0);  // the caller's costs under this objective
  EXPECT_FALSE(job.engine.State().same_stock_cost);
}

// The two costs differ by 5e-7, so the bars are one kind and a single piece keeps just one of
// them; a lone record trivially has the same cost. With two pieces both bars stay, and the flag,
// which compares more strictly than the kind does, turns false.
TEST(BuildOrderings, CostsWithinAMillionthAreOneKindButNotTheSameCost) {
  for (int pieces : {1, 2}) {
    Job job;
    job.Load({10, 10}, std::vector<int>(static_cast<size_t>(pieces), 4));
    job.engine.SetObjective(1);
    job.engine.SetStockCost(0, 5.0);
    job.engine.SetStockCost(1, 5.0000005);
    job.Prepare();
    EXPECT_EQ(job.K0.count, pieces);
    EXPECT_EQ(job.engine.State().same_stock_cost, pieces == 1) << pieces;
  }
}

TEST(BuildOrderings, BarsOfOtherGroupsAreOtherKindsEvenWhenInterleaved) {
  // Equal lengths and costs: the length sort leaves the groups interleaved.
  Job job;
  job.Load({10, 10, 10, 10, 10, 10}, {4});
  for (int i = 0; i < 6; ++i) job.engine.SetStockGroup(i, i % 2);
  job.Prepare();
  // One piece allows one bar of each kind, and each group is a kind of its own. Counting runs of
  // neighbouring equal records would fail here, because the groups alternate and each run would be
  // a single bar.
  ASSERT_EQ(job.K0.count, 2);
  EXPECT_EQ(job.K0[0].group, 0);
  EXPECT_EQ(job.K0[1].group, 1);
}

TEST(BuildOrderings, SortsPiecesByGroupThenLongestFirst) {
  Job job;
  job.Load({20}, {3, 9, 5});
  job.engine.SetPartGroup(0, 0);
  job.engine.SetPartGroup(1, 1);
  job.engine.SetPartGroup(2, 0);
  job.Prepare();
  EXPECT_FALSE(job.engine.State().same_group);
  // Group comes before length: the 5 and 3 of group 0 precede the 9 of group 1, though the 9 is
  // the longest.
  EXPECT_EQ(Lengths(job.P), (V{5, 3, 9}));
  EXPECT_EQ(job.P[2].group, 1);
}

// The values 7, 4 and 1 belong to the lengths 3, 5 and 9, so ordering by falling value gives the
// exact opposite of longest first.
TEST(BuildOrderings, MostValueSortsPiecesByValue) {
  Job job;
  job.Load({20}, {3, 9, 5});
  job.engine.SetObjective(2);
  job.engine.SetPartValue(0, 7.0);
  job.engine.SetPartValue(1, 1.0);
  job.engine.SetPartValue(2, 4.0);
  job.Prepare();
  EXPECT_EQ(Lengths(job.P), (V{3, 5, 9}));
  EXPECT_FALSE(job.engine.State().same_value);
  EXPECT_TRUE(job.engine.State().same_group);
}

// Records equal in every key come out in the quicksort's own order, which
// reverses three of them; a stable sort would keep them.
TEST(RecordSorts, TiesComeOutInTheQuicksortsOrder) {
  // The costs differ by at most 2e-6, below the tolerance of 1e-5, so all three records tie.
  // Replacing the sort with one that treats ties differently would change the order here, and with
  // it the order in which strategies see equal bars.
  std::vector<stock1d> bars(3);
  for (int i = 0; i < 3; ++i) bars[static_cast<size_t>(i)] = {10, 0, i, i, 1.0 + i * 1e-6};
  SortStockByGroupLength(bars, 0, 2, 1e-5);  // costs equal within 1e-5
  EXPECT_EQ(bars[0].id, 2);
  EXPECT_EQ(bars[1].id, 1);
  EXPECT_EQ(bars[2].id, 0);
}

// Every sort, on random records with many ties, leaves no record before one
// that should precede it and keeps the records it was given.
TEST(RecordSorts, OrderRandomRecordsByTheirKeys) {
  // The fixed seed gives the same records on each run, so a failure can be repeated from the round
  // number in its message.
  std::mt19937 rng(20261215);
  // The same tolerance is written into the predicates below; the two must agree, or a sort and its
  // check could disagree about what is a tie.
  const double eps = 1e-5;
  using StockSort = void (*)(std::vector<stock1d>&, int32_t, int32_t, double);
  // Pairs a sort with an independent statement of its order. before(a, b) is true only if a must
  // come first and false for ties, so the check accepts any arrangement of equal records.
  struct StockCase {
    const char* name;
    StockSort sort;
    bool (*before)(const stock1d&, const stock1d&);
  };
  const StockCase stock_cases[] = {
      {"LengthDesc", SortStockByLengthDesc,
       [](const stock1d& a, const stock1d& b) {
         // This is the one stock order without a group key, so groups may come out mixed.
         if (a.length != b.length) return a.length > b.length;
         return CompareValue(a.cost, b.cost, 1e-5) < 0;
       }},
      {"GroupLength", SortStockByGroupLength,
       [](const stock1d& a, const stock1d& b) {
         if (a.group != b.group) return a.group < b.group;
         if (a.length != b.length) return a.length < b.length;
         return CompareValue(a.cost, b.cost, 1e-5) < 0;
       }},
      {"GroupLengthDesc", SortStockByGroupLengthDesc,
       [](const stock1d& a, const stock1d& b) {
         if (a.group != b.group) return a.group < b.group;
         if (a.length != b.length) return a.length > b.length;
         return CompareValue(a.cost, b.cost, 1e-5) < 0;
       }},
      {"GroupCost", SortStockByGroupCost,
       [](const stock1d& a, const stock1d& b) {
         if (a.group != b.group) return a.group < b.group;
         if (int c = CompareValue(a.cost, b.cost, 1e-5); c != 0) return c < 0;
         return a.length < b.length;
       }},
      {"GroupCostRate", SortStockByGroupCostRate,
       [](const stock1d& a, const stock1d& b) {
         if (a.group != b.group) return a.group < b.group;
         // The division is sound because the generated lengths start at 1.
         if (int c = CompareValue(a.cost / a.length, b.cost / b.length, 1e-5); c != 0) return c < 0;
         return a.length < b.length;
       }},
  };
  for (int round = 0; round < 40; ++round) {
    // Up to 60 records share 5 lengths, 3 groups and 4 costs, so ties are frequent. A single
    // record is possible too, giving the range 0 to 0.
    const int n = 1 + static_cast<int>(rng() % 60);
    std::vector<stock1d> bars(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      bars[static_cast<size_t>(i)] = {1 + static_cast<int>(rng() % 5), static_cast<int>(rng() % 3),
                                      i, i, static_cast<double>(rng() % 4)};
    for (const auto& c : stock_cases) {
      // Each sort gets its own copy, so it starts from the unsorted records and not from the
      // previous sort's result.
      auto sorted = bars;
      c.sort(sorted, 0, n - 1, eps);
      std::vector<int> ids;
      for (const auto& s : sorted) ids.push_back(s.id);
      std::sort(ids.begin(), ids.end());
      // The ids were dealt out as 0 to n - 1, so once sorted they must match their positions; a
      // lost or duplicated record breaks the match.
      for (int i = 0; i < n; ++i) ASSERT_EQ(ids[static_cast<size_t>(i)], i) << c.name;
      // Checking neighbours is enough: distinct costs or rates lie at least 0.05 apart here, far
      // beyond the tolerance, so near-ties cannot chain and the order is transitive.
      for (int i = 1; i < n; ++i)
        ASSERT_FALSE(c.before(sorted[static_cast<size_t>(i)], sorted[static_cast<size_t>(i - 1)]))
            << c.name << " round " << round << " at " << i;
    }
    std::vector<part1d> pieces(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      part1d& p = pieces[static_cast<size_t>(i)];
      p.length = 1 + static_cast<int>(rng() % 5);
      p.group = static_cast<int>(rng() % 3);
      p.value = static_cast<double>(rng() % 4);
      p.id = i;
    }
    auto by_length = pieces;
    SortPartsByGroupLength(by_length, 0, n - 1);
    auto by_value = pieces;
    SortPartsByGroupValue(by_value, 0, n - 1);
    // Both piece sorts put groups in rising order and the second key in falling order; >= lets
    // ties stand in either order.
    for (int i = 1; i < n; ++i) {
      const part1d& a = by_length[static_cast<size_t>(i - 1)];
      const part1d& b = by_length[static_cast<size_t>(i)];
      ASSERT_TRUE(a.group < b.group || (a.group == b.group && a.length >= b.length));
      const part1d& c = by_value[static_cast<size_t>(i - 1)];
      const part1d& d = by_value[static_cast<size_t>(i)];
      ASSERT_TRUE(c.group < d.group || (c.group == d.group && c.value >= d.value));
    }
  }
}

}  // namespace
}  // namespace segra
