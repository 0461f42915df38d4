#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lp/applegate.h"
#include "lp/simplex.h"
#include "lp_fixtures.h"
#include "plan_check.h"
#include "engine.h"

namespace segra {
namespace {

struct Problem {
  std::vector<int> stock;   // bar lengths
  std::vector<int> pieces;  // square-cut piece lengths
  int saw = 0;
  int effort = 50;
};

// An engine loaded with the problem, the piece list longest first and the
// stock shortest first (costs = lengths, as for the least-waste objective),
// and a plan sized for them.
struct Fixture {
  Engine engine;
  part1d_array P;
  stock1d_array K0;
  SolutionSegra plan;

  explicit Fixture(const Problem& p) {
    engine.SetStockCount(static_cast<int>(p.stock.size()));
    for (size_t i = 0; i < p.stock.size(); ++i)
      engine.SetStock(static_cast<int>(i), p.stock[i], 100 + static_cast<int>(i));
    engine.SetPartCount(static_cast<int>(p.pieces.size()));
    for (size_t i = 0; i < p.pieces.size(); ++i)
      engine.SetPart(static_cast<int>(i), p.pieces[i], 90, 90, 200 + static_cast<int>(i));
    engine.SetSawWidth(p.saw);
    engine.SetEffortLevel(p.effort);

    std::vector<part1d> parts(engine.parts.items.begin(),
                              engine.parts.items.begin() + engine.parts.count);
    std::stable_sort(parts.begin(), parts.end(),
                     [](const part1d& a, const part1d& b) { return a.length > b.length; });
    P.Allocate(static_cast<int32_t>(parts.size()));
    std::copy(parts.begin(), parts.end(), P.items.begin());
    std::vector<stock1d> bars(engine.stock.items.begin(),
                              engine.stock.items.begin() + engine.stock.count);
    for (stock1d& s : bars) s.cost = s.length;
    std::stable_sort(bars.begin(), bars.end(),
                     [](const stock1d& a, const stock1d& b) { return a.length < b.length; });
    K0.Allocate(static_cast<int32_t>(bars.size()));
    std::copy(bars.begin(), bars.end(), K0.items.begin());

    plan.SetCounts(K0.count, P.count, engine.stock.count, engine.parts.count);
    plan.Reset();
  }

  void Run(double exact_pricing_cells = -1.0) {
    engine.idle = false;  // as inside a run: the bar-by-bar residual stops on an idle engine
    TApplegate lp;
    lp.exact_pricing_cells_left = exact_pricing_cells;
    lp.RunLP(engine, plan, P, K0, engine.saw_width, engine.effort_level,
             engine.forbidden_leftover_min, engine.forbidden_leftover_max);
  }
};

std::vector<int> PiecesOn(const BarUtilization& bar, const Engine& engine) {
  std::vector<int> lengths;
  for (const PartPlacement& p : bar.placements) lengths.push_back(engine.parts[p.part].length);
  return lengths;
}

Problem Sample(int saw) {
  return {{10, 10, 10, 10, 10, 10}, {7, 7, 7, 7, 7, 2, 2, 2, 2, 2}, saw, 50};
}

TEST(RunLP, CutsTheSampleIntoFiveBarsOfSevenAndTwo) {
  struct Case {
    int saw;
    double waste;
    double end_cut;
    int bars_with_waste;
  };
  // With saw 1 the final cut of 7 + 1 + 2 no longer fits on the bar of 10.
  for (const Case& c : {Case{0, 1, 0, 5}, Case{1, 0, 0, 0}}) {
    Fixture f(Sample(c.saw));
    f.Run();
    EXPECT_TRUE(CheckSolution(f.engine, f.plan).empty())
        << ::testing::PrintToString(CheckSolution(f.engine, f.plan));
    ASSERT_EQ(f.plan.bars.count(), 5) << "saw " << c.saw;
    for (int b = 0; b < 5; ++b) {
      const BarUtilization& bar = *f.plan.bars.ItemAt(b);
      EXPECT_EQ(PiecesOn(bar, f.engine), (std::vector<int>{7, 2}));
      EXPECT_EQ(bar.stock_index, f.K0[b].index);
      EXPECT_EQ(bar.stock_length, 10);
      EXPECT_EQ(bar.parts_length, 9);
      EXPECT_DOUBLE_EQ(bar.waste, c.waste) << "saw " << c.saw;
      EXPECT_DOUBLE_EQ(bar.end_cut, c.end_cut) << "saw " << c.saw;
      EXPECT_EQ(f.plan.stock_bar[f.K0[b].index], b);
      // Consecutive bars take consecutive pieces of each group.
      EXPECT_EQ(bar.placements[0].part, f.P[b].index);
      EXPECT_EQ(bar.placements[1].part, f.P[5 + b].index);
    }
    EXPECT_EQ(f.plan.stock_bar[f.K0[5].index], -1);
    EXPECT_EQ(f.plan.placed_length, 45);
    EXPECT_EQ(f.plan.used_length, 50);
    EXPECT_DOUBLE_EQ(f.plan.total_waste, 5 * c.waste);
    EXPECT_EQ(f.plan.bars_with_waste, c.bars_with_waste);
    EXPECT_DOUBLE_EQ(f.plan.total_cost, 50);
  }
}

// One stock group of `bars` bars of 10 and one piece group of `pieces` 3s,
// cut with a pattern of `per` pieces at the given quantity.
// A master LP over thousands of distinct lengths would need gigabytes of
// tableau (and of starting patterns); the strategy leaves it and places every
// piece in its residual step instead.
TEST(RunLP, TooManyDistinctLengthsForTheTableauGoToTheResidualStep) {
  const int groups = 6000;  // 6000 x 12000 entries: past the tableau's cap
  ASSERT_FALSE(TSimplex::Fits(groups, groups));
  ASSERT_TRUE(TSimplex::Fits(50, 300));
  Problem p;
  for (int i = 0; i < groups; ++i) p.pieces.push_back(1000 + i);
  p.stock.assign(groups, 8000);
  Fixture f(p);
  f.Run();
  EXPECT_TRUE(CheckSolution(f.engine, f.plan).empty());
  int placed = 0;
  for (const auto& bar : f.plan.bars) placed += bar->count;
  EXPECT_EQ(placed, groups);
}

TEST(CutPatterns, CutsTheWholePartWithinStockAndDemand) {
  struct Case {
    double quantity;
    int bars;
    int pieces;
    int per;
    int cut;
    double quantity_left;
  };
  const std::vector<Case> cases = {
      {2.7, 5, 9, 3, 2, 0.7},  // whole part only
      {0.9, 5, 9, 3, 0, 0.9},  // less than one bar
      {4, 3, 12, 3, 3, 1},     // three bars left
      {2, 5, 5, 3, 1, 1},      // five pieces hold one pattern of three
  };
  for (const Case& c : cases) {
    Problem p;
    p.stock.assign(c.bars, 10);
    p.pieces.assign(c.pieces, 3);
    Fixture f(p);
    part1d_array_merged M;
    stock1d_array_merged K;
    MergeParts(f.P, M);
    MergeStock(f.K0, K);
    TActivityList list = lptest::Patterns({{c.per}});
    list.ItemAt(0)->quantity = c.quantity;
    list.ItemAt(0)->filled = 3 * c.per;
    list.ItemAt(0)->remaining = 10 - 3 * c.per;
    TApplegate lp;
    TApplegate::TPassState state;
    lp.CutPatterns(f.plan, f.P, f.K0, M, K, list, 0, state);
    EXPECT_EQ(f.plan.bars.count(), c.cut) << c.quantity;
    EXPECT_EQ(state.bars_made, c.cut);
    EXPECT_DOUBLE_EQ(list.ItemAt(0)->quantity, c.quantity_left) << c.quantity;
    EXPECT_EQ(K[0].count, c.bars - c.cut);
    EXPECT_EQ(K[0].first, c.cut);
    EXPECT_EQ(M[0].count, c.pieces - c.cut * c.per);
    EXPECT_EQ(M[0].first, c.cut * c.per);
    EXPECT_EQ(state.stock_group_emptied, K[0].count == 0) << c.quantity;
    EXPECT_EQ(state.piece_group_emptied, M[0].count == 0) << c.quantity;
    EXPECT_TRUE(CheckSolution(f.engine, f.plan).empty()) << c.quantity;
  }
}

TEST(PlaceResidual, ResidualBarsAreNumberedAfterTheCutOnes) {
  // Two bars of 10 are cut with (3, 3, 3); the 5 and the last 3 are left for
  // the bars of 6 and 12, the 12 being cheaper per unit of length.
  Fixture f({{10, 10, 12, 6}, {5, 3, 3, 3, 3, 3, 3, 3}, 0, 1});
  for (int i = 0; i < f.K0.count; ++i)
    if (f.K0[i].length == 12) f.K0[i].cost = 6;
  part1d_array_merged M;
  stock1d_array_merged K;
  MergeParts(f.P, M);
  MergeStock(f.K0, K);  // 6 | 10 10 | 12
  TActivityList list = lptest::Patterns({{0, 3}}, {1});
  list.ItemAt(0)->quantity = 2;
  list.ItemAt(0)->filled = 9;
  list.ItemAt(0)->remaining = 1;
  TApplegate lp;
  TApplegate::TPassState state;
  lp.CutPatterns(f.plan, f.P, f.K0, M, K, list, 0, state);
  ASSERT_EQ(f.plan.bars.count(), 2);
  lp.PlaceResidual(f.engine, f.plan, f.P, f.K0, M, K, 0, 0, 0);
  EXPECT_TRUE(CheckSolution(f.engine, f.plan).empty())
      << ::testing::PrintToString(CheckSolution(f.engine, f.plan));
  ASSERT_EQ(f.plan.bars.count(), 3);
  const BarUtilization& residual = *f.plan.bars.ItemAt(2);
  EXPECT_EQ(residual.stock_length, 12);
  EXPECT_EQ(f.plan.stock_bar[residual.stock_index], 2);
  EXPECT_EQ(PiecesOn(residual, f.engine), (std::vector<int>{5, 3}));
  EXPECT_EQ(f.plan.placed_length, 26);
  EXPECT_EQ(f.plan.used_length, 32);
  EXPECT_DOUBLE_EQ(f.plan.total_waste, 1 + 1 + 4);
  for (int32_t s : f.plan.part_stock) EXPECT_NE(s, -1);
}

TEST(RunLP, RandomProblemsGivePlansThatCheckAndPlaceEveryPiece) {
  std::mt19937 gen(7);
  for (int trial = 0; trial < 40; ++trial) {
    Problem p;
    const int lengths = 1 + static_cast<int>(gen() % 3);
    std::vector<int> bar_lengths;
    for (int i = 0; i < lengths; ++i) bar_lengths.push_back(40 + static_cast<int>(gen() % 60));
    const int pieces = 3 + static_cast<int>(gen() % (trial < 30 ? 12 : 60));
    const int kinds = 1 + static_cast<int>(gen() % (trial < 30 ? 4 : 25));
    std::vector<int> kind_lengths;
    for (int i = 0; i < kinds; ++i) kind_lengths.push_back(3 + static_cast<int>(gen() % 37));
    for (int i = 0; i < pieces; ++i) p.pieces.push_back(kind_lengths[gen() % kinds]);
    // Enough bars of every length for every piece.
    for (int len : bar_lengths)
      for (int i = 0; i < pieces; ++i) p.stock.push_back(len);
    p.saw = static_cast<int>(gen() % 3);
    p.effort = 1;
    // No limit on the exact pricing, one spent at the first pricing, and one
    // spent part way: a pass whose pricing stops early still places every piece.
    for (const double cells : {-1.0, 0.0, 300.0}) {
      Fixture f(p);
      // Every fourth problem with a forbidden leftover window, which takes the
      // priced patterns and the best-length residual. The window is a
      // preference, so with ample stock every piece is still placed.
      const bool window = trial % 4 == 3;
      if (window) f.engine.SetForbiddenLeftover(2, 9);
      f.Run(cells);
      const std::string what = "trial " + std::to_string(trial) + ", cells " + std::to_string(cells);
      const auto messages = CheckSolution(f.engine, f.plan);
      EXPECT_TRUE(messages.empty()) << what << ::testing::PrintToString(messages);
      int total = 0;
      for (int len : p.pieces) total += len;
      EXPECT_EQ(f.plan.placed_length, total) << what;
    }
  }
}

}  // namespace
}  // namespace segra
