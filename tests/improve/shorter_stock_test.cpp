/*
 * Builds a plan of a single bar by hand, hands it to MoveToShorterStock together with a list of
 * stock records, and checks which record the bar is cut from afterwards. The same record lengths
 * and costs go into the engine, the array K and the bar, so the plan agrees with its job before
 * the call. After it, the totals, the index maps and CheckSolution must all agree with the move.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "improve/shorter_stock.h"
#include "plan_check.h"
#include "engine.h"

namespace segra {
namespace {

struct Record {
  int length;
  double cost;
};

struct ShorterCase {
  const char* name;
  std::vector<Record> stock;  // the bar is cut from record 0
  // The rows with 1 go by cost: 6200 at cost 8 wins over 6000 at cost 9, and 6000 at cost 11 is
  // refused to a bar that costs 10.
  int objective;
  // Applies to what the move would leave: 5920 out of 6000 leaves 80, inside 50 to 100, so that
  // row ends on 6300 with 380 left.
  int window_min, window_max;
  int expected_record;  // where the bar ends up
};

void PrintTo(const ShorterCase& c, std::ostream* os) { *os << c.name; }

// One bar of pieces 5000 and 900 with a saw width of 10: it consumes 5920
// (two pieces, two cuts) of whichever record it is cut from.
class MoveToShorterStockTest : public testing::TestWithParam<ShorterCase> {};

TEST_P(MoveToShorterStockTest, MovesABarOnlyWhereAShorterRecordHoldsIt) {
  const ShorterCase& c = GetParam();
  Engine engine;
  engine.SetStockCount(static_cast<int>(c.stock.size()));
  for (size_t i = 0; i < c.stock.size(); ++i) {
    engine.SetStock(static_cast<int>(i), c.stock[i].length, static_cast<int>(i));
    engine.SetStockCost(static_cast<int>(i), c.stock[i].cost);
  }
  engine.SetPartCount(2);
  engine.SetPart(0, 5000, 90, 90, 0);
  engine.SetPart(1, 900, 90, 90, 1);
  engine.SetSawWidth(10);
  engine.SetObjective(c.objective);
  engine.SetForbiddenLeftover(c.window_min, c.window_max);
  stock1d_array K;
  K.Allocate(engine.stock.count);
  for (int32_t i = 0; i < engine.stock.count; ++i) K[i] = engine.stock[i];

  SolutionSegra plan;
  plan.SetCounts(K.count, 2, K.count, 2);
  plan.Reset();
  auto bar = std::make_unique<BarUtilization>();
  bar->stock_index = 0;
  bar->stock_length = c.stock[0].length;
  bar->cost = c.stock[0].cost;
  for (int p = 0; p < 2; ++p) {
    PartPlacement placement;
    placement.part = p;
    bar->placements.push_back(placement);
  }
  bar->count = 2;
  bar->parts_length = 5900;
  bar->end_cut = 10;
  // The waste counts both cuts as used, the gross remainder does not: on 6500 they are 580 and
  // 600.
  bar->waste = c.stock[0].length - 5920.0;
  bar->gross_remainder = c.stock[0].length - 5900.0;
  plan.AddBar(std::move(bar));
  plan.RecomputeUsedTotals();

  const bool moved = MoveToShorterStock(engine, plan, K);
  // Record 0 is where the bar starts, so expecting it means that no move is reported.
  EXPECT_EQ(moved, c.expected_record != 0);
  const BarUtilization& after = *plan.bars.ItemAt(0);
  EXPECT_EQ(after.stock_index, c.expected_record);
  EXPECT_EQ(plan.used_length, c.stock[static_cast<size_t>(c.expected_record)].length);
  EXPECT_DOUBLE_EQ(plan.total_cost, c.stock[static_cast<size_t>(c.expected_record)].cost);
  // Both index maps must follow the bar, from stock to bar and from part to stock.
  EXPECT_EQ(plan.stock_bar[static_cast<size_t>(c.expected_record)], 0);
  EXPECT_EQ(plan.part_stock[1], c.expected_record);
  const std::vector<std::string> violations = CheckSolution(engine, plan);
  // The message is built only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(violations.empty()) << violations.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveToShorterStockTest,
    testing::Values(
        ShorterCase{"ToTheShortestThatHolds", {{6500, 1}, {6200, 1}, {6000, 1}, {5900, 1}}, 0, 0, 0, 2},
        ShorterCase{"ExactFitLeavesNoWaste", {{6500, 1}, {5920, 1}}, 0, 0, 0, 1},
        ShorterCase{"NothingShorterHolds", {{6500, 1}, {5919, 1}, {7000, 1}}, 0, 0, 0, 0},
        ShorterCase{"NotToADearerBarUnderLeastCost", {{6500, 10}, {6000, 11}}, 1, 0, 0, 0},
        ShorterCase{"CheapestFirstUnderLeastCost", {{6500, 10}, {6000, 9}, {6200, 8}}, 1, 0, 0, 2},
        ShorterCase{"NeverIntoTheForbiddenWindow", {{6500, 1}, {6000, 1}, {6300, 1}}, 0, 50, 100, 2}),
    [](const testing::TestParamInfo<ShorterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace segra
