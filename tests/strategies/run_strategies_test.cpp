/*
 * Runs the strategy driver once on small hand-made inputs and checks which statistics slots it
 * fills and how many strategy events it raises. RunDriverOnce sorts a copy of the pieces, builds
 * the orderings, clears the slots and the plan held in the engine's state, and only then calls the
 * driver, so what is found afterwards comes from that call. Two more tests cover helpers on their
 * own: counting runs of equal stock length, and reordering the pieces within finished bars.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "run_state.h"
#include "engine.h"
#include "strategies/orderings.h"
#include "strategies/run_strategies.h"

namespace segra {
namespace {

struct DriverCase {
  const char* name;
  std::vector<int> stock_lengths;
  int pieces;
  int piece_length;
  double angle;
  int max_parts;
  bool window;
  std::vector<int> ran;  // slots that must hold statistics afterwards
  // Calls of OnNewStrategy, which need not match the slots: the one-length case fills 7 slots and
  // raises 9 events.
  int events;
};

// data is the int registered together with this callback, and it must outlive the run.
void CountEvent(void* data) { ++*static_cast<int*>(data); }

// One driver call on the engine's input, prepared as a run prepares it.
void RunDriverOnce(Engine& engine) {
  // The sort works on a copy, so engine.parts keeps its input order.
  part1d_array W;
  W.Allocate(engine.parts.count);
  for (int i = 0; i < engine.parts.count; ++i) W[i] = engine.parts[i];
  SortPartsByLength(W.items, 0, W.count - 1);
  // K2 and K3 stay unallocated because no case here sets an objective. A case with objective 1
  // would have to allocate them first, as the fixture does.
  stock1d_array K0, K1, K2, K3;
  K0.Allocate(engine.stock.count);
  K1.Allocate(engine.stock.count);
  BuildOrderings(engine, engine.stock, K0, K1, K2, K3, W, engine.tolerance);
  for (TStrategyStats& slot : engine.State().strategy_stats) slot = TStrategyStats{};
  // Sized after BuildOrderings, which receives K0 and W and may change their counts.
  engine.State().solution.SetCounts(K0.count, W.count, engine.stock.count, engine.parts.count);
  engine.State().solution.Reset();
  engine.idle = false;
  RunStrategies(engine, engine.State().solution, W, K0, K1, K2, K3);
  engine.idle = true;
}

TEST(RunStrategies, RunsTheStrategiesThatSuitTheInput) {
  const DriverCase cases[] = {
      {"one length", {10, 10, 10, 10, 10, 10}, 10, 3, 90, 0, false, {0, 2, 4, 16, 18, 22, 23}, 9},
      {"two lengths", {10, 12, 10, 12}, 6, 3, 90, 0, false, {7, 8, 10, 11, 12, 16, 18, 19, 22, 23}, 10},
      {"piece limit 2", {10, 10}, 6, 3, 90, 2, false, {0, 2, 4, 18, 22, 23}, 7},
      {"forbidden window", {10, 10}, 6, 3, 90, 0, true, {0, 16}, 3},
      {"angled pieces", {1000, 1000}, 4, 300, 45, 0, false, {0, 2, 4, 25}, 3},
      {"more than 30000 pieces", {100000, 100000, 100000}, 30001, 1, 90, 0, false, {16, 23}, 5},
  };
  for (const DriverCase& s : cases) {
    Engine engine;
    engine.SetStockCount(static_cast<int>(s.stock_lengths.size()));
    for (size_t i = 0; i < s.stock_lengths.size(); ++i)
      engine.SetStock(static_cast<int>(i), s.stock_lengths[i], static_cast<int>(i));
    engine.SetPartCount(s.pieces);
    for (int i = 0; i < s.pieces; ++i) engine.SetPart(i, s.piece_length, s.angle, 90, i);
    engine.SetMaxPartsPerBar(s.max_parts);
    if (s.window) engine.SetForbiddenLeftover(1, 2);
    int events = 0;
    engine.OnNewStrategy = {CountEvent, &events};
    RunDriverOnce(engine);
    // Goes over all slots, so a strategy that ran unexpectedly fails the case just as a missing
    // one does.
    for (int k = 0; k < kStrategySlots; ++k) {
      const bool expected = std::find(s.ran.begin(), s.ran.end(), k) != s.ran.end();
      EXPECT_EQ(engine.StrategyStats()[k].placed_length != -1, expected) << s.name << ", slot " << k;
    }
    EXPECT_EQ(events, s.events) << s.name;
  }
}

TEST(CountStockLengths, CountsRunsOfEqualLength) {
  struct Case {
    std::vector<int> lengths;
    int runs;
  };
  // Only neighbours are compared: {5, 8, 5} makes three runs although it has two distinct lengths.
  const Case cases[] = {{{}, 0}, {{5}, 1}, {{5, 5, 8}, 2}, {{5, 8, 5}, 3}};
  for (const Case& c : cases) {
    stock1d_array K;
    K.Allocate(static_cast<int>(c.lengths.size()));
    for (size_t i = 0; i < c.lengths.size(); ++i) K[static_cast<int>(i)].length = c.lengths[i];
    // Starting at -1 shows that the count is written even for an empty list, where it must become
    // 0.
    int runs = -1;
    EXPECT_EQ(CountStockLengths(K, runs), c.runs == 1);
    EXPECT_EQ(runs, c.runs);
  }
}

TEST(OrderSquareBars, PutsSquareBarsLongestFirstAndLeavesAngledBarsAlone) {
  part1d_array pieces;
  pieces.Allocate(5);
  const int lengths[] = {300, 500, 500, 200, 400};
  for (int i = 0; i < 5; ++i) {
    pieces[i].length = lengths[i];
    pieces[i].index = i;
  }
  pieces[4].angle1 = 45;
  SolutionSegra plan;
  plan.SetCounts(2, 5, 2, 5);
  plan.Reset();
  auto square = std::make_unique<BarUtilization>();
  // Pieces 0 to 3 have lengths 300, 500, 500, 200. The two of 500 must keep their order, so piece
  // 2, the one with the flag set, has to end up second.
  square->placements = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 2}, {0, 0, 0, 3}};
  square->count = 4;
  plan.bars.Append(std::move(square));
  auto angled = std::make_unique<BarUtilization>();
  // Lengths 200 and 400 would swap if this bar were sorted; piece 3 staying first shows that the
  // angled piece 4 holds the whole bar back.
  angled->placements = {{0, 0, 0, 3}, {0, 0, 0, 4}};
  angled->count = 2;
  plan.bars.Append(std::move(angled));
  OrderSquareBars(plan, pieces);
  std::vector<int> order;
  for (const PartPlacement& p : plan.bars.ItemAt(0)->placements) order.push_back(lengths[p.part]);
  EXPECT_EQ(order, (std::vector<int>{500, 500, 300, 200}));
  EXPECT_EQ(plan.bars.ItemAt(0)->placements[1].mirrored, 1);  // flags move with the piece
  EXPECT_EQ(plan.bars.ItemAt(1)->placements[0].part, 3);
}

}  // namespace
}  // namespace segra
