/*
 * Runs whole optimizations through the engine's public calls and checks the plan that a caller
 * would see. Where a test looks at the plan, it attaches an Observer, whose callbacks count events
 * and, in OnFinish, copy the plan with ReadPlanBack and pass the copy to CheckReadBack. The copy
 * is needed because the engine clears its plan once OnFinish returns. Stock and pieces are loaded,
 * the events attached and Optimize called, in that order for a first run, and the assertions then
 * read the Observer. Describe turns a copied plan into text so that two runs can be compared.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "plan_check.h"
#include "run_state.h"
#include "engine.h"
#include "segra.h"

namespace segra {
namespace {

// Records what a run shows its caller, read inside the events.
struct Observer {
  TSegra* engine = nullptr;
  int strategies = 0;
  int bars_events = 0;
  // Stays -1 if no OnNewBar event fires, so a later reading of 0 shows both that the event came
  // and that no bar was visible in it.
  int bar_count_during_new_bar = -1;
  std::vector<int> lengths_searched;
  ReadBack plan;
  std::vector<std::string> violations;
  bool finished = false;

  // The four events keep a raw pointer to this object, so it must stay at one address and outlive
  // the Optimize calls. Nothing is reset between runs: a second Optimize overwrites plan and
  // violations but adds to strategies, bars_events and lengths_searched.
  void Attach(TSegra& e) {
    engine = &e;
    e.OnNewStrategy = {[](void* d) { ++static_cast<Observer*>(d)->strategies; }, this};
    e.OnNewBar = {[](void* d) {
                    auto* o = static_cast<Observer*>(d);
                    ++o->bars_events;
                    o->engine->GetBarCount(o->bar_count_during_new_bar);
                  },
                  this};
    e.OnAfterLengthSearched = {[](void* d) {
                                 auto* o = static_cast<Observer*>(d);
                                 int length = 0, id = 0;
                                 // The search puts the candidate length into the stock list, so
                                 // stock bar 0 holds the length just tried.
                                 o->engine->GetStock(0, length, id);
                                 o->lengths_searched.push_back(length);
                               },
                               this};
    e.OnFinish = {[](void* d) {
                    auto* o = static_cast<Observer*>(d);
                    o->finished = true;
                    o->plan = ReadPlanBack(*o->engine);
                    o->violations = CheckReadBack(*o->engine, o->plan);
                  },
                  this};
  }
};

// The demo's sample: six bars of 10, five pieces of 2 and five of 7.
void LoadSample(TSegra& engine) {
  engine.SetStockCount(6);
  for (int i = 0; i < 6; ++i) engine.SetStock(i, 10, i);
  engine.SetPartCount(10);
  for (int i = 0; i < 10; ++i) engine.SetPart(i, i % 2 == 0 ? 2 : 7, 90, 90, 100 + i);
}

// Writes each bar as its stock index, its pieces and its waste. A piece is its index followed by
// three flag digits, so piece 1 unturned and then piece 0 unturned on stock bar 0 with waste 1
// give "[0: 1000 0000 w1.000000]". Bar order and piece order both count, while waste is compared
// to six decimals.
std::string Describe(const ReadBack& plan) {
  std::string s;
  for (const ReadBackBar& bar : plan.bars) {
    s += '[';
    s += std::to_string(bar.stock_index);
    s += ':';
    for (const ReadBackPiece& p : bar.pieces) {
      s += ' ';
      s += std::to_string(p.piece_index) + std::to_string(p.mirrored) + std::to_string(p.reversed) +
           std::to_string(p.swapped);
    }
    s += " w";
    s += std::to_string(bar.waste);
    s += ']';
  }
  return s;
}

TEST(Optimize, SolvesTheSampleWithFiveBarsOfSevenAndTwo) {
  TSegra engine;
  LoadSample(engine);
  Observer o;
  o.Attach(engine);
  engine.Optimize();
  ASSERT_TRUE(o.finished);
  EXPECT_TRUE(o.violations.empty()) << o.violations.front();
  // Two pieces of 7 do not fit on a bar of 10, so five bars is the minimum; each then takes one 7
  // and one 2 and leaves 10 - 9 = 1.
  ASSERT_EQ(o.plan.bars.size(), 5u);
  for (const ReadBackBar& bar : o.plan.bars) {
    ASSERT_EQ(bar.pieces.size(), 2u);
    EXPECT_EQ(engine.parts[bar.pieces[0].piece_index].length, 7);  // longest first
    EXPECT_EQ(engine.parts[bar.pieces[1].piece_index].length, 2);
    EXPECT_EQ(bar.waste, 1.0);
  }
  EXPECT_EQ(o.plan.total_waste, 5.0);
  // More events than the seven slots that the next test finds filled for the same sample, so
  // events and slots do not match one to one.
  EXPECT_EQ(o.strategies, 9);
  EXPECT_EQ(o.bar_count_during_new_bar, 0);
  int count = -1;
  engine.GetBarCount(count);
  EXPECT_EQ(count, 0);  // the plan is cleared once OnFinish returns
  double waste = -1;
  engine.GetTotalWaste(waste);
  EXPECT_EQ(waste, 0.0);

  // The text must be taken before the second run, because OnFinish overwrites o.plan.
  const std::string first = Describe(o.plan);
  engine.Optimize();
  EXPECT_EQ(Describe(o.plan), first);
}

TEST(Optimize, RecordsWhichStrategiesRanForTheSample) {
  TSegra engine;
  LoadSample(engine);
  engine.Optimize();
  const std::vector<int> ran = {0, 2, 4, 16, 18, 22, 23};
  for (int k = 0; k < kStrategySlots; ++k) {
    const bool expected = std::find(ran.begin(), ran.end(), k) != ran.end();
    // A placed_length of -1 marks a slot without a run. The loop covers the unlisted slots too, so
    // a strategy that starts running for this sample fails the test just as one that stops.
    EXPECT_EQ(engine.StrategyStats()[k].placed_length != -1, expected) << "slot " << k;
  }
  EXPECT_NE(engine.BestStrategy(), -1);
}

TEST(Optimize, EmptyInputStillFinishesWithEveryPieceUnplaced) {
  TSegra engine;
  engine.SetPartCount(2);
  engine.SetPart(0, 5, 90, 90, 1);
  engine.SetPart(1, 0, 90, 90, 2);  // a piece of length 0 is never placed
  Observer o;
  o.Attach(engine);
  engine.Optimize();  // no stock at all
  ASSERT_TRUE(o.finished);
  EXPECT_TRUE(o.plan.bars.empty());
  ASSERT_EQ(o.plan.placements.size(), 2u);
  EXPECT_EQ(o.plan.placements[0].bar, -1);
  engine.SetStockCount(1);
  engine.SetStock(0, 100, 7);
  // The same engine runs again with stock added, which shows that a run without stock leaves it
  // usable.
  engine.Optimize();
  ASSERT_EQ(o.plan.bars.size(), 1u);
  EXPECT_EQ(o.plan.placements[0].bar, 0);
  EXPECT_EQ(o.plan.placements[1].bar, -1);
  EXPECT_TRUE(o.violations.empty());
}

TEST(Optimize, UsesStockGroupsOneAfterAnother) {
  TSegra engine;
  engine.SetStockCount(3);
  engine.SetStock(0, 10, 0);
  engine.SetStock(1, 10, 1);
  engine.SetStock(2, 20, 2);
  engine.SetStockGroup(2, 1);
  engine.SetPartCount(4);
  // A bar of 10 takes one piece of 9 and the bar of 20 takes two, so the four pieces need all
  // three bars whatever the order. The order of the bars is therefore what shows the effect of the
  // groups.
  for (int i = 0; i < 4; ++i) engine.SetPart(i, 9, 90, 90, i);
  Observer o;
  o.Attach(engine);
  engine.Optimize();
  EXPECT_TRUE(o.violations.empty()) << o.violations.front();
  ASSERT_EQ(o.plan.bars.size(), 3u);
  EXPECT_EQ(EngineOf(engine).State().stock_group_count, 2);
  EXPECT_EQ(o.plan.bars[0].stock_index == 2, false);
  EXPECT_EQ(o.plan.bars[1].stock_index == 2, false);
  EXPECT_EQ(o.plan.bars[2].stock_index, 2);  // the group-1 bar comes last
  EXPECT_EQ(o.plan.bars[2].pieces.size(), 2u);
}

// Pieces of several groups skip the bar-by-bar fills; first fit must still
// cut them rather than leave an empty plan.
TEST(Optimize, PiecesOfSeveralGroupsAreStillCut) {
  TSegra engine;
  LoadSample(engine);
  for (int i = 0; i < 10; i += 2) engine.SetPartGroup(i, 1);
  Observer o;
  o.Attach(engine);
  engine.Optimize();
  EXPECT_TRUE(o.violations.empty()) << o.violations.front();
  int placed = 0;
  for (const ReadBackPlacement& p : o.plan.placements) placed += p.bar >= 0;
  EXPECT_EQ(placed, 10);
  // The five 7s already need five bars, so a count of five means the 2s of the other group share
  // bars with them; on bars of their own they would need a sixth.
  EXPECT_EQ(o.plan.bars.size(), 5u);
}

// Re-sequencing angled bars changes their order; the waste they report must
// be that of the new order (found by the stress run, seed 362).
TEST(Optimize, ResequencedBarsReportTheWasteOfTheirNewOrder) {
  // flat lies just above 1e-6 and steep just below 179.999999. The table also holds both round
  // values, so angles that are almost but not exactly equal meet at the joints.
  const double flat = 1e-6 * 1.0000000000000002, steep = 179.99999899999997;
  const double angles[][2] = {{179.999, 45}, {179.999, 45},  {90, 0.001}, {flat, steep},
                              {1e-6, 1e-6},  {45, 45},       {steep, 179.999999},
                              {1e-6, steep}, {90, 1e-6},     {flat, flat},
                              {179.999999, steep},           {flat, 90}};
  const int lengths[] = {560, 1533, 1649, 1400, 300, 637, 392, 942, 886, 920, 864, 703};
  TSegra engine;
  engine.SetPartCount(12);
  for (int i = 0; i < 12; ++i) engine.SetPart(i, lengths[i], angles[i][0], angles[i][1], i);
  engine.SetStockCount(18);
  for (int i = 0; i < 18; ++i) {
    engine.SetStock(i, i < 9 ? 3130 : 3148, i);
    engine.SetStockCost(i, i < 9 ? 5590.2978432223163 : 5385.2590962345039);
  }
  engine.SetSawWidth(1);
  engine.SetProfileHeight(66);
  engine.SetSeed(-2030965968);
  engine.SetEffortLevel(26);
  engine.SetObjective(1);
  engine.SetTolerance(0.0001);
  engine.SetOrientations(0, 1, 0);
  Observer o;
  o.Attach(engine);
  engine.Optimize();
  EXPECT_TRUE(o.violations.empty()) << o.violations.front();
}

TEST(Optimize, LengthSearchTriesEachCandidateAndRenumbersTheStock) {
  TSegra engine;
  engine.SetStockCount(1);
  engine.SetStock(0, 1000, 0);
  engine.SetPartCount(3);
  engine.SetPart(0, 115, 90, 90, 0);
  engine.SetPart(1, 60, 90, 90, 1);
  engine.SetPart(2, 60, 90, 90, 2);
  engine.SetLengthSearch(100, 130, 10);
  Observer o;
  o.Attach(engine);
  engine.Optimize();
  // The search starts at the longest piece, 115, rather than at the minimum of 100, and 115 + 10 +
  // 10 = 135 would pass the maximum of 130.
  EXPECT_EQ(o.lengths_searched, (std::vector<int>{115, 125}));
  EXPECT_TRUE(o.violations.empty()) << o.violations.front();
  // Bar i is cut from stock bar i of the replaced list.
  for (size_t b = 0; b < o.plan.bars.size(); ++b) EXPECT_EQ(o.plan.bars[b].stock_index, (int)b);
  // The original bar of 1000 is gone after the run: the stock list keeps one of the candidate
  // lengths.
  int length = 0, id = 0;
  engine.GetStock(0, length, id);
  EXPECT_TRUE(length == 115 || length == 125);
  EXPECT_EQ(engine.length_search_min, 0);  // one run only
}

// Random problems of every kind: the plan read back is sound and a second
// run gives the same plan.
TEST(Optimize, RandomProblemsGiveSoundRepeatablePlans) {
  // The generator is fixed by its seed, but the standard leaves the algorithm of
  // uniform_int_distribution open, so another standard library may produce other problems.
  std::mt19937 rng(20261215);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // The options are switched by different remainders of round, so they meet in changing
  // combinations. Round 31, for example, has stock groups, costs, mitred ends and piece values
  // together. Stock costs are set exactly in the rounds with objective 1, as both depend on round
  // % 3.
  for (int round = 0; round < 40; ++round) {
    TSegra engine;
    const int lengths = pick(1, 3);
    const int stock_count = pick(1, 8);
    engine.SetStockCount(stock_count);
    for (int i = 0; i < stock_count; ++i) {
      engine.SetStock(i, 1000 + 500 * pick(0, lengths - 1), i);
      if (round % 5 == 1) engine.SetStockGroup(i, pick(0, 1));
      if (round % 3 == 1) engine.SetStockCost(i, pick(1, 9));
    }
    const int part_count = pick(1, 25);
    const bool mitred = round % 2 == 1;
    engine.SetPartCount(part_count);
    for (int i = 0; i < part_count; ++i) {
      const double a1 = mitred && pick(0, 1) ? 45 : 90;
      const double a2 = mitred && pick(0, 1) ? 135 : 90;
      engine.SetPart(i, pick(50, 900), a1, a2, i);
      if (round % 4 == 3) engine.SetPartValue(i, pick(1, 100));
    }
    engine.SetSawWidth(pick(0, 5));
    engine.SetProfileHeight(mitred ? pick(0, 80) : 0);
    engine.SetObjective(round % 3);
    if (round % 7 == 2) engine.SetMaxPartsPerBar(2);
    if (round % 7 == 4) engine.SetForbiddenLeftover(10, 100);
    if (round % 11 == 5) engine.SetLengthSearch(900, 1400, 100);
    engine.SetSeed(round);
    Observer o;
    o.Attach(engine);
    engine.Optimize();
    ASSERT_TRUE(o.finished) << "round " << round;
    EXPECT_TRUE(o.violations.empty()) << "round " << round << ": " << o.violations.front();
    // Counts placed pieces from the piece side and from the bar side. The two must agree, but they
    // need not reach part_count, since the stock may be too small for all pieces.
    int placed = 0;
    for (const ReadBackPlacement& p : o.plan.placements) placed += p.bar >= 0;
    int on_bars = 0;
    for (const ReadBackBar& bar : o.plan.bars) on_bars += static_cast<int>(bar.pieces.size());
    EXPECT_EQ(placed, on_bars) << "round " << round;
    // The search setting is also used up by the run, so a second Optimize would solve a different
    // problem and its plan could rightly differ.
    if (round % 11 == 5) continue;  // the search replaced the stock list
    const std::string first = Describe(o.plan);
    engine.Optimize();
    EXPECT_EQ(Describe(o.plan), first) << "round " << round;
  }
}

}  // namespace
}  // namespace segra
