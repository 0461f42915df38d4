/*
 * Checks two passes over a finished plan: ResequenceBars looks for an order of a bar's pieces that
 * takes less length, and ReevaluateBars lays the bars again with the true piece data and rebuilds
 * waste, lengths and totals. The fixture holds one engine and one plan. A test calls Pieces first
 * and AddBar after it, because a bar reads its piece lengths from the engine, then runs a pass and
 * reads the results from the same plan. The table of orders and the check for bars that are
 * already nested have tests of their own.
 */
#include "singlebar/resequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine.h"

namespace segra {
namespace {

// Omitted angles are square cuts, so {500} is a straight piece of 500.
struct PieceSpec {
  int32_t length;
  double a1 = 90.0;
  double a2 = 90.0;
};

// An engine holding the pieces and a plan of hand-made bars on them.
class FinishedPlan : public ::testing::Test {
 protected:
  Engine engine;
  SolutionSegra plan;

  void Pieces(const std::vector<PieceSpec>& specs) {
    engine.SetPartCount(static_cast<int>(specs.size()));
    for (size_t i = 0; i < specs.size(); ++i)
      engine.SetPart(static_cast<int>(i), specs[i].length, specs[i].a1, specs[i].a2, 100 + int(i));
    // The plan is sized from the engine's piece count, so the pieces have to be set before this
    // call.
    plan.SetCounts(4, engine.parts.count, 4, engine.parts.count);
    plan.Reset();
  }

  // A bar on stock record `stock` holding `parts` in this order, all flags 0.
  BarUtilization& AddBar(int32_t stock, int32_t length, const std::vector<int32_t>& parts,
                         double value = 0.0) {
    auto bar = std::make_unique<BarUtilization>();
    bar->stock_index = stock;
    bar->stock_length = length;
    bar->count = static_cast<int32_t>(parts.size());
    for (int32_t p : parts) {
      bar->placements.push_back(PartPlacement{0, 0, 0, p});
      // A negative part names no piece and must not be used as an index into the engine's list. It
      // still counts in bar->count.
      if (p >= 0) bar->parts_length += engine.parts[p].length;
    }
    bar->value = value;
    // The plan takes over the bar. The reference lets a test change the bar afterwards, for
    // instance to give it a stale length.
    return *plan.AddBar(std::move(bar));
  }

  static std::vector<int32_t> PartsOf(const BarUtilization& bar) {
    std::vector<int32_t> parts;
    for (const PartPlacement& p : bar.placements) parts.push_back(p.part);
    return parts;
  }

  static std::string FlagsOf(const BarUtilization& bar) {
    std::string s;
    for (const PartPlacement& p : bar.placements) {
      if (!s.empty()) s += ' ';
      s += std::to_string(p.mirrored) + std::to_string(p.reversed) + std::to_string(p.swapped);
    }
    return s;
  }
};

// Row 0 keeps the current order, and row 119 is the last of the 5! = 120 arrangements.
TEST(ResequenceOrders, RowsRunFromIdentityToReversal) {
  const auto& t = ResequenceOrders();
  const std::array<std::array<int8_t, 5>, 8> first = {{{0, 1, 2, 3, 4},
                                                       {1, 0, 2, 3, 4},
                                                       {0, 2, 1, 3, 4},
                                                       {1, 2, 0, 3, 4},
                                                       {2, 0, 1, 3, 4},
                                                       {2, 1, 0, 3, 4},
                                                       {0, 1, 3, 2, 4},
                                                       {1, 0, 3, 2, 4}}};
  for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(t[k], first[k]) << "row " << k;
  EXPECT_EQ(t[119], (std::array<int8_t, 5>{4, 3, 2, 1, 0}));
}

// Because of this, one table can serve bars of 2 to 5 pieces: a bar of three needs rows 0 to 5, in
// which positions 3 and 4 stay where they are.
TEST(ResequenceOrders, FirstFactorialRowsPermuteOnlyTheFirstPositions) {
  const auto& t = ResequenceOrders();
  const int factorial[] = {1, 1, 2, 6, 24, 120};
  for (int n = 1; n <= 5; ++n) {
    // A set drops duplicates, so a final size of n! proves that no arrangement occurs twice.
    std::set<std::array<int8_t, 5>> seen;
    for (int k = 0; k < factorial[n]; ++k) {
      for (int i = n; i < 5; ++i) EXPECT_EQ(t[k][i], i) << "n " << n << " row " << k;
      seen.insert(t[k]);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(factorial[n])) << n;
  }
}

TEST_F(FinishedPlan, AlreadyNestedNeedsSquareStartAndMatchingJoints) {
  Pieces({{500}, {400}, {300, 45, 45}, {200, 135, 90}, {600, 90, 45}, {600, 45, 90}});
  // Both pieces are square throughout, so neither a new order nor a turn could save anything.
  const PartPlacement square[] = {{0, 0, 0, 0}, {0, 0, 0, 1}};
  // Fails on its first end alone: the bar begins with a 45 cut.
  const PartPlacement mitred_start[] = {{0, 0, 0, 2}, {0, 0, 0, 0}};
  // Begins square, but then a 90 end faces a 45 one.
  const PartPlacement mismatched[] = {{0, 0, 0, 0}, {0, 0, 0, 2}};
  // 90 | 135..90: the square end faces a 135 cut.
  const PartPlacement reversed_second[] = {{0, 0, 0, 1}, {0, 0, 0, 3}};
  const PartPlacement matching[] = {{0, 0, 0, 4}, {0, 0, 0, 5}};
  EXPECT_TRUE(AlreadyNested(engine, square, 2));
  EXPECT_TRUE(AlreadyNested(engine, matching, 2));
  EXPECT_FALSE(AlreadyNested(engine, mitred_start, 2));
  EXPECT_FALSE(AlreadyNested(engine, mismatched, 2));
  EXPECT_FALSE(AlreadyNested(engine, reversed_second, 2));
}

// The six mitred pieces would save length if they alternated their turns, so their untouched flags
// show that the bar is passed over for its size. The third bar has a size that qualifies, but its
// two square pieces are nested as they stand.
TEST_F(FinishedPlan, ResequenceLeavesBarsOutsideTwoToFivePiecesAndNestedBarsAlone) {
  Pieces({{100, 45, 45}, {100, 45, 45}, {100, 45, 45}, {100, 45, 45}, {100, 45, 45},
          {100, 45, 45}, {100, 45, 45}, {300}, {300}});
  engine.profile_height = 10;
  AddBar(0, 1000, {0});
  AddBar(1, 1000, {1, 2, 3, 4, 5, 6});
  AddBar(2, 1000, {7, 8});
  EXPECT_FALSE(ResequenceBars(engine, plan));
  EXPECT_EQ(FlagsOf(*plan.bars.ItemAt(0)), "000");
  EXPECT_EQ(FlagsOf(*plan.bars.ItemAt(1)), "000 000 000 000 000 000");
  EXPECT_EQ(FlagsOf(*plan.bars.ItemAt(2)), "000 000");
}

// Both orders need 1000 + 900 = 1900, so the bar keeps 1, 0. Mirroring the second piece is enough
// of a change for the pass to return true.
TEST_F(FinishedPlan, ResequenceKeepsTheCurrentOrderOnATieButTurnsThePieces) {
  Pieces({{1000, 45, 45}, {1000, 45, 45}});
  engine.profile_height = 100;
  AddBar(0, 3000, {1, 0});
  EXPECT_TRUE(ResequenceBars(engine, plan));
  EXPECT_EQ(PartsOf(*plan.bars.ItemAt(0)), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(FlagsOf(*plan.bars.ItemAt(0)), "000 100");
  // Waste and totals wait for the final evaluation.
  EXPECT_DOUBLE_EQ(plan.bars.ItemAt(0)->waste, 0.0);
}

TEST_F(FinishedPlan, ResequenceMovesTheSquarePieceOutOfTheMitredJoint) {
  // A square piece between two mitres costs two allowances and no overlap;
  // first in the bar it costs one allowance and lets the mitres nest.
  Pieces({{1000, 45, 45}, {1000}, {1000, 45, 45}});
  engine.profile_height = 100;
  engine.joint_allowance = 10.0;
  // As given, the pieces take 3000 + 2 x 10 = 3020, which fits. With the square piece first they
  // take 1000 + 1010 + 900 = 2910. The order 0, 2, 1 would need 2910 as well, so this test also
  // fixes which of the equal orders is chosen.
  AddBar(0, 3100, {0, 1, 2});
  EXPECT_TRUE(ResequenceBars(engine, plan));
  EXPECT_EQ(PartsOf(*plan.bars.ItemAt(0)), (std::vector<int32_t>{1, 0, 2}));
}

TEST_F(FinishedPlan, ResequenceKeepsABarNoOrderCanHold) {
  Pieces({{1000, 45, 45}, {1000}, {1000, 45, 45}});
  engine.profile_height = 100;
  // Even the best order needs 1000 + 1000 + 900 = 2900. An order that cannot lay all the pieces
  // must not be taken over, since the bar would lose a piece, so both order and flags have to
  // stay.
  AddBar(0, 2000, {0, 1, 2});
  EXPECT_FALSE(ResequenceBars(engine, plan));
  EXPECT_EQ(PartsOf(*plan.bars.ItemAt(0)), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(FlagsOf(*plan.bars.ItemAt(0)), "000 000 000");
}

TEST_F(FinishedPlan, ReevaluateSquareBarsWithoutKerf) {
  Pieces({{500}, {700}, {300}, {1200}});
  AddBar(0, 2000, {0, 1, 2});
  AddBar(1, 1200, {3});
  plan.placed_length = 0;
  // A stale total, which the pass has to replace rather than add to; otherwise the result below
  // would be 599.
  plan.total_waste = 99.0;
  ReevaluateBars(engine, plan, engine.parts);
  EXPECT_DOUBLE_EQ(plan.bars.ItemAt(0)->waste, 500.0);
  EXPECT_DOUBLE_EQ(plan.bars.ItemAt(1)->waste, 0.0);
  EXPECT_EQ(plan.placed_length, 2700);
  EXPECT_DOUBLE_EQ(plan.total_waste, 500.0);
  EXPECT_DOUBLE_EQ(plan.total_gross_remainder, 500.0);
  // The second bar is filled exactly by its piece of 1200, so it does not count as a bar with
  // waste.
  EXPECT_EQ(plan.bars_with_waste, 1);
}

TEST_F(FinishedPlan, ReevaluateFollowsTheTrueAngles) {
  Pieces({{1000, 45, 45}, {1000, 45, 45}, {1000, 45, 45}});
  engine.profile_height = 100;
  engine.saw_width = 5;
  AddBar(0, 3000, {0, 1, 2}).parts_length = 3006;  // as planned from lengthened copies
  ReevaluateBars(engine, plan, engine.parts);
  const BarUtilization& bar = *plan.bars.ItemAt(0);
  EXPECT_EQ(FlagsOf(bar), "000 100 000");
  // The used length is 1000 + 2 x 907.0711 = 2814.1421, and one more saw width of 5 at the end
  // leaves 180.8579. The gross remainder ignores the saw: 3000 - 2800 = 200.
  EXPECT_NEAR(bar.waste, 180.8579, 1e-4);
  EXPECT_NEAR(bar.gross_remainder, 200.0, 1e-9);
  EXPECT_EQ(plan.placed_length, 3000);
  EXPECT_EQ(plan.bars_with_waste, 1);
  // The bar was planned from lengthened copies; it reports the true lengths.
  EXPECT_EQ(bar.parts_length, 3000);
}

TEST_F(FinishedPlan, ReevaluateReportsPiecesThatNoLongerFitAsUnplaced) {
  // Built without a kerf, the bar cannot hold the third piece once the saw
  // takes 5 per cut. A placement naming no piece is dropped as well.
  Pieces({{1000}, {1000}, {1000}, {400}});
  engine.saw_width = 5;
  engine.SetPartValue(2, 7.0);
  // Two pieces take 1000 + 1005 = 2005, and a third would bring that to 3010. The value of 7
  // belongs to piece 2 alone, so dropping it must take both the bar and the plan down to 0.
  BarUtilization& full = AddBar(0, 3000, {0, 1, 2}, 7.0);
  BarUtilization& short_bar = AddBar(1, 1000, {3});
  short_bar.placements.push_back(PartPlacement{});  // names no piece
  // The placement was added behind the back of AddBar, so count has to be raised by hand to
  // include it.
  short_bar.count = 2;
  plan.total_value = 7.0;
  ReevaluateBars(engine, plan, engine.parts);

  EXPECT_EQ(full.count, 2);
  EXPECT_EQ(PartsOf(full), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(full.parts_length, 2000);
  EXPECT_DOUBLE_EQ(full.value, 0.0);
  // 3000 - 2000, less one saw width of 5 for each of the two pieces that remain.
  EXPECT_DOUBLE_EQ(full.waste, 990.0);
  const BarUtilization& other = *plan.bars.ItemAt(1);
  EXPECT_EQ(PartsOf(other), (std::vector<int32_t>{3}));
  EXPECT_EQ(other.parts_length, 400);

  // -1 marks a piece as unplaced, while a placed piece holds the stock record of its bar.
  EXPECT_EQ(plan.part_stock[2], -1);
  EXPECT_EQ(plan.part_stock[0], 0);
  EXPECT_EQ(plan.part_stock[3], 1);
  EXPECT_EQ(plan.placed_length, 2400);
  EXPECT_DOUBLE_EQ(plan.total_value, 0.0);
}

// Without bars the totals are not touched, so the 3 survives, unlike the stale 99 in the test
// without a kerf.
TEST_F(FinishedPlan, ReevaluateIgnoresAnEmptyPlan) {
  Pieces({{500}});
  plan.total_waste = 3.0;
  ReevaluateBars(engine, plan, engine.parts);
  EXPECT_DOUBLE_EQ(plan.total_waste, 3.0);
}

}  // namespace
}  // namespace segra
