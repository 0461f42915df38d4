#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lp/applegate.h"
#include "lp_fixtures.h"

namespace segra {
namespace {

using lptest::CountsOf;
using lptest::PieceGroups;
using lptest::Quantities;
using lptest::StockGroups;

using Counts = std::vector<std::vector<int>>;

std::vector<int> StocksOf(const TActivityList& list) {
  std::vector<int> out;
  for (const auto& a : list) out.push_back(a->stock);
  return out;
}

TEST(InitialPatterns, FillsCyclicallyOrOnePieceWithAWindow) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pieces;
    std::vector<lptest::StockRow> stock;
    int window_min, window_max;
    Counts counts;
    std::vector<int> stocks;
  };
  const std::vector<Case> cases = {
      {"sample", {{7, 5}, {2, 5}}, {{10, 5, 10}}, 0, 0, {{1, 1}, {0, 5}}, {0, 0}},
      {"piece longer than every bar gets none",
       {{12, 1}, {2, 5}},
       {{10, 5, 10}},
       0,
       0,
       {{0, 5}},
       {0}},
      {"first stock group that holds it",
       {{7, 1}, {2, 9}},
       {{5, 1, 5}, {9, 1, 9}},
       0,
       0,
       {{1, 1}, {0, 2}},
       {1, 0}},
      {"wraps around to the first groups",
       {{3, 2}, {4, 1}},
       {{10, 5, 10}},
       0,
       0,
       {{2, 1}, {2, 1}},
       {0, 0}},
      // Window (1, 4): a leftover of 2 on the bar of 9 is forbidden, 5 on the bar of 12 is not.
      {"window", {{7, 5}, {2, 5}}, {{9, 5, 9}, {12, 5, 12}}, 1, 4, {{1, 0}, {0, 1}}, {1, 0}},
  };
  for (const Case& c : cases) {
    TApplegate lp;
    const auto parts = PieceGroups(c.pieces);
    const auto stock = StockGroups(c.stock);
    TActivityList list;
    lp.InitialPatterns(parts, stock, list, c.window_min, c.window_max);
    EXPECT_EQ(CountsOf(list), c.counts) << c.name;
    EXPECT_EQ(StocksOf(list), c.stocks) << c.name;
    for (const auto& a : list)
      EXPECT_DOUBLE_EQ(a->filled + a->remaining, stock[a->stock].length) << c.name;
  }
}

// A list as the cover search leaves it when its enumeration overflowed.
TActivityList Overflowed() {
  TActivityList list;
  for (int i = 0; i < 1001; ++i) list.Append(std::make_unique<TActivity>(2));
  return list;
}

TEST(GenerateColumns, StopsAfterTheFirstSolveWhenNothingPrices) {
  TApplegate lp;
  const auto parts = PieceGroups({{7, 5}, {2, 5}});
  const auto stock = StockGroups({{10, 5, 10}});
  TActivityList list = Overflowed();
  lp.GenerateColumns(parts, stock, list, 1, 0, 0);
  EXPECT_EQ(CountsOf(list), (Counts{{1, 1}, {0, 5}}));
  EXPECT_EQ(Quantities(list), (std::vector<double>{5, 0}));

  // The duals of that solve, (10, 0): the best pattern is worth exactly its cost.
  TActivity a(2);
  EXPECT_EQ(lp.Price({10, 0}, parts, stock, a, 0, 0), -1);
}

TEST(GenerateColumns, AddsImprovingPatternsUntilTheLpIsOptimal) {
  TApplegate lp;
  // Starting patterns (1, 0, 0), (0, 2, 0), (0, 0, 3) on bars of 10 leave room
  // for better mixes, which the pricing must find.
  const auto parts = PieceGroups({{6, 4}, {4, 6}, {3, 9}});
  const auto stock = StockGroups({{10, 100, 10}});
  TActivityList list = Overflowed();
  lp.GenerateColumns(parts, stock, list, 1, 0, 0);
  ASSERT_GT(list.count(), 3);
  double bars = 0;
  std::vector<double> cut(3, 0);
  for (const auto& a : list) {
    bars += a->quantity;
    for (int k = 0; k < 3; ++k) cut[k] += a->quantity * a->counts[k];
  }
  for (int k = 0; k < 3; ++k) EXPECT_GE(cut[k], parts[k].count - 1e-6);
  // Optimal: 4 x (6+4), 2 x (4+3+3), 5/3 x (3+3+3) = 23/3 bars; the dual
  // prices (2/3, 1/3, 1/3) price no pattern above 1 and give the same bound.
  EXPECT_NEAR(bars, 23.0 / 3.0, 1e-6);
}

TEST(GenerateColumns, StopsAtThreeHundredAddedPatterns) {
  // Fifty groups of distinct lengths on bars of 6000: the pricing still finds
  // patterns when the limit is reached.
  const int groups = 50;
  std::mt19937 gen(1);
  std::vector<int> lengths;
  while (static_cast<int>(lengths.size()) < groups) {
    const int len = 200 + static_cast<int>(gen() % 2800);
    if (std::find(lengths.begin(), lengths.end(), len) == lengths.end()) lengths.push_back(len);
  }
  std::sort(lengths.rbegin(), lengths.rend());
  std::vector<std::pair<int, int>> pieces;
  for (int len : lengths) pieces.emplace_back(len, 1 + static_cast<int>(gen() % 10));
  const auto parts = PieceGroups(pieces);
  const auto stock = StockGroups({{6000, 1000, 6000}});
  TApplegate lp;
  TActivityList list;
  for (int i = 0; i < 1001; ++i) list.Append(std::make_unique<TActivity>(groups));
  lp.GenerateColumns(parts, stock, list, 1, 0, 0);
  ASSERT_EQ(list.count(), groups + 301);
  // The 301st is added but never solved; the others keep the last solve's values.
  EXPECT_EQ(list.ItemAt(list.count() - 1)->quantity, 0);
  std::vector<double> cut(groups, 0);
  for (const auto& a : list)
    for (int k = 0; k < groups; ++k) cut[k] += a->quantity * a->counts[k];
  for (int k = 0; k < groups; ++k) EXPECT_GE(cut[k], parts[k].count - 1e-6);
}

TEST(GenerateColumns, UncoverablePieceGroupLeavesAllQuantitiesZero) {
  TApplegate lp;
  const auto parts = PieceGroups({{12, 1}, {2, 5}});
  const auto stock = StockGroups({{10, 5, 10}});
  TActivityList list = Overflowed();
  lp.GenerateColumns(parts, stock, list, 1, 0, 0);
  EXPECT_EQ(CountsOf(list), (Counts{{0, 5}}));
  EXPECT_EQ(Quantities(list), (std::vector<double>{0}));
}

TEST(Pricing, GreedyAndExactPatterns) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pieces;
    int stock_length;
    std::vector<double> duals;
    int window_min, window_max;
    bool greedy;
    std::vector<int> greedy_counts;
    bool exact;
    std::vector<int> exact_counts;
  };
  const std::vector<Case> cases = {
      // Greedy takes two 5s (1.1); exact finds 3 + 3 + 5 (1.15).
      {"greedy falls short of exact",
       {{3, 9}, {5, 9}},
       11,
       {0.3, 0.55},
       0,
       0,
       true,
       {0, 2},
       true,
       {2, 1}},
      // Window (1, 3): three 4s on 14 would leave 2, which is forbidden; two leave 6.
      {"window on the leftover", {{4, 9}}, 14, {0.6}, 1, 3, true, {3}, true, {2}},
      // Worth 1.000005 against a cost of 1: enough for greedy (1e-6), not for exact (1e-5).
      {"thresholds", {{11, 1}}, 11, {1.000005}, 0, 0, true, {1}, false, {}},
      {"duals at most 1e-6 price nothing",
       {{3, 9}, {5, 9}},
       11,
       {1e-6, 0},
       0,
       0,
       false,
       {0, 0},
       false,
       {}},
      // Demand is ignored: four 2s although only one is ordered.
      {"demand ignored", {{2, 1}}, 8, {0.5}, 0, 0, true, {4}, true, {4}},
  };
  for (const Case& c : cases) {
    TApplegate lp;
    const auto parts = PieceGroups(c.pieces);
    const auto stock = StockGroups({{c.stock_length, 1, 1.0}});
    TActivity greedy(parts.count);
    EXPECT_EQ(lp.PriceGreedy(c.duals, parts, stock, 0, greedy), c.greedy) << c.name;
    EXPECT_EQ(std::vector<int>(greedy.counts.begin(), greedy.counts.end()), c.greedy_counts)
        << c.name;
    TActivity exact(parts.count);
    EXPECT_EQ(lp.PriceExact(c.duals, parts, stock, 0, exact, c.window_min, c.window_max), c.exact)
        << c.name;
    if (c.exact) {
      EXPECT_EQ(std::vector<int>(exact.counts.begin(), exact.counts.end()), c.exact_counts)
          << c.name;
      double filled = 0;
      for (int k = 0; k < parts.count; ++k) filled += exact.counts[k] * parts[k].length;
      EXPECT_DOUBLE_EQ(exact.filled, filled) << c.name;
      EXPECT_DOUBLE_EQ(exact.remaining, c.stock_length - filled) << c.name;
    }
  }
}

TEST(Pricing, PriceTriesTheLongestStockGroupFirst) {
  TApplegate lp;
  const auto parts = PieceGroups({{3, 9}, {5, 9}});
  // Both groups yield an improving pattern (3 + 5 is worth 0.85 against 0.5).
  const auto stock = StockGroups({{8, 1, 0.5}, {11, 1, 1.0}});
  TActivity a(2);
  EXPECT_EQ(lp.Price({0.3, 0.55}, parts, stock, a, 0, 0), 1);
  EXPECT_EQ(std::vector<int>(a.counts.begin(), a.counts.end()), (std::vector<int>{0, 2}));
  EXPECT_EQ(lp.Price({0.3, 0.55}, parts, stock, a, 10, 12), 1);  // exact only
  EXPECT_EQ(std::vector<int>(a.counts.begin(), a.counts.end()), (std::vector<int>{2, 1}));
}

TEST(SortByRatio, DescendingWithNearTiesByGroup) {
  std::vector<TApplegate::RatioPair> pairs = {
      {0.5, 0}, {0.7 + 5e-11, 1}, {0.7, 2}, {0.1, 3}, {0.7 + 1e-9, 4}};
  TApplegate::SortByRatio(pairs);
  std::vector<int> order;
  for (const auto& p : pairs) order.push_back(p.group);
  EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 0, 3}));
}

}  // namespace
}  // namespace segra
