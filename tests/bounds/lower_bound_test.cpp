#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bounds/lower_bound.h"
#include "bounds/simple_bounds.h"
#include "plan_check.h"
#include "engine.h"
#include "singlebar/fill_in_order.h"
#include "singlebar/single_bar_optimization.h"
#include "solution.h"

namespace segra {
namespace {

struct Piece {
  int length;
  double angle1 = 90;
  double angle2 = 90;
};

void Load(Engine& engine, const std::vector<int>& stock, const std::vector<Piece>& pieces) {
  engine.SetStockCount(static_cast<int>(stock.size()));
  for (size_t s = 0; s < stock.size(); ++s) engine.SetStock(static_cast<int>(s), stock[s], static_cast<int>(s));
  engine.SetPartCount(static_cast<int>(pieces.size()));
  for (size_t p = 0; p < pieces.size(); ++p)
    engine.SetPart(static_cast<int>(p), pieces[p].length, pieces[p].angle1, pieces[p].angle2, static_cast<int>(p));
}

std::vector<Piece> Copies(int count, Piece piece) { return std::vector<Piece>(static_cast<size_t>(count), piece); }

TEST(LowerBound, KindValueAndSourceForEachSetting) {
  struct Case {
    const char* name;
    std::vector<int> stock;
    std::vector<Piece> pieces;
    std::function<void(Engine&)> settings;
    LowerBoundKind kind;
    double value;
    const char* source;
  };
  auto none = [](Engine&) {};
  std::vector<Piece> sample = Copies(5, {7});
  for (int i = 0; i < 5; ++i) sample.push_back({2});
  const std::vector<Case> cases = {
      // L2 meets first fit decreasing: the LP is not needed.
      {"one stock length", std::vector<int>(6, 10), sample, none, LowerBoundKind::kBars, 5, "l2"},
      // L2 says 3; the LP's 3.5 rounds to the optimum of 4.
      {"LP above L2", std::vector<int>(6, 10), {{9}, {5}, {4}, {4}, {4}, {3}}, none, LowerBoundKind::kBars, 4,
       "lp"},
      {"kerf between two halves", {100, 100}, Copies(2, {50}), [](Engine& e) { e.SetSawWidth(1); },
       LowerBoundKind::kBars, 2, "l2"},
      {"two halves without kerf", {100, 100}, Copies(2, {50}), none, LowerBoundKind::kBars, 1, "l2"},
      {"piece longer than every bar is left out", {100}, {{60}, {200}}, none, LowerBoundKind::kBars, 1, "l2"},
      {"piece limit", std::vector<int>(4, 100), Copies(6, {10}), [](Engine& e) { e.SetMaxPartsPerBar(2); },
       LowerBoundKind::kBars, 3, "piece limit"},
      {"stock runs short", std::vector<int>(3, 100), Copies(4, {60}), none, LowerBoundKind::kNone, 0,
       "the stock runs short"},
      {"several stock lengths", {100, 60, 60}, {{60}, {60}, {40}}, none, LowerBoundKind::kStockLength, 160, "lp"},
      {"stock cost", {100, 60}, {{60}, {40}},
       [](Engine& e) {
         e.SetObjective(1);
         e.SetStockCost(0, 3);
         e.SetStockCost(1, 2);
       },
       LowerBoundKind::kStockCost, 3, "lp"},
      // The 60s cut a piece more cheaply, but only two of them are in stock:
      // four pieces on them, three on a 100 (an unlimited supply would say 14).
      {"least cost with a short supply of the cheaper bars", {100, 100, 100, 60, 60}, Copies(7, {30}),
       [](Engine& e) {
         e.SetObjective(1);
         for (int s = 0; s < 3; ++s) e.SetStockCost(s, 7);
         for (int s = 3; s < 5; ++s) e.SetStockCost(s, 4);
       },
       LowerBoundKind::kStockCost, 15, "lp"},
      // A free offcut holds two pieces; the other four need two bought bars.
      {"least cost with a free offcut", {100, 100, 100, 100}, Copies(6, {50}),
       [](Engine& e) {
         e.SetObjective(1);
         for (int s = 0; s < 3; ++s) e.SetStockCost(s, 10);
         e.SetStockCost(3, 0);
       },
       LowerBoundKind::kStockCost, 20, "lp"},
      // The LP says 250 (two pieces a 100); the bars in stock sum to 200,
      // 260 or 300 near it, and 260 (two 100s and the 60) is the optimum.
      {"several lengths rounded up to a sum of bars", {100, 100, 100, 60}, Copies(5, {50}), none,
       LowerBoundKind::kStockLength, 260, "lp"},
      {"most value has no stock bound", {100}, {{60}}, [](Engine& e) { e.SetObjective(2); },
       LowerBoundKind::kNone, 0, "the objective is not stock"},
      {"stock-length search", {100}, {{60}}, [](Engine& e) { e.SetLengthSearch(100, 200, 10); },
       LowerBoundKind::kNone, 0, "the stock is searched"},
      {"no pieces", {100}, {}, none, LowerBoundKind::kBars, 0, "no pieces"},
      // Three 1000s with 45-degree ends overlap by 100 at each joint: 2800.
      {"mitred pieces counted at their least length", {2800, 2800}, Copies(3, {1000, 45, 45}),
       [](Engine& e) { e.SetProfileHeight(100); }, LowerBoundKind::kBars, 1, "l2"},
      // Three of them need 2800: the overlap of a bar's last joint is never
      // there twice, so 2700 cannot take them though their least lengths fit.
      {"mitred pieces on a bar a hair too short", {2700, 2700}, Copies(3, {1000, 45, 45}),
       [](Engine& e) { e.SetProfileHeight(100); }, LowerBoundKind::kBars, 2, "lp"},
      // With a saw of 5 each nested joint takes 5 / sin(45) - 100, about
      // -92.93: three need 2814.14, so 2813 cannot take them. Counting
      // the slanted cut in the least joint shows it.
      {"slanted cuts between nested mitres", {2813, 2813}, Copies(3, {1000, 45, 45}),
       [](Engine& e) {
         e.SetProfileHeight(100);
         e.SetSawWidth(5);
       },
       LowerBoundKind::kBars, 2, "lp"},
      {"overlap larger than a piece", {2800}, Copies(3, {50, 10, 10}), [](Engine& e) { e.SetProfileHeight(100); },
       LowerBoundKind::kNone, 0, "overlaps may take a whole piece"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    Load(engine, c.stock, c.pieces);
    c.settings(engine);
    const LowerBound bound = ComputeLowerBound(engine);
    EXPECT_EQ(bound.kind, c.kind);
    EXPECT_NEAR(bound.value, c.value, 1e-6);
    EXPECT_STREQ(bound.source, c.source);
  }
}

// A known plan only ends the search early: the best plan's figure keeps the
// bound, a wrong figure (below the optimum) cannot push it past the truth.
TEST(LowerBound, KnownPlanOnlyEndsTheSearch) {
  Engine engine;
  Load(engine, std::vector<int>(6, 10), {{9}, {5}, {4}, {4}, {4}, {3}});  // optimum 4, L2 3
  for (double bars : {-1.0, 4.0, 5.0, 1.0, 0.0}) {
    KnownPlan known;
    known.bars = bars;
    const LowerBound bound = ComputeLowerBound(engine, known);
    EXPECT_GE(bound.value, 3.0) << bars;
    EXPECT_LE(bound.value, 4.0) << bars;
    if (bars < 0 || bars >= 4) {
      EXPECT_EQ(bound.value, 4.0) << bars;
    }
  }
}

TEST(BoundL2, BeatsL1WhenBigPiecesCannotShare) {
  // Three pieces above half the bar need three bars although they fill two.
  EXPECT_EQ(BoundL1({60, 60, 60}, 100), 2);
  EXPECT_EQ(BoundL2({60, 60, 60}, 100), 3);
  // Big pieces leave 10 each, too little for the 30s: 3 + ceil(90 / 100).
  EXPECT_EQ(BoundL2({90, 90, 90, 30, 30, 30}, 100), 4);
}

// Smallest number of bars, total stock length or cost of a plan that cuts
// every piece (square, saw cut between neighbours), by trying every
// assignment of pieces to bars; -1 when no plan cuts them all.
double BruteForceOptimum(const std::vector<int>& stock, const std::vector<double>& costs,
                         const std::vector<int>& pieces, int saw, int limit, LowerBoundKind kind) {
  std::vector<int> used(stock.size(), 0);   // piece length on each bar
  std::vector<int> count(stock.size(), 0);  // pieces on each bar
  double best = -1;
  std::function<void(size_t)> place = [&](size_t p) {
    if (p == pieces.size()) {
      double total = 0;
      for (size_t s = 0; s < stock.size(); ++s) {
        if (count[s] == 0) continue;
        total += kind == LowerBoundKind::kBars ? 1.0 : kind == LowerBoundKind::kStockLength ? stock[s] : costs[s];
      }
      if (best < 0 || total < best) best = total;
      return;
    }
    for (size_t s = 0; s < stock.size(); ++s) {
      if (limit > 0 && count[s] == limit) continue;
      if (used[s] + pieces[p] + count[s] * saw > stock[s]) continue;
      used[s] += pieces[p];
      ++count[s];
      place(p + 1);
      used[s] -= pieces[p];
      --count[s];
    }
  };
  place(0);
  return best;
}

// Random small problems: the bound never exceeds the brute-force optimum.
TEST(LowerBound, NeverAboveTheOptimumOfSmallRandomProblems) {
  std::mt19937 random(20240611);
  int compared = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int kinds = 1 + static_cast<int>(random() % 2);
    std::vector<int> lengths;
    for (int k = 0; k < kinds; ++k) lengths.push_back(40 + static_cast<int>(random() % 61));
    std::vector<int> stock;
    std::vector<double> costs;
    const int bars = 2 + static_cast<int>(random() % 4);
    for (int b = 0; b < bars; ++b) {
      stock.push_back(lengths[random() % lengths.size()]);
      costs.push_back(1 + static_cast<int>(random() % 9));
    }
    std::vector<int> pieces;
    const int n = 2 + static_cast<int>(random() % 6);
    for (int p = 0; p < n; ++p) pieces.push_back(5 + static_cast<int>(random() % 50));
    const int saw = static_cast<int>(random() % 4);
    const int limit = random() % 3 == 0 ? 1 + static_cast<int>(random() % 3) : 0;
    const int objective = static_cast<int>(random() % 2);

    Engine engine;
    engine.SetStockCount(bars);
    for (int b = 0; b < bars; ++b) engine.SetStock(b, stock[static_cast<size_t>(b)], b);
    engine.SetPartCount(n);
    for (int p = 0; p < n; ++p) engine.SetPart(p, pieces[static_cast<size_t>(p)], 90, 90, p);
    engine.SetSawWidth(saw);
    engine.SetMaxPartsPerBar(limit);
    engine.SetObjective(objective);
    for (int b = 0; b < bars; ++b) engine.SetStockCost(b, costs[static_cast<size_t>(b)]);

    const LowerBound bound = ComputeLowerBound(engine);
    if (bound.kind == LowerBoundKind::kNone) continue;
    const double optimum = BruteForceOptimum(stock, costs, pieces, saw, limit, bound.kind);
    if (optimum < 0) continue;  // no plan cuts every piece: nothing to compare
    EXPECT_LE(bound.value, optimum + 1e-9) << "source " << bound.source;
    ++compared;
  }
  EXPECT_GT(compared, 100);  // the table must exercise the comparison at all
}

// Mitred plans that the plan checker accepts: the bound stays at or below
// their number of bars whatever the angles, saw and allowance.
TEST(LowerBound, NeverAboveAFeasibleMitredPlan) {
  struct Case {
    const char* name;
    int saw;
    int height;
    double allowance;
    std::vector<Piece> pieces;
    std::vector<PartPlacement> order;  // all on one bar
    int bar_length;
  };
  const std::vector<Case> cases = {
      {"nested 45s", 0, 100, 0, Copies(3, {1000, 45, 45}), {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 2}}, 2800},
      {"nested 45s with slanted cuts", 5, 100, 0, Copies(3, {1000, 45, 45}),
       {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 2}}, 2815},
      {"60 against 30", 2, 50, 0, {{700, 60, 30}, {700, 60, 30}}, {{0, 0, 0, 0}, {0, 0, 1, 1}}, 1400},
      {"negative allowance at an unmatched joint", 0, 100, -20, {{1000, 45, 45}, {500}},
       {{0, 0, 0, 0}, {0, 0, 0, 1}}, 1480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    Load(engine, {c.bar_length}, c.pieces);
    engine.SetSawWidth(c.saw);
    engine.SetProfileHeight(c.height);
    engine.joint_allowance = c.allowance;  // the setter refuses negative values
    SolutionSegra plan;
    plan.SetCounts(1, engine.parts.count, 1, engine.parts.count);
    plan.Reset();
    auto bar = std::make_unique<BarUtilization>();
    bar->stock_index = 0;
    bar->stock_length = c.bar_length;
    bar->cost = c.bar_length;
    bar->placements = c.order;
    bar->count = static_cast<int32_t>(c.order.size());
    for (const PartPlacement& p : c.order) bar->parts_length += engine.parts[p.part].length;
    plan.AddBar(std::move(bar));
    plan.RecomputeUsedTotals();
    bool overfull = false;
    for (const std::string& m : CheckSolution(engine, plan))
      overfull = overfull || m.find("more than the stock length") != std::string::npos;
    ASSERT_FALSE(overfull) << "the case's plan must fit";
    const LowerBound bound = ComputeLowerBound(engine);
    ASSERT_EQ(bound.kind, LowerBoundKind::kBars);
    EXPECT_LE(bound.value, 1.0);
  }
}

// Any pieces laid on one bar by the engine's fill, whatever their angles,
// saw (also wider than the profile is high) and allowance: a bar just long
// enough for what the fill consumed holds them all, so the bound is 1.
TEST(LowerBound, OneBarForWhatTheFillLaysOnOne) {
  const double angles[] = {90, 90, 45, 135, 30, 60, 22.5, 80, 150, 100};
  std::mt19937 random(7);
  auto draw = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int n = 2 + draw(6);
    std::vector<Piece> pieces;
    for (int p = 0; p < n; ++p) pieces.push_back({400 + draw(900), angles[draw(10)], angles[draw(10)]});
    Engine engine;
    Load(engine, {100000}, pieces);
    engine.SetSawWidth(draw(13));
    engine.SetProfileHeight(draw(4) == 0 ? draw(10) : draw(120));
    engine.joint_allowance = draw(3) == 0 ? -draw(15) : draw(3) == 0 ? draw(10) : 0;
    Chromosome1D order;
    for (int p = 0; p < n; ++p) order.order.push_back(p);
    std::vector<PartPlacement> placements(static_cast<size_t>(n));
    const TSingleBarOptimization fill;
    const int laid = FillInOrder(fill, n, engine.parts.items.data(), order, placements.data(), 0,
                                 engine.joint_allowance, engine.saw_width, 100000, engine.profile_height,
                                 engine.tolerance);
    ASSERT_EQ(laid, n);
    const int bar = std::max(static_cast<int>(std::ceil(order.used_length)), 1300);
    Load(engine, {bar, bar}, pieces);
    const LowerBound bound = ComputeLowerBound(engine);
    if (bound.kind == LowerBoundKind::kNone) continue;  // overlaps may take a piece
    ASSERT_EQ(bound.kind, LowerBoundKind::kBars);
    EXPECT_LE(bound.value, 1.0) << "used " << order.used_length << " of " << bar;
  }
}

}  // namespace
}  // namespace segra
