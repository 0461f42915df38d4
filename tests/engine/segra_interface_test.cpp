/*
 * Pins down the public interface of the engine without running an optimization. Input and setting
 * tests call setters and read back through getters or fields; result tests put a finished plan
 * straight into the engine's state and read it through the getters. The idle flag governs both
 * sides: while it is false, setters change nothing and result getters answer as if there were no
 * plan. Outputs are often preset to an odd value such as 42, so that a call that writes nothing
 * can be told from one that writes zero.
 */
#include <gtest/gtest.h>

#include <climits>

#include "run_state.h"
#include "engine.h"
#include "segra.h"

namespace segra {
namespace {

TEST(TSegraInput, SetPartStoresAnglesOnlyWhenBothAreInRange) {
  struct Case {
    double a1, a2, want1, want2;
  };
  // One bad angle resets both to 90, even when the other is fine, while length and id are still
  // stored. The limits sit slightly inside 0 and 180: 1e-6 is refused and 1e-5 kept. The 45/180
  // case follows a stored 45/135, which shows that the old angles are replaced, not left standing.
  const Case cases[] = {
      {0, 45, 90, 90},     {45, 135, 45, 135},  {45, 180, 90, 90},
      {1e-6, 45, 90, 90},  {45, 179.999999, 90, 90}, {1e-5, 179.9999, 1e-5, 179.9999},
  };
  TSegra engine;
  engine.SetPartCount(1);
  for (const Case& c : cases) {
    engine.SetPart(0, 500, c.a1, c.a2, 7);
    int length = 0, id = 0;
    double a1 = 0, a2 = 0;
    engine.GetPart(0, length, a1, a2, id);
    EXPECT_EQ(length, 500);
    EXPECT_EQ(id, 7);
    EXPECT_DOUBLE_EQ(a1, c.want1) << c.a1 << "/" << c.a2;
    EXPECT_DOUBLE_EQ(a2, c.want2) << c.a1 << "/" << c.a2;
  }
}

TEST(TSegraInput, CountSettersDiscardEarlierRecords) {
  TSegra engine;
  engine.SetStockCount(6);
  engine.SetStock(2, 700, 9);
  // Asking for the same count again still replaces the records, so the bar set at index 2 is gone
  // and its cost is back at the default of 1.0.
  engine.SetStockCount(6);
  int length = -1, id = -1;
  engine.GetStock(2, length, id);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(engine.stock[2].cost, 1.0);
  engine.SetStock(2, 700, 9);
  EXPECT_EQ(engine.stock[2].cost, 0.0);  // set through the interface: cost 0
  // A negative count ends as an empty list, not as a refused call that keeps the six records.
  engine.SetStockCount(-3);
  EXPECT_EQ(engine.stock.count, 0);
}

TEST(TSegraInput, GuardsIgnoreBadIndexesAndLengths) {
  TSegra engine;
  engine.SetStockCount(3);
  engine.SetStock(2, -1, 9);  // negative length: nothing
  engine.SetStock(3, 10, 9);  // out of range: nothing
  engine.SetStock(-1, 10, 9);
  int length = 5, id = 5;
  engine.GetStock(2, length, id);
  EXPECT_EQ(length, 0);
  engine.SetStock(2, 0, 9);  // zero is a valid (useless) bar
  engine.GetStock(2, length, id);
  EXPECT_EQ(id, 9);
  length = id = 42;
  engine.GetStock(3, length, id);
  EXPECT_EQ(length, 42);  // outputs untouched
  int count = -1;
  engine.GetPartCount(count);
  EXPECT_EQ(count, 0);
  double a1 = 1, a2 = 1;
  // The part list is empty, so index 0 is already out of range and length keeps its 42.
  engine.GetPart(0, length, a1, a2, id);
  EXPECT_EQ(length, 42);
}

TEST(TSegraInput, UnallocatableCountLeavesAnEmptyListInsteadOfCrashing) {
  TSegra engine;
  // A failed allocation must leave a count of 0, never a count without records behind it.
  engine.SetPartCount(INT_MAX);
  int count = -1;
  engine.GetPartCount(count);
  // Either it fitted or the list is empty; the engine survives and stays usable.
  EXPECT_TRUE(count == 0 || count == INT_MAX);
  engine.SetPartCount(2);
  engine.GetPartCount(count);
  EXPECT_EQ(count, 2);
}

TEST(TSegraSettings, SettersClampOrIgnoreInvalidValues) {
  TSegra engine;
  // Too low an effort leaves the starting value of 1, while too high a one is cut to 200 rather
  // than refused.
  engine.SetEffortLevel(0);
  engine.SetEffortLevel(-5);
  EXPECT_EQ(engine.effort_level, 1);
  engine.SetEffortLevel(500);
  EXPECT_EQ(engine.effort_level, 200);
  engine.SetSawWidth(-3);
  EXPECT_EQ(engine.saw_width, 0);
  engine.SetSawWidth(4);
  EXPECT_EQ(engine.saw_width, 4);
  engine.SetProfileHeight(0);
  EXPECT_EQ(engine.profile_height, 0);
  engine.SetObjective(3);
  EXPECT_EQ(engine.objective, 0);
  engine.SetObjective(2);
  EXPECT_EQ(engine.objective, 2);
  // A minimum above the maximum is refused as a pair, so the maximum stays 0 until the ordered
  // pair below arrives.
  engine.SetForbiddenLeftover(50, 10);
  EXPECT_EQ(engine.forbidden_leftover_max, 0);
  engine.SetForbiddenLeftover(10, 50);
  EXPECT_EQ(engine.forbidden_leftover_max, 50);
  // The bad values come before the valid 2.5, so the 0.0 check shows that none of them was stored.
  // NaN needs its own case because it compares false with any limit.
  engine.SetJointAllowance(-1);
  engine.SetJointAllowance(std::numeric_limits<double>::quiet_NaN());
  engine.SetJointAllowance(2.3e307);  // longer than any bar
  EXPECT_EQ(engine.joint_allowance, 0.0);
  engine.SetJointAllowance(2.5);
  EXPECT_EQ(engine.joint_allowance, 2.5);
  engine.SetTolerance(std::numeric_limits<double>::infinity());
  EXPECT_EQ(engine.tolerance, 1e-5);
  engine.SetOrientations(1, 2, 0);
  EXPECT_EQ(engine.allow_reversed, 1);
  engine.SetOrientations(0, 0, 1);
  EXPECT_EQ(engine.allow_mirrored, 0);
  // A step of 0 would never advance from 100 to 200, so the search is not set up at all.
  engine.SetLengthSearch(100, 200, 0);
  EXPECT_EQ(engine.length_search_min, 0);
  engine.SetMaxPartsPerBar(-1);
  EXPECT_EQ(engine.max_parts_per_bar, 0);
}

TEST(TSegraSettings, SettersDoNothingDuringARun) {
  TSegra engine;
  engine.SetStockCount(1);
  engine.SetPartCount(1);
  // Both lists get their one record before this, so index 0 is valid and the flag alone is what
  // stops SetStock and SetPart below.
  engine.idle = false;  // as inside a run
  engine.SetSawWidth(5);
  engine.SetEffortLevel(9);
  engine.SetStockCount(3);
  engine.SetSeed(77);
  engine.SetStock(0, 500, 7);
  engine.SetPart(0, 500, 90, 90, 7);
  EXPECT_EQ(engine.saw_width, 0);
  EXPECT_EQ(engine.effort_level, 1);
  EXPECT_EQ(engine.stock.count, 1);
  EXPECT_EQ(engine.seed, 0);
  EXPECT_EQ(engine.stock[0].length, 0);
  EXPECT_EQ(engine.parts[0].length, 0);
}

// A plan of two bars over pieces 0..2 and stock 0..1, held by an idle engine
// as inside OnFinish.
class TSegraResults : public ::testing::Test {
 protected:
  // Builds the plan by hand: a single bar cut from stock 1, holding pieces 0 and 1. Stock 0 stays
  // unused and piece 2 unplaced, so the tests can reach both cases. Ids start at 100 for stock and
  // 200 for pieces, so an id can't be mistaken for an index.
  void SetUp() override {
    engine.SetStockCount(2);
    engine.SetStock(0, 10, 100);
    engine.SetStock(1, 10, 101);
    engine.SetPartCount(3);
    engine.SetPart(0, 7, 90, 90, 200);
    engine.SetPart(1, 2, 90, 90, 201);
    engine.SetPart(2, 9, 90, 90, 202);
    SolutionSegra& plan = EngineOf(engine).State().solution;
    plan.SetCounts(2, 3, 2, 3);
    plan.Reset();
    auto bar = std::make_unique<BarUtilization>();
    bar->stock_index = 1;
    bar->stock_length = 10;
    // The fourth number is the piece index; the three before it are the mirrored, reversed and
    // swapped flags. Lengths 7 and 2 fill 9 of the bar's 10, which gives the waste of 1 below.
    bar->placements = {PartPlacement{0, 0, 0, 0}, PartPlacement{1, 0, 1, 1}};
    bar->count = 2;
    bar->parts_length = 9;
    bar->waste = 1;
    // The plan takes ownership here, so the bar has to be filled in beforehand.
    plan.AddBar(std::move(bar));
  }
  TSegra engine;
};

TEST_F(TSegraResults, GettersReadThePlanWhileIdle) {
  int count = 0, stock_index = 0, stock_id = 0;
  engine.GetBarCount(count);
  EXPECT_EQ(count, 1);
  // Bar 0 of the plan is stock 1: the first number counts planned bars, not stock records.
  engine.GetBarPartCount(0, count, stock_index, stock_id);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(stock_index, 1);
  EXPECT_EQ(stock_id, 101);
  int piece = -1, m = -1, r = -1, s = -1, piece_id = -1;
  engine.GetBarPart(0, 1, stock_index, piece, m, r, s, stock_id, piece_id);
  EXPECT_EQ(piece, 1);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(piece_id, 201);
  double waste = 0;
  engine.GetBarWaste(0, waste, stock_index, stock_id);
  EXPECT_EQ(waste, 1.0);
  // The unused stock bar is not waste: the total is 1, not 11.
  engine.GetTotalWaste(waste);
  EXPECT_EQ(waste, 1.0);
  int bar = 9, id = 9;
  engine.GetPartPlacement(1, bar, id, stock_index, stock_id);
  EXPECT_EQ(bar, 0);
  EXPECT_EQ(id, 201);
  EXPECT_EQ(stock_id, 101);
  engine.GetPartPlacement(2, bar, id, stock_index, stock_id);  // unplaced
  EXPECT_EQ(bar, -1);
  EXPECT_EQ(stock_index, -1);
  EXPECT_EQ(stock_id, -1);
  EXPECT_EQ(id, 202);
}

TEST_F(TSegraResults, OutOfRangeBarsAndPositionsLeaveOutputsUntouched) {
  int count = 42, stock_index = 42, stock_id = 42;
  // The plan has one bar, so 1 is the first index past the end; likewise position 2 below is just
  // past the bar's two pieces.
  engine.GetBarPartCount(1, count, stock_index, stock_id);
  EXPECT_EQ(count, 42);
  double waste = 42;
  engine.GetBarWaste(1, waste, stock_index, stock_id);
  engine.GetBarWaste(-1, waste, stock_index, stock_id);
  EXPECT_EQ(waste, 42);
  int piece = 42, m = 42, r = 42, s = 42, piece_id = 42;
  engine.GetBarPart(0, 2, stock_index, piece, m, r, s, stock_id, piece_id);
  engine.GetBarPart(0, -1, stock_index, piece, m, r, s, stock_id, piece_id);
  EXPECT_EQ(piece, 42);
}

TEST_F(TSegraResults, GettersGiveEmptyResultsDuringARun) {
  engine.idle = false;
  int count = 42, stock_index = 42, stock_id = 42;
  engine.GetBarCount(count);
  EXPECT_EQ(count, 0);
  // Set back to 42 because the last call left 0, which would hide a getter that writes nothing.
  count = 42;
  // The count is cleared to 0, but the stock outputs are left as they were.
  engine.GetBarPartCount(0, count, stock_index, stock_id);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(stock_index, 42);
  double waste = 42;
  engine.GetTotalWaste(waste);
  EXPECT_EQ(waste, 0.0);
  int bar = 42, id = 42;
  // The id comes from the part list rather than the plan, so it is still reported during a run.
  engine.GetPartPlacement(0, bar, id, stock_index, stock_id);  // piece 0 is on a bar
  EXPECT_EQ(bar, -1);
  EXPECT_EQ(stock_index, -1);
  EXPECT_EQ(id, 200);
  engine.idle = true;
}

TEST_F(TSegraResults, PlacementWithoutAPlanReportsUnplaced) {
  // Unlike an unplaced piece in a plan, here there is no plan to look in, and the answer must be
  // the same.
  EngineOf(engine).State().solution.Clear();
  int bar = 9, id = 9, stock_index = 9, stock_id = 9;
  engine.GetPartPlacement(0, bar, id, stock_index, stock_id);
  EXPECT_EQ(bar, -1);
  EXPECT_EQ(stock_index, -1);
  EXPECT_EQ(stock_id, -1);
  EXPECT_EQ(id, 200);
}

TEST_F(TSegraResults, StockIdOfAStockIndexBeyondTheListIsNotRead) {
  // The plan survives the new list, so the bar still names stock 1, which no longer exists. The
  // index is reported as planned and the id becomes -1.
  engine.SetStockCount(1);  // the list shrinks under the plan
  int count = 0, stock_index = 0, stock_id = 0;
  engine.GetBarPartCount(0, count, stock_index, stock_id);
  EXPECT_EQ(stock_index, 1);
  EXPECT_EQ(stock_id, -1);
}

void Count(void* data) { ++*static_cast<int*>(data); }

TEST(TSegraEvents, UnsetEventsAreNotRaisedAndSetOnesGetTheirData) {
  int calls = 0;
  TSegraEvent unset;
  // An event without a handler must be skipped, not called through an empty pointer.
  Raise(unset);
  TSegraEvent set{Count, &calls};
  Raise(set);
  Raise(set);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace segra
