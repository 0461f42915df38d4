/*
 * Checks a cutting plan's bookkeeping and the rule that ranks one plan against another. The plan
 * tests build bars through AddBar, so the piece and stock maps and the totals come from the plan's
 * own code. The ranking tests write the totals straight into one-bar plans, which lets a case hold
 * combinations that no real cut would give. In both, SetCounts and Reset come before any bar,
 * since they size the maps and put -1 in every slot.
 */
#include <gtest/gtest.h>

#include <memory>

#include "solution.h"

namespace segra {
namespace {

// A plan over 6 pieces and 4 stock bars with the given bars: {stock index,
// stock length, waste, pieces...}; each piece is 10 long.
struct BarSpec {
  int stock_index;
  int stock_length;
  // Taken as given, not worked out from the pieces, so it can differ from the gross remainder: 30
  // long with two pieces leaves 10 gross, yet the tests give it a waste of 5.
  double waste;
  std::vector<int> pieces;
};

// Replaces whatever the plan held. Stock indices must stay below 4 and pieces below 6, the sizes
// of the two maps.
void Build(SolutionSegra& plan, const std::vector<BarSpec>& bars) {
  plan.SetCounts(4, 6, 4, 6);
  plan.Reset();
  for (const BarSpec& spec : bars) {
    auto bar = std::make_unique<BarUtilization>();
    bar->stock_index = spec.stock_index;
    bar->stock_length = spec.stock_length;
    bar->waste = spec.waste;
    bar->cost = spec.stock_length;
    for (int p : spec.pieces) bar->placements.push_back(PartPlacement{0, 0, 0, p});
    bar->count = static_cast<int>(spec.pieces.size());
    bar->parts_length = 10 * bar->count;
    bar->gross_remainder = spec.stock_length - bar->parts_length;
    // The plan takes ownership here, so every field of the bar has to be filled in before this
    // call.
    plan.AddBar(std::move(bar));
  }
  plan.RecomputeUsedTotals();
}

TEST(SolutionSegra, AddBarKeepsMapsAndTotals) {
  SolutionSegra plan;
  Build(plan, {{2, 30, 5, {0, 3}}, {0, 25, 0, {1}}});
  EXPECT_EQ(plan.placed_length, 30);
  EXPECT_EQ(plan.used_length, 55);
  EXPECT_EQ(plan.bars_with_waste, 1);
  EXPECT_DOUBLE_EQ(plan.total_waste, 5);
  EXPECT_DOUBLE_EQ(plan.total_gross_remainder, 25);
  // Indexed by piece and holding a stock index, not a bar position: pieces 0 and 3 lie on stock 2,
  // and -1 marks a piece left off.
  EXPECT_EQ(plan.part_stock, (std::vector<int32_t>{2, 0, -1, 2, -1, -1}));
  // The reverse view, from stock index to position in the plan: stock 2 was added first and is bar
  // 0, stock 0 is bar 1.
  EXPECT_EQ(plan.stock_bar, (std::vector<int32_t>{1, -1, 0, -1}));
}

TEST(SolutionSegra, ResetKeepsMapSizesAndClearsEverythingElse) {
  SolutionSegra plan;
  Build(plan, {{2, 30, 5, {0, 3}}});
  plan.Reset();
  EXPECT_EQ(plan.bars.count(), 0);
  EXPECT_EQ(plan.part_stock, std::vector<int32_t>(6, -1));
  EXPECT_EQ(plan.stock_bar, std::vector<int32_t>(4, -1));
  EXPECT_EQ(plan.placed_length, 0);
  EXPECT_EQ(plan.total_waste, 0.0);
  EXPECT_EQ(plan.part_count, 6);
  // Unlike Reset, this drops the counts and the maps' storage too.
  plan.Clear();
  EXPECT_TRUE(plan.part_stock.empty());
  EXPECT_EQ(plan.part_count, 0);
}

TEST(SolutionSegra, CopyFromIsIndependentOfTheSource) {
  SolutionSegra source, copy;
  Build(source, {{2, 30, 5, {0, 3}}, {0, 25, 0, {1}}, {1, 40, 30, {2}}});
  copy.CopyFrom(source);
  copy.CopyFrom(copy);  // onto itself: nothing changes
  // Emptying the source before the checks means a bar or map still shared with it would show up
  // below.
  source.Clear();
  ASSERT_EQ(copy.bars.count(), 3);
  EXPECT_EQ(copy.bars.ItemAt(2)->placements[0].part, 2);
  EXPECT_EQ(copy.part_stock[2], 1);
  EXPECT_EQ(copy.used_length, 95);
  EXPECT_EQ(copy.stock_count, 4);
  SolutionSegra empty;
  empty.CopyFrom(source);  // a cleared plan copies as empty
  EXPECT_EQ(empty.part_count, 0);
  EXPECT_TRUE(empty.part_stock.empty());
}

// The totals IsBetterThan looks at, set directly on plans with one bar each.
struct Totals {
  int placed, used;
  double waste, cost, value;
  int bars_with_waste;
  double largest;
};

void Shape(SolutionSegra& plan, const Totals& t) {
  plan.SetCounts(1, 1, 1, 1);
  plan.Reset();
  auto bar = std::make_unique<BarUtilization>();
  bar->waste = t.largest;
  // Appended directly, not through AddBar, so the totals set next are the ones compared. The bar's
  // own waste carries the largest single leftover.
  plan.bars.Append(std::move(bar));
  plan.placed_length = t.placed;
  plan.used_length = t.used;
  plan.total_waste = t.waste;
  plan.total_cost = t.cost;
  plan.total_value = t.value;
  plan.bars_with_waste = t.bars_with_waste;
}

TEST(IsBetterThan, AppliesTheCriteriaInOrder) {
  struct Case {
    const char* name;
    Totals candidate, incumbent;
    int objective;
    bool better;
  };
  // Rows hold the earlier criteria equal so that a later one decides. With eps 1e-5, costs of
  // 100.000001 and 100 count as equal, and 50 of stock then beats 60.
  const Case cases[] = {
      {"identical", {10, 20, 3, 5, 0, 1, 3}, {10, 20, 3, 5, 0, 1, 3}, 0, false},
      {"more placed wins despite more stock", {45, 90, 0, 0, 0, 0, 0}, {43, 50, 0, 0, 0, 0, 0}, 0, true},
      {"less placed loses", {43, 10, 0, 0, 0, 0, 0}, {45, 90, 0, 0, 0, 0, 0}, 0, false},
      {"less stock wins whatever the waste", {10, 50, 0, 0, 0, 0, 0}, {10, 60, 9, 0, 0, 0, 9}, 0, true},
      {"cost within eps passes to used length", {10, 50, 0, 100.000001, 0, 0, 0}, {10, 60, 0, 100, 0, 0, 0}, 1, true},
      {"lower cost wins under objective 1", {10, 60, 0, 90, 0, 0, 0}, {10, 50, 0, 100, 0, 0, 0}, 1, true},
      {"cost ignored under objective 0", {10, 60, 0, 90, 0, 0, 0}, {10, 50, 0, 100, 0, 0, 0}, 0, false},
      {"higher value wins under objective 2", {10, 60, 0, 0, 7, 0, 0}, {10, 50, 0, 0, 6, 0, 0}, 2, true},
      {"more waste means less lost in cuts", {10, 20, 5, 0, 0, 1, 5}, {10, 20, 4, 0, 0, 1, 4}, 0, true},
      {"fewer bars with waste", {10, 20, 5, 0, 0, 1, 5}, {10, 20, 5, 0, 0, 2, 5}, 0, true},
      {"largest leftover within eps is a tie", {10, 20, 5, 0, 0, 1, 3}, {10, 20, 5, 0, 0, 1, 3.000001}, 0, false},
      {"larger single leftover wins", {10, 20, 5, 0, 0, 1, 4}, {10, 20, 5, 0, 0, 1, 3}, 0, true},
  };
  for (const Case& c : cases) {
    SolutionSegra candidate, incumbent;
    Shape(candidate, c.candidate);
    Shape(incumbent, c.incumbent);
    EXPECT_EQ(IsBetterThan(candidate, incumbent, c.objective, 1e-5), c.better) << c.name;
  }
}

TEST(IsBetterThan, EmptyPlansNeverWinAndAlwaysLose) {
  SolutionSegra empty, some;
  empty.SetCounts(1, 1, 1, 1);
  empty.Reset();
  // Places nothing, just like the empty plan, and uses 100 of stock, so placed length can't
  // explain its win: having a bar does.
  Shape(some, {0, 100, 100, 0, 0, 1, 100});
  EXPECT_FALSE(IsBetterThan(empty, some, 0, 1e-5));
  EXPECT_TRUE(IsBetterThan(some, empty, 0, 1e-5));
  EXPECT_FALSE(IsBetterThan(empty, empty, 0, 1e-5));
}

}  // namespace
}  // namespace segra
