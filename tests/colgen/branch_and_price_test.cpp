// Branch and price on jobs small enough to know their optimum: the tree must
// prove it where the rounded LP bound falls short of it, and find it from a
// worse plan; every plan it hands out must cut each piece on a bar it fits.

#include "colgen/branch_and_price.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "colgen/arc_flow.h"
#include "colgen/branch_node.h"
#include "colgen/column_generation.h"
#include "random.h"

namespace segra {
namespace {

struct Case {
  const char* name;
  std::vector<int64_t> sizes;  // falling
  std::vector<int32_t> counts;
  int64_t capacity;
  double rounded_lp;  // the LP bound rounded up
  double optimum;     // bars
};

CuttingJob Job(const Case& c) {
  CuttingJob job;
  int32_t next = 0;
  for (size_t t = 0; t < c.sizes.size(); ++t) {
    PieceType type;
    type.size = type.length = static_cast<int32_t>(c.sizes[t]);
    for (int32_t i = 0; i < c.counts[t]; ++i) type.pieces.push_back(next++);
    job.types.push_back(type);
  }
  StockKind kind;
  kind.length = static_cast<int32_t>(c.capacity);
  kind.capacity = c.capacity;
  kind.cost = 1.0;
  for (int32_t i = 0; i < next; ++i) kind.records.push_back(i);
  job.kinds.push_back(kind);
  job.cost_unit = 1.0;
  return job;
}

// Takes every plan the tree offers after checking it as a plan of the job.
struct Collector {
  const CuttingJob* job;
  double best;
  std::vector<std::string> faults;
  int plans = 0;
};

double Take(void* data, const PatternPool& pool, const TreeBars& bars) {
  Collector& c = *static_cast<Collector*>(data);
  std::vector<int64_t> cut(c.job->types.size(), 0);
  double cost = 0.0;
  for (const auto& [id, copies] : bars) {
    const Pattern& p = pool[id];
    int64_t used = 0;
    for (const auto& [t, n] : p.counts) {
      used += c.job->types[static_cast<size_t>(t)].size * n;
      cut[static_cast<size_t>(t)] += int64_t{n} * copies;
    }
    if (used > c.job->kinds[static_cast<size_t>(p.kind)].capacity) c.faults.push_back("a pattern overfills its bar");
    cost += copies;
  }
  for (size_t t = 0; t < cut.size(); ++t)
    if (cut[t] != c.job->types[t].count()) c.faults.push_back("a type is not cut exactly");
  if (cost >= c.best) c.faults.push_back("a plan no better than the best was offered");
  ++c.plans;
  c.best = std::min(c.best, cost);
  return c.best;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // The LP covers this job with 6 bars, and no 6 bars can cut it (found by
      // exhaustive search): the tree alone can prove 7.
      {"the LP bound rounds below the optimum", {10, 9, 6, 4}, {4, 3, 4, 3}, 18, 6.0, 7.0},
      // Any two of the three fit, never all three.
      {"three pieces, any two on a bar", {5, 4, 3}, {1, 1, 1}, 9, 2.0, 2.0},
  };
  return cases;
}

TEST(BranchAndPrice, ProvesTheOptimumTheRoundedLpBoundMisses) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const CuttingJob job = Job(c);
    // The LP bound as column generation gives it.
    PatternPool lp_pool;
    KnapsackPricing knapsack;
    ColumnGeneration colgen;
    std::vector<int32_t> supply{job.kinds[0].supply()};
    double lp_work = 0.0;
    const ColgenResult lp = colgen.Solve(job, c.counts, supply, {}, lp_pool, knapsack, {}, lp_work);
    EXPECT_EQ(RoundUpToUnit(lp.bound, 1.0), c.rounded_lp);

    Collector collector{&job, c.optimum, {}, 0};
    double work = 0.0;
    const TreeOutcome outcome = BranchAndPrice(job, c.optimum, 0.0, {}, {&Take, &collector}, work);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.bound, c.optimum);
    EXPECT_EQ(collector.plans, 0) << "no plan beats the optimum";
    EXPECT_GT(work, 0.0);
  }
}

TEST(BranchAndPrice, FindsTheOptimumFromAWorsePlanAndProvesIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const CuttingJob job = Job(c);
    const double start = c.optimum + 2.0;
    Collector collector{&job, start, {}, 0};
    double work = 0.0;
    const TreeOutcome outcome = BranchAndPrice(job, start, 0.0, {}, {&Take, &collector}, work);
    EXPECT_TRUE(collector.faults.empty()) << collector.faults.front();
    EXPECT_EQ(collector.best, c.optimum);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.bound, c.optimum);
  }
}

TEST(BranchAndPrice, AnExhaustedBudgetLeavesAValidBoundBelowTheBest) {
  const Case& c = Cases().front();
  const CuttingJob job = Job(c);
  Collector collector{&job, c.optimum, {}, 0};
  TreeLimits limits;
  limits.work_end = 1.0;  // the root's LP alone takes more
  double work = 0.0;
  const TreeOutcome outcome = BranchAndPrice(job, c.optimum, 0.0, limits, {&Take, &collector}, work);
  EXPECT_FALSE(outcome.complete);
  EXPECT_LE(outcome.bound, c.optimum);
}

// The least cost of cutting `sizes` (one piece each) from bars of the kinds
// (capacity, cost; as many as wanted): every partition into bars, each bar
// on its cheapest kind that holds it.
struct Exhaustive {
  const std::vector<int64_t>& sizes;
  const std::vector<std::pair<int64_t, double>>& kinds;
  std::vector<int64_t> bars;
  double best = HUGE_VAL;
  double BarCost(int64_t filled) const {
    double cost = HUGE_VAL;
    for (const auto& [capacity, c] : kinds)
      if (capacity >= filled) cost = std::min(cost, c);
    return cost;
  }
  void Place(size_t piece) {
    if (piece == sizes.size()) {
      double cost = 0.0;
      for (int64_t filled : bars) cost += BarCost(filled);
      best = std::min(best, cost);
      return;
    }
    for (size_t b = 0; b < bars.size(); ++b) {  // by index: deeper calls add bars
      bars[b] += sizes[piece];
      if (BarCost(bars[b]) < HUGE_VAL) Place(piece + 1);
      bars[b] -= sizes[piece];
    }
    bars.push_back(sizes[piece]);
    Place(piece + 1);
    bars.pop_back();
  }
};

// Small jobs on one or two stock kinds whose costs are not in proportion to
// their lengths: the tree, started from one bar per piece, must end at the
// optimum that trying every partition finds, and prove it.
TEST(BranchAndPrice, MatchesAnExhaustiveSearchOnSmallJobs) {
  TRandom random;
  random.Seed(24);
  auto draw = [&](int below) { return random.Draw() % below; };
  int32_t checked = 0;
  while (checked < 300) {
    std::vector<std::pair<int64_t, double>> kinds;
    const int64_t longest = 10 + draw(20);
    kinds.push_back({longest, 1.0 + draw(5)});
    if (draw(2) == 1) kinds.push_back({longest / 2 + draw(static_cast<int>(longest / 2)), 1.0 + draw(5)});
    std::vector<int64_t> type_sizes;
    const int types = 1 + draw(5);
    for (int t = 0; t < types; ++t) {
      const int64_t size = 1 + draw(static_cast<int>(longest));
      if (std::find(type_sizes.begin(), type_sizes.end(), size) == type_sizes.end()) type_sizes.push_back(size);
    }
    std::sort(type_sizes.rbegin(), type_sizes.rend());
    CuttingJob job;
    std::vector<int64_t> sizes;
    int32_t next = 0;
    for (int64_t size : type_sizes) {
      PieceType type;
      type.size = size;
      type.length = static_cast<int32_t>(size);
      for (int c = 1 + draw(3); c > 0; --c) {
        type.pieces.push_back(next++);
        sizes.push_back(size);
      }
      job.types.push_back(type);
    }
    if (sizes.size() > 9) continue;
    std::sort(kinds.begin(), kinds.end());
    for (const auto& [capacity, cost] : kinds) {
      StockKind kind;
      kind.length = static_cast<int32_t>(capacity);
      kind.capacity = capacity;
      kind.cost = cost;
      for (int32_t i = 0; i < next; ++i) kind.records.push_back(i);
      job.kinds.push_back(kind);
    }
    job.cost_unit = CostUnit(job.kinds);
    Exhaustive exhaustive{sizes, kinds, {}, HUGE_VAL};
    exhaustive.Place(0);
    double start = 0.0;
    for (int64_t size : sizes) start += exhaustive.BarCost(size);

    struct Best {
      const CuttingJob* job;
      double cost;
    } best{&job, start};
    const TreePlanSink sink{[](void* data, const PatternPool& pool, const TreeBars& bars) {
                              Best& b = *static_cast<Best*>(data);
                              double cost = 0.0;
                              for (const auto& [id, copies] : bars)
                                cost += b.job->kinds[static_cast<size_t>(pool[id].kind)].cost * copies;
                              b.cost = std::min(b.cost, cost);
                              return b.cost;
                            },
                            &best};
    double work = 0.0;
    const TreeOutcome outcome = BranchAndPrice(job, start, 0.0, {}, sink, work);
    SCOPED_TRACE(::testing::Message() << "job " << checked << " of " << sizes.size() << " pieces");
    EXPECT_TRUE(outcome.complete);
    EXPECT_DOUBLE_EQ(best.cost, exhaustive.best);
    EXPECT_DOUBLE_EQ(outcome.bound, exhaustive.best);
    ++checked;
  }
}

// The least cost of cutting `sizes` (one piece each) from at most `supply`
// bars of each kind (capacity, cost): every partition into bars, and every
// way to give its bars kinds that hold them.
struct ExhaustiveWithSupply {
  const std::vector<int64_t>& sizes;
  const std::vector<std::tuple<int64_t, double, int32_t>>& kinds;
  std::vector<int64_t> bars;
  std::vector<int32_t> left;
  double best = HUGE_VAL;
  void Assign(size_t bar, double cost) {
    if (cost >= best) return;
    if (bar == bars.size()) {
      best = cost;
      return;
    }
    for (size_t k = 0; k < kinds.size(); ++k) {
      const auto& [capacity, price, supply] = kinds[k];
      if (capacity < bars[bar] || left[k] == 0) continue;
      --left[k];
      Assign(bar + 1, cost + price);
      ++left[k];
    }
  }
  void Place(size_t piece) {
    if (piece == sizes.size()) {
      left.clear();
      for (const auto& kind : kinds) left.push_back(std::get<2>(kind));
      Assign(0, 0.0);
      return;
    }
    for (size_t b = 0; b < bars.size(); ++b) {
      bars[b] += sizes[piece];
      Place(piece + 1);
      bars[b] -= sizes[piece];
    }
    bars.push_back(sizes[piece]);
    Place(piece + 1);
    bars.pop_back();
  }
};

// Small jobs on two or three kinds of one to three bars each, costs out of
// proportion to lengths, started with no plan: the tree must find the least
// cost that trying everything finds and prove it. Limited supplies leave some nodes held up by artificial columns,
// where the patterns' bar count can lie outside the node's own bounds.
TEST(BranchAndPrice, MatchesAnExhaustiveSearchOnSmallJobsWithLimitedSupply) {
  TRandom random;
  random.Seed(26);
  auto draw = [&](int below) { return random.Draw() % below; };
  for (int32_t checked = 0; checked < 200;) {
    std::vector<std::tuple<int64_t, double, int32_t>> kinds;
    const int64_t longest = 10 + draw(20);
    for (int k = 2 + draw(2); k > 0; --k)
      kinds.push_back({longest / 2 + draw(static_cast<int>(longest / 2) + 1), 1.0 + draw(5), 1 + draw(3)});
    std::sort(kinds.begin(), kinds.end());
    CuttingJob job;
    std::vector<int64_t> sizes;
    int32_t next = 0;
    for (int t = 1 + draw(4); t > 0; --t) {
      PieceType type;
      type.size = 1 + draw(static_cast<int>(std::get<0>(kinds.front())));
      type.length = static_cast<int32_t>(type.size);
      if (std::any_of(job.types.begin(), job.types.end(), [&](const PieceType& o) { return o.size == type.size; }))
        continue;
      for (int c = 1 + draw(2); c > 0; --c) {
        type.pieces.push_back(next++);
        sizes.push_back(type.size);
      }
      job.types.push_back(type);
    }
    if (sizes.size() > 6) continue;
    std::sort(job.types.begin(), job.types.end(),
              [](const PieceType& a, const PieceType& b) { return a.size > b.size; });
    for (const auto& [capacity, cost, supply] : kinds) {
      StockKind kind;
      kind.length = static_cast<int32_t>(capacity);
      kind.capacity = capacity;
      kind.cost = cost;
      for (int32_t i = 0; i < supply; ++i) kind.records.push_back(static_cast<int32_t>(job.kinds.size()) * 10 + i);
      job.kinds.push_back(kind);
    }
    job.cost_unit = CostUnit(job.kinds);
    ExhaustiveWithSupply exhaustive{sizes, kinds, {}, {}, HUGE_VAL};
    exhaustive.Place(0);

    if (exhaustive.best == HUGE_VAL) continue;  // no plan: the engine never asks the tree
    struct Cheapest {
      const CuttingJob* job;
      double cost;
    } cheapest{&job, 1e9};
    const TreePlanSink keep{[](void* data, const PatternPool& pool, const TreeBars& bars) {
                              Cheapest& c = *static_cast<Cheapest*>(data);
                              double cost = 0.0;
                              for (const auto& [id, copies] : bars)
                                cost += c.job->kinds[static_cast<size_t>(pool[id].kind)].cost * copies;
                              c.cost = std::min(c.cost, cost);
                              return c.cost;
                            },
                            &cheapest};
    TreeLimits limits;
    limits.work_end = 1e8;
    double work = 0.0;
    const TreeOutcome outcome = BranchAndPrice(job, cheapest.cost, 0.0, limits, keep, work);
    SCOPED_TRACE(::testing::Message() << "job " << checked << " of " << sizes.size() << " pieces, "
                                      << kinds.size() << " kinds");
    EXPECT_TRUE(outcome.complete) << "nodes " << outcome.nodes << ", bound " << outcome.bound;
    EXPECT_DOUBLE_EQ(cheapest.cost, exhaustive.best);
    EXPECT_DOUBLE_EQ(outcome.bound, exhaustive.best);
    ++checked;
  }
}

// A least-cost job of 100 pieces on three kinds of limited supply whose costs
// are not in proportion to their lengths (4.80 for 4000, 6.97 for 6000, 7.17
// for 7000; kerf 3 on pieces and bars alike). The LP leaves a fraction of a
// bar between the kinds, and branching on single arcs barely moves the bound
// (hundreds of nodes without a proof); branching on each kind's bars first
// proves the optimum in a few dozen.
TEST(BranchAndPrice, ProvesALeastCostJobOnSeveralKindsWithinItsBudget) {
  const std::vector<std::pair<int32_t, int32_t>> cuts = {{2341, 10}, {2339, 10}, {1827, 10}, {1717, 9},
                                                         {1546, 9},  {1460, 7},  {1455, 10}, {992, 7},
                                                         {987, 5},   {932, 6},   {705, 6},   {394, 11}};
  const std::vector<std::tuple<int32_t, int32_t, double>> stock = {{4000, 26, 4.8}, {6000, 17, 6.97}, {7000, 15, 7.17}};
  constexpr int32_t kKerf = 3;
  CuttingJob job;
  int32_t next = 0;
  for (const auto& [length, count] : cuts) {
    PieceType type;
    type.length = length;
    type.size = length + kKerf;
    for (int32_t i = 0; i < count; ++i) type.pieces.push_back(next++);
    job.types.push_back(type);
  }
  for (const auto& [length, supply, cost] : stock) {
    StockKind kind;
    kind.length = length;
    kind.capacity = length + kKerf;
    kind.cost = cost;
    for (int32_t i = 0; i < supply; ++i) kind.records.push_back(static_cast<int32_t>(job.kinds.size()) * 100 + i);
    job.kinds.push_back(kind);
  }
  job.cost_unit = CostUnit(job.kinds);
  ASSERT_TRUE(TreeApplies(job));

  struct Best {
    const CuttingJob* job;
    double cost;
    std::vector<std::string> faults;
  } best{&job, 1e9, {}};
  const TreePlanSink sink{[](void* data, const PatternPool& pool, const TreeBars& bars) {
                            Best& b = *static_cast<Best*>(data);
                            std::vector<int32_t> used(b.job->kinds.size(), 0);
                            double cost = 0.0;
                            for (const auto& [id, copies] : bars) {
                              const Pattern& p = pool[id];
                              int64_t filled = 0;
                              for (const auto& [t, n] : p.counts)
                                filled += b.job->types[static_cast<size_t>(t)].size * n;
                              if (filled > b.job->kinds[static_cast<size_t>(p.kind)].capacity)
                                b.faults.push_back("a pattern overfills its bar");
                              used[static_cast<size_t>(p.kind)] += copies;
                              cost += b.job->kinds[static_cast<size_t>(p.kind)].cost * copies;
                            }
                            for (size_t k = 0; k < used.size(); ++k)
                              if (used[k] > b.job->kinds[k].supply()) b.faults.push_back("more bars than the supply");
                            b.cost = std::min(b.cost, cost);
                            return b.cost;
                          },
                          &best};
  TreeLimits limits;
  limits.work_end = 1e8;
  double work = 0.0;
  const TreeOutcome outcome = BranchAndPrice(job, best.cost, 0.0, limits, sink, work);
  EXPECT_TRUE(best.faults.empty()) << best.faults.front();
  EXPECT_TRUE(outcome.complete) << "bound " << outcome.bound << ", best " << best.cost << ", nodes " << outcome.nodes;
  EXPECT_NEAR(outcome.bound, best.cost, 1e-9);
}

// A whole flow on the arcs is a plan of as many bars.
TEST(ArcFlow, AWholeFlowDecomposesIntoThePatternsThatMadeIt) {
  const CuttingJob job = Job(Cases().front());
  PatternPool pool;
  const int32_t a = pool.Add({0, {{0, 1}, {3, 2}}});  // 10 4 4
  const int32_t b = pool.Add({0, {{1, 2}}});          // 9 9
  const int32_t d = pool.Add({0, {{2, 3}}});          // 6 6 6
  const std::map<Arc, double> flows = ArcFlows(job, pool, {{a, 1.0}, {b, 1.0}, {d, 1.0}});
  Arc arc;
  double flow = 0.0;
  EXPECT_FALSE(ChooseBranchArc(flows, 1e-6, arc, flow));
  const TreeBars bars = DecomposeFlow(job, flows, pool);
  ASSERT_EQ(bars.size(), 3u);
  std::vector<int32_t> ids;
  for (const auto& [id, copies] : bars) {
    EXPECT_EQ(copies, 1);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{a, b, d}));

  // Half of each of two patterns: a fractional arc at the bar's start.
  const std::map<Arc, double> halves = ArcFlows(job, pool, {{a, 0.5}, {b, 0.5}});
  ASSERT_TRUE(ChooseBranchArc(halves, 1e-6, arc, flow));
  EXPECT_EQ(arc.position, 0);
  EXPECT_DOUBLE_EQ(flow, 0.5);
}

}  // namespace
}  // namespace segra
