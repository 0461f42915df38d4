/*
 * Runs the cutting-pattern enumeration and two searches for pattern quantities on problems small
 * enough to check by hand. Piece groups are given as length and demand, stock groups as length,
 * count and cost, and each pattern holds one count per piece group plus the index of its stock
 * group. The cover search enumerates the patterns itself, while the packing search works on a list
 * that EnumeratePatterns has already filled. Both report false when the problem is too large for
 * them.
 */
#include <gtest/gtest.h>

#include "lp/applegate.h"
#include "lp_fixtures.h"

namespace segra {
namespace {

using lptest::CountsOf;
using lptest::PieceGroups;
using lptest::Quantities;
using lptest::StockGroups;

// The last group is not enumerated but takes whatever still fits, up to its demand. With no 7 the
// bar of 10 holds five 2s; with one 7 the 3 left over hold a single 2, so 9 is filled and 1
// remains. last_use ends as the index of the last pattern that contains each group, here pattern 1
// for both.
TEST(EnumeratePatterns, ListsEveryCombinationWithTheLastGroupFilled) {
  TApplegate lp;
  const auto parts = PieceGroups({{7, 5}, {2, 5}});
  const auto stock = StockGroups({{10, 5, 10}});
  TActivityList list;
  std::vector<int32_t> last_use(2, -1);
  lp.EnumeratePatterns(parts, stock, list, last_use);
  EXPECT_EQ(CountsOf(list), (std::vector<std::vector<int>>{{0, 5}, {1, 1}}));
  EXPECT_EQ(last_use, (std::vector<int32_t>{1, 1}));
  EXPECT_DOUBLE_EQ(list.ItemAt(1)->filled, 9);
  EXPECT_DOUBLE_EQ(list.ItemAt(1)->remaining, 1);
}

// On the bar of 12 three 4s would fit, but the demand of 2 caps the count. Patterns are listed
// stock group by stock group, so the equal counts (0, 2) appear once for each bar length and only
// the stock index tells them apart.
TEST(EnumeratePatterns, CountsNeverExceedDemandAndEveryStockGroupIsListed) {
  TApplegate lp;
  const auto parts = PieceGroups({{3, 1}, {4, 2}});
  const auto stock = StockGroups({{8, 1, 8}, {12, 1, 12}});
  TActivityList list;
  std::vector<int32_t> last_use(2, -1);
  lp.EnumeratePatterns(parts, stock, list, last_use);
  EXPECT_EQ(CountsOf(list), (std::vector<std::vector<int>>{{0, 2}, {1, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(list.ItemAt(2)->stock, 1);
}

// Only the second pattern holds a 7, so five 7s force it five times. Those bars also yield the
// five 2s, which leaves the first pattern unused at a total cost of 50.
TEST(SolveByCover, CoversTheSampleAtLeastCost) {
  TApplegate lp;
  const auto parts = PieceGroups({{7, 5}, {2, 5}});
  const auto stock = StockGroups({{10, 5, 10}});
  TActivityList list;
  ASSERT_TRUE(lp.SolveByCover(parts, stock, list, 1));
  EXPECT_EQ(Quantities(list), (std::vector<double>{0, 5}));
}

TEST(SolveByCover, PrefersTheCheaperCoverAndIgnoresStockAvailability) {
  TApplegate lp;
  // Three 10s: one per bar of 10 (cost 10) beats two per bar of 25 (cost 25),
  // although only one bar of 10 exists.
  const auto parts = PieceGroups({{10, 3}});
  const auto stock = StockGroups({{10, 1, 10}, {25, 1, 25}});
  TActivityList list;
  ASSERT_TRUE(lp.SolveByCover(parts, stock, list, 1));
  EXPECT_EQ(CountsOf(list), (std::vector<std::vector<int>>{{1}, {2}}));
  EXPECT_EQ(Quantities(list), (std::vector<double>{3, 0}));
}

TEST(SolveByCover, FirstOfEquallyCheapCoversStays) {
  TApplegate lp;
  // Two interchangeable stock groups: the search meets (0, 1) before (1, 0).
  const auto parts = PieceGroups({{5, 2}});
  const auto stock = StockGroups({{10, 1, 10}, {10, 1, 10}});
  TActivityList list;
  ASSERT_TRUE(lp.SolveByCover(parts, stock, list, 1));
  EXPECT_EQ(Quantities(list), (std::vector<double>{0, 1}));
}

// When the search gives up, the patterns found so far stay in the list with quantity 0, so a
// caller can tell that nothing was chosen but still use them.
TEST(SolveByCover, GivesUpOnLargeProblemsKeepingTheList) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pieces;
    int stock_length;
    int patterns;
  };
  const std::vector<Case> cases = {
      // 11^3 combinations of the first three groups: the enumeration stops at 1001.
      {"more than 1000 patterns", {{1, 10}, {1, 10}, {1, 10}, {1, 10}}, 40, 1001},
      // 121 patterns, but the estimated search space is far above 100000.
      {"search space above the budget", {{1, 10}, {1, 10}, {1, 10}}, 30, 121},
  };
  for (const Case& c : cases) {
    TApplegate lp;
    const auto parts = PieceGroups(c.pieces);
    const auto stock = StockGroups({{c.stock_length, 10, 1}});
    TActivityList list;
    EXPECT_FALSE(lp.SolveByCover(parts, stock, list, 1)) << c.name;
    EXPECT_EQ(list.count(), c.patterns) << c.name;
    for (const auto& a : list) EXPECT_EQ(a->quantity, 0) << c.name;
  }
}

// The goal is the cut length, with cost deciding between equal lengths. A pattern may be repeated
// only while no group exceeds its demand and its stock group has bars left: six 5s on two bars of
// 10 place just four pieces.
TEST(SolveByPacking, PlacesMostLengthWithinDemandAndStock) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pieces;
    std::vector<lptest::StockRow> stock;
    std::vector<double> quantities;
  };
  const std::vector<Case> cases = {
      {"demand limits the bars", {{4, 3}}, {{10, 5, 10}}, {1}},  // a second (4, 4) would cut 4
      {"stock limits the bars", {{5, 6}}, {{10, 2, 10}}, {2}},
      {"cheaper of equal lengths wins", {{5, 2}}, {{10, 1, 10}, {10, 2, 12}}, {1, 0}},
      {"cheaper found first stays", {{5, 2}}, {{10, 1, 12}, {10, 2, 10}}, {0, 1}},
  };
  for (const Case& c : cases) {
    TApplegate lp;
    const auto parts = PieceGroups(c.pieces);
    const auto stock = StockGroups(c.stock);
    TActivityList list;
    // The packing search needs the enumeration first, with one last_use entry per piece group
    // starting at -1 for a group in no pattern.
    std::vector<int32_t> last_use(parts.count, -1);
    lp.EnumeratePatterns(parts, stock, list, last_use);
    EXPECT_TRUE(lp.SolveByPacking(parts, stock, list, 1)) << c.name;
    EXPECT_EQ(Quantities(list), c.quantities) << c.name;
  }
}

TEST(SolveByPacking, ReportsAnExhaustedBudget) {
  TApplegate lp;
  // Ten two-piece patterns over four groups of ten pieces: far more than
  // 100000 ways to combine them.
  const auto parts = PieceGroups({{1, 10}, {1, 10}, {1, 10}, {1, 10}});
  const auto stock = StockGroups({{2, 30, 1}});
  TActivityList list;
  std::vector<int32_t> last_use(4, -1);
  lp.EnumeratePatterns(parts, stock, list, last_use);
  EXPECT_FALSE(lp.SolveByPacking(parts, stock, list, 1));
}

}  // namespace
}  // namespace segra
