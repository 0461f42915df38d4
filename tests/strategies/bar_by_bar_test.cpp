#include "strategies/bar_by_bar.h"

#include <gtest/gtest.h>

#include "singlebar/single_bar_optimization.h"
#include "strategy_fixture.h"

namespace segra {
namespace {

using testing::Job;
using V = std::vector<int>;

// Counts OnNewBar and, from the n-th raise on, makes the engine idle.
struct BarEvents {
  int raised = 0;
  int idle_from = 0;  // 0 = never
  Engine* engine = nullptr;

  void Attach(Engine& e) {
    engine = &e;
    e.OnNewBar = {[](void* data) {
                    auto* self = static_cast<BarEvents*>(data);
                    ++self->raised;
                    if (self->idle_from != 0 && self->raised >= self->idle_from)
                      self->engine->idle = true;
                  },
                  this};
  }
};

// A stock ordering of the engine's records at the given input positions.
stock1d_array Ordering(const Engine& engine, const std::vector<int>& positions) {
  stock1d_array K;
  K.Allocate(static_cast<int32_t>(positions.size()));
  for (size_t i = 0; i < positions.size(); ++i) {
    K[static_cast<int32_t>(i)] = engine.stock[positions[i]];
    K[static_cast<int32_t>(i)].cost = engine.stock[positions[i]].length;
  }
  return K;
}

void PrepareRun(Job& job) {
  job.Prepare();
  job.engine.idle = false;  // as inside a run
}

TEST(FillSingleLength, StopsAtOnceWhenNothingUnplacedFits) {
  Job job;
  job.Load({5}, {8});
  PrepareRun(job);
  // Hand-made: the orderings would have dropped the piece.
  job.P.Allocate(1);
  job.P[0] = job.engine.parts[0];
  const stock1d_array K = Ordering(job.engine, {0});
  BarEvents events;
  events.Attach(job.engine);
  FillSingleLength(job.engine, job.plan, K, job.P);
  EXPECT_EQ(events.raised, 1);
  EXPECT_TRUE(job.plan.bars.empty());
}

TEST(FillSingleLength, OneRunCanCutEveryRecord) {
  Job job;
  job.Load({10, 10, 10}, {5, 5, 5, 5, 5, 5});
  PrepareRun(job);
  BarEvents events;
  events.Attach(job.engine);
  FillSingleLength(job.engine, job.plan, job.K0, job.P);
  EXPECT_EQ(events.raised, 1);
  ASSERT_EQ(job.plan.bars.count(), 3);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(job.BarPieces(b), (V{5, 5}));
  EXPECT_EQ(job.plan.used_length, 30);
  EXPECT_EQ(job.plan.placed_length, 30);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FillSingleLength, GoesOnWhileCandidatesAreLeftOver) {
  // 7 + 2 per bar; the second 7 needs a second run.
  Job job;
  job.Load({10, 10, 10}, {7, 7, 2, 2, 2});
  PrepareRun(job);
  BarEvents events;
  events.Attach(job.engine);
  FillSingleLength(job.engine, job.plan, job.K0, job.P);
  EXPECT_EQ(job.plan.placed_length, 20);
  EXPECT_GE(events.raised, 2);
  EXPECT_TRUE(job.Check().empty());
}

// Under least cost, records of one length may cost differently: each bar
// carries the cost of the record it is cut from, so the plan's cost is what
// its bars cost.
TEST(BarByBar, EachBarCarriesTheCostOfItsOwnRecord) {
  using Fill = void (*)(Engine&, SolutionSegra&, const stock1d_array&, const part1d_array&);
  const Fill fills[] = {FillSingleLength, FillSingleLengthQuick,
                        [](Engine& e, SolutionSegra& s, const stock1d_array& K,
                           const part1d_array& P) { FillStockInOrder(e, s, P, K); },
                        [](Engine& e, SolutionSegra& s, const stock1d_array& K,
                           const part1d_array& P) { FillBestLength(e, s, P, K, 1000000); }};
  for (const Fill fill : fills) {
    Job job;
    job.Load({10, 10}, {6, 6});
    job.engine.SetObjective(1);
    job.engine.SetStockCost(0, 7.0);
    job.engine.SetStockCost(1, 3.0);
    PrepareRun(job);
    fill(job.engine, job.plan, job.K0, job.P);
    ASSERT_EQ(job.plan.bars.count(), 2);
    EXPECT_EQ(job.plan.bars.ItemAt(0)->cost, 3.0);
    EXPECT_EQ(job.plan.bars.ItemAt(1)->cost, 7.0);
    EXPECT_EQ(job.plan.total_cost, 10.0);
    EXPECT_TRUE(job.Check().empty());
  }
}

// A repetition of the pattern takes pieces of the same length whatever their
// value; each bar must still be worth its own pieces.
TEST(FillSingleLength, RepeatedBarsAreWorthTheirOwnPieces) {
  Job job;
  job.Load({10, 10}, {6, 6});
  job.engine.SetObjective(2);
  job.engine.SetPartValue(0, 5.0);
  job.engine.SetPartValue(1, 2.0);
  PrepareRun(job);
  FillSingleLength(job.engine, job.plan, job.K0, job.P);
  ASSERT_EQ(job.plan.bars.count(), 2);
  for (int b = 0; b < 2; ++b) {
    const BarUtilization& bar = *job.plan.bars.ItemAt(b);
    EXPECT_EQ(bar.value, job.engine.parts[bar.placements[0].part].value) << b;
  }
  EXPECT_EQ(job.plan.total_value, 7.0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FillBestLength, CutsTheEarliestLengthAmongEqualWastes) {
  // Trials: 6 holds the 6 (waste 0), 10 holds 6 + 4 (waste 0): the 6 is cut
  // first; the next round tries only 10 and cuts the 4.
  Job job;
  job.Load({6, 10}, {6, 4});
  PrepareRun(job);
  BarEvents events;
  events.Attach(job.engine);
  FillBestLength(job.engine, job.plan, job.P, job.K0, 1000000);
  EXPECT_EQ(events.raised, 0);
  ASSERT_EQ(job.plan.bars.count(), 2);
  EXPECT_EQ(job.BarStockLengths(), (V{6, 10}));
  EXPECT_EQ(job.BarPieces(0), (V{6}));
  EXPECT_EQ(job.BarPieces(1), (V{4}));
  EXPECT_EQ(job.plan.bars.ItemAt(1)->waste, 6.0);
  EXPECT_EQ(job.plan.stock_bar[1], 1);
  EXPECT_EQ(job.plan.used_length, 16);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FillBestLength, PrefersTheLengthThatWastesLeast) {
  Job job;
  job.Load({12, 9}, {9});
  PrepareRun(job);
  FillBestLength(job.engine, job.plan, job.P, job.K1, 1000000);  // tries 12 first
  EXPECT_EQ(job.BarStockLengths(), (V{9}));
  EXPECT_TRUE(job.Check().empty());
}

TEST(FillBestLength, StopsWhenNoTrialPlacesAPiece) {
  Job job;
  job.Load({5}, {8});
  PrepareRun(job);
  job.P.Allocate(1);
  job.P[0] = job.engine.parts[0];
  const stock1d_array K = Ordering(job.engine, {0});
  FillBestLength(job.engine, job.plan, job.P, K, 1000000);
  EXPECT_TRUE(job.plan.bars.empty());
  EXPECT_EQ(job.plan.used_length, 0);
}

TEST(FillStockInOrder, SkipsARecordNoPieceFits) {
  Job job;
  job.Load({5, 10}, {6});
  PrepareRun(job);
  const stock1d_array K = Ordering(job.engine, {0, 1});
  BarEvents events;
  events.Attach(job.engine);
  FillStockInOrder(job.engine, job.plan, job.P, K);
  EXPECT_EQ(events.raised, 2);
  ASSERT_EQ(job.plan.bars.count(), 1);
  EXPECT_EQ(job.plan.bars.ItemAt(0)->stock_index, 1);
  EXPECT_EQ(job.plan.stock_bar[1], 0);
  EXPECT_TRUE(job.Check().empty());
}

TEST(FillStockInOrder, StopsOnceEveryPieceIsPlaced) {
  Job job;
  job.Load({10, 10, 10}, {4, 4});
  PrepareRun(job);
  BarEvents events;
  events.Attach(job.engine);
  FillStockInOrder(job.engine, job.plan, job.P, job.K0);
  EXPECT_EQ(events.raised, 2);  // the second raise finds nothing left
  EXPECT_EQ(job.plan.bars.count(), 1);
}

// The engine becoming idle ends a heuristic at its next OnNewBar; the partial
// plans of the quick fill and of the in-order fill must not be compared.
TEST(BarByBar, IdleEngineStopsAtTheNextBar) {
  struct Case {
    const char* name;
    void (*fill)(Engine&, SolutionSegra&, const stock1d_array&, const part1d_array&);
    bool clears_result_kept;
  };
  const Case cases[] = {
      {"FillSingleLength", FillSingleLength, false},
      {"FillSingleLengthQuick", FillSingleLengthQuick, true},
      {"FillStockInOrder",
       [](Engine& e, SolutionSegra& s, const stock1d_array& K, const part1d_array& P) {
         FillStockInOrder(e, s, P, K);
       },
       true},
  };
  for (const Case& c : cases) {
    Job job;
    job.Load({10, 10, 10}, {7, 6, 5});  // one piece per bar
    PrepareRun(job);
    job.engine.State().result_kept = true;
    BarEvents events;
    events.idle_from = 2;
    events.Attach(job.engine);
    c.fill(job.engine, job.plan, job.K0, job.P);
    EXPECT_EQ(events.raised, 2) << c.name;
    EXPECT_EQ(job.plan.bars.count(), 1) << c.name;
    EXPECT_EQ(job.plan.used_length, 10) << c.name;
    EXPECT_EQ(job.engine.State().result_kept, !c.clears_result_kept) << c.name;
    EXPECT_TRUE(job.Check().empty()) << c.name;
  }
}

}  // namespace
}  // namespace segra
