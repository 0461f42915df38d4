/*
 * Runs three placement heuristics on small jobs and compares the resulting plan, bar by bar and in
 * its totals, with values that can be worked out by hand. Each test loads a Job, changes engine
 * settings if it needs to, and calls Prepare, which builds the orderings P, K0 and K1. The
 * heuristic then reads those orderings and writes into job.plan. FirstFit receives the piece limit
 * and saw width as its last two arguments, so a test that sets them on the engine passes the same
 * numbers again.
 */
#include "strategies/direct_placement.h"

#include <gtest/gtest.h>

#include "strategy_fixture.h"

namespace segra {
namespace {

using testing::Job;
using V = std::vector<int>;

TEST(FirstFit, FillsEachBarBeforeOpeningTheNext) {
  Job job;
  job.Load({10, 10}, {7, 7, 2, 2});
  job.Prepare();
  FirstFit(job.engine, job.plan, job.P, job.K0, 0, 0);
  ASSERT_EQ(job.plan.bars.count(), 2);
  // The second 7 does not fit beside the first and opens bar 1. The first 2 returns to bar 0 and
  // leaves 1 there, so the last 2 has to go to bar 1.
  EXPECT_EQ(job.BarPieces(0), (V{7, 2}));
  EXPECT_EQ(job.BarPieces(1), (V{7, 2}));
  EXPECT_EQ(job.plan.bars.ItemAt(0)->waste, 1.0);
  EXPECT_EQ(job.plan.bars_with_waste, 2);
  EXPECT_EQ(job.plan.total_waste, 2.0);
  EXPECT_EQ(job.plan.used_length, 20);
  EXPECT_EQ(job.plan.placed_length, 18);
  EXPECT_EQ(job.plan.total_gross_remainder, 2.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFit, LastPieceMayFillTheBarWithoutASawCut) {
  Job job;
  job.Load({10}, {7, 2});
  job.engine.SetSawWidth(1);
  job.Prepare();
  FirstFit(job.engine, job.plan, job.P, job.K0, 0, 1);
  ASSERT_EQ(job.plan.bars.count(), 1);
  const BarUtilization& bar = *job.plan.bars.ItemAt(0);
  EXPECT_EQ(job.BarPieces(0), (V{7, 2}));
  // 7 plus a cut of 1 leaves exactly 2, so the last piece ends at the bar's end and needs no cut
  // after it. Demanding room for a full cut would reject the 2.
  EXPECT_EQ(bar.end_cut, 0.0);
  EXPECT_EQ(bar.waste, 0.0);
  EXPECT_EQ(job.plan.bars_with_waste, 0);
  EXPECT_EQ(job.plan.total_waste, 0.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFit, LengthsNearTheIntegerLimitDoNotWrap) {
  Job job;
  job.Load({2147483647}, {2147483600});
  job.engine.SetSawWidth(100);
  job.Prepare();
  FirstFit(job.engine, job.plan, job.P, job.K0, 0, 100);
  ASSERT_EQ(job.plan.bars.count(), 1);
  // Piece plus saw width is 2147483700, which no longer fits a 32-bit int. The cut after the piece
  // is limited to the 47 units that remain, so they count as cut and not as waste.
  EXPECT_EQ(job.plan.bars.ItemAt(0)->end_cut, 47.0);
  EXPECT_EQ(job.plan.bars.ItemAt(0)->waste, 0.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFit, PieceLimitLeavesTheRestUnplaced) {
  Job job;
  job.Load({10, 10}, {2, 2, 2});
  job.engine.SetMaxPartsPerBar(1);
  job.Prepare();
  FirstFit(job.engine, job.plan, job.P, job.K0, 1, 0);
  ASSERT_EQ(job.plan.bars.count(), 2);
  EXPECT_EQ(job.BarPieces(0), (V{2}));
  EXPECT_EQ(job.BarPieces(1), (V{2}));
  // Two bars with one piece each use up the stock, so the third 2 stays out. part_stock is indexed
  // by the piece's input position, hence the detour through P[2].index, and -1 marks a piece
  // without a bar.
  EXPECT_EQ(job.plan.part_stock[static_cast<size_t>(job.P[2].index)], -1);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFit, RemovesEmptyBarsAndNumbersTheRest) {
  Job job;
  job.Load({12, 3, 9}, {8, 3});
  job.Prepare();  // K0 = 3, 9, 12
  FirstFit(job.engine, job.plan, job.P, job.K0, 0, 0);
  // 8 -> bar of 9, 3 -> bar of 3; the bar of 12 stays empty.
  ASSERT_EQ(job.plan.bars.count(), 2);
  EXPECT_EQ(job.BarStockLengths(), (V{3, 9}));
  // stock_bar maps a record's input position to its bar number after the empty bar is gone: the 3
  // is bar 0, the 9 is bar 1, and the unused 12 has -1.
  EXPECT_EQ(job.plan.stock_bar[1], 0);
  EXPECT_EQ(job.plan.stock_bar[2], 1);
  EXPECT_EQ(job.plan.stock_bar[0], -1);
  // Under the default objective a record's cost is its length, so the two bars in use cost 3 + 9.
  EXPECT_EQ(job.plan.total_cost, 12.0);
  EXPECT_EQ(job.plan.total_waste, 1.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFit, WithoutStockPlacesNothing) {
  Job job;
  job.Load({}, {4});
  job.Prepare();
  FirstFit(job.engine, job.plan, job.P, job.K0, 0, 0);
  EXPECT_TRUE(job.plan.bars.empty());
  EXPECT_EQ(job.plan.total_waste, 0.0);
}

TEST(BestFitWindow, ChoosesTheTightestBarAmongThoseInUseAndTheNext) {
  Job job;
  job.Load({10, 10, 10}, {6, 5, 4, 3});
  job.Prepare();
  BestFitWindow(job.engine, job.plan, job.P, job.K0);
  ASSERT_EQ(job.plan.bars.count(), 2);
  // The 6 leaves 4 on bar 0, so the 5 opens bar 1. The 4 would leave 0 on bar 0, 1 on bar 1 or 6
  // on the unused bar, and takes the tightest. The 3 then fits bar 1 with 2 left over, which is
  // the whole waste.
  EXPECT_EQ(job.BarPieces(0), (V{6, 4}));
  EXPECT_EQ(job.BarPieces(1), (V{5, 3}));
  EXPECT_EQ(job.plan.total_waste, 2.0);
  EXPECT_EQ(job.plan.bars_with_waste, 1);
  EXPECT_TRUE(job.Check().empty());
}

TEST(BestFitWindow, FirstPieceTakesTheFirstBarAndLaterOnesStayInTheWindow) {
  // On K1 (12, 11, 10): the 10 goes to the first bar that takes it, not to the
  // exact bar of 10; the 9 then sees only bars 0 and 1, so the bar of 10 that
  // would leave it 1 is out of reach.
  Job job;
  job.Load({10, 11, 12}, {10, 9});
  job.Prepare();
  BestFitWindow(job.engine, job.plan, job.P, job.K1);
  EXPECT_EQ(job.BarStockLengths(), (V{12, 11}));
  EXPECT_EQ(job.BarPieces(0), (V{10}));
  EXPECT_EQ(job.BarPieces(1), (V{9}));
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFitConsolidate, MovesTwoPartlyUsedBarsOntoOneLongerBar) {
  Job job;
  job.Load({5, 5, 9}, {4, 3});
  job.Prepare();
  FirstFitConsolidate(job.engine, job.plan, job.P, job.K0);
  ASSERT_EQ(job.plan.bars.count(), 1);
  // First fit puts the 4 and the 3 on the two bars of 5, leaving 1 + 2 = 3. The bar of 9 would
  // hold both and leave 2, so the move pays. The moved pieces end up in the reverse of their
  // placing order.
  EXPECT_EQ(job.BarPieces(0), (V{3, 4}));
  EXPECT_EQ(job.plan.bars.ItemAt(0)->waste, 2.0);
  EXPECT_EQ(job.plan.used_length, 9);
  EXPECT_EQ(job.plan.total_waste, 2.0);
  EXPECT_EQ(job.plan.stock_bar[2], 0);
  // The move must also redirect the pieces: both now point to input record 2, the bar of 9.
  EXPECT_EQ(job.plan.part_stock[0], 2);
  EXPECT_EQ(job.plan.part_stock[1], 2);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFitConsolidate, AMoveThatUsesUpTheBarLeavesNoBarWithWaste) {
  // Saw width 1: each 3 on a bar of 5 leaves 1 with a cut after it; both fit on
  // the bar of 8 with a cut between and after them, leaving nothing.
  Job job;
  job.Load({5, 5, 8}, {3, 3});
  job.engine.SetSawWidth(1);
  job.Prepare();
  FirstFitConsolidate(job.engine, job.plan, job.P, job.K0);
  ASSERT_EQ(job.plan.bars.count(), 1);
  EXPECT_EQ(job.plan.bars.ItemAt(0)->stock_length, 8);
  EXPECT_EQ(job.plan.bars.ItemAt(0)->waste, 0.0);
  EXPECT_EQ(job.plan.bars_with_waste, 0);
  // The totals have to be recomputed by the move: the 1 + 1 wasted on the two short bars is gone,
  // since 3 + 1 + 3 + 1 uses all 8.
  EXPECT_EQ(job.plan.total_waste, 0.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFitConsolidate, KeepsBarsWhenMovingWouldNotLeaveLessRoom) {
  // 4 + 4 on the bar of 11 would leave 3, exactly what the two bars leave now.
  Job job;
  job.Load({5, 6, 11}, {4, 4});
  job.Prepare();
  FirstFitConsolidate(job.engine, job.plan, job.P, job.K0);
  EXPECT_EQ(job.BarStockLengths(), (V{5, 6}));
  EXPECT_TRUE(job.Check().empty());
}

TEST(FirstFitConsolidate, RespectsThePieceLimit) {
  Job job;
  job.Load({5, 5, 9}, {4, 3});
  job.engine.SetMaxPartsPerBar(1);
  job.Prepare();
  FirstFitConsolidate(job.engine, job.plan, job.P, job.K0);
  // Same stock and pieces as the case that does consolidate; here the bar of 9 would need two
  // pieces, so the limit of one keeps both short bars.
  EXPECT_EQ(job.BarStockLengths(), (V{5, 5}));
  EXPECT_TRUE(job.Check().empty());
}

}  // namespace
}  // namespace segra
