#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "bounds/lower_bound.h"
#include "plan_check.h"
#include "random.h"
#include "engine.h"
#include "segra.h"
#include "strategies/run_strategies.h"

namespace segra {
namespace {

struct Bar {
  int length;
  double cost;
};

struct Job {
  std::vector<int> pieces;
  std::vector<Bar> stock;
  int saw = 0;
  int objective = 0;
  int max_parts = 0;
  int window_min = 0, window_max = 0;
  int profile_height = 0;
  double angle1 = 90, angle2 = 90;  // of every piece
};

// What a run shows its caller: the plan read back, checked, and its measures.
struct Outcome {
  ReadBack plan;
  std::vector<std::string> violations;
  int strategy_events = 0;
  int unplaced = 0;
  int64_t used_length = 0;
  double cost = 0.0;
  bool capped = false;
  TStrategyStats search_slot;
  int best_strategy = -1;
};

struct Probe {
  TSegra* engine;
  Outcome* out;
};

void Load(TSegra& engine, const Job& job) {
  engine.SetStockCount(static_cast<int>(job.stock.size()));
  for (size_t i = 0; i < job.stock.size(); ++i) {
    engine.SetStock(static_cast<int>(i), job.stock[i].length, static_cast<int>(i));
    engine.SetStockCost(static_cast<int>(i), job.stock[i].cost);
  }
  engine.SetPartCount(static_cast<int>(job.pieces.size()));
  for (size_t i = 0; i < job.pieces.size(); ++i)
    engine.SetPart(static_cast<int>(i), job.pieces[i], job.angle1, job.angle2, static_cast<int>(i));
  engine.SetSawWidth(job.saw);
  engine.SetObjective(job.objective);
  engine.SetMaxPartsPerBar(job.max_parts);
  engine.SetForbiddenLeftover(job.window_min, job.window_max);
  engine.SetProfileHeight(job.profile_height);
}

Outcome Solve(TSegra& engine) {
  Outcome out;
  Probe probe{&engine, &out};
  engine.OnNewStrategy = {[](void* d) { ++static_cast<Probe*>(d)->out->strategy_events; }, &probe};
  engine.OnFinish = {[](void* d) {
                       auto& p = *static_cast<Probe*>(d);
                       p.out->plan = ReadPlanBack(*p.engine);
                       p.out->violations = CheckReadBack(*p.engine, p.out->plan);
                       for (std::string& v : CheckSolution(*p.engine, EngineOf(*p.engine).Solution()))
                         p.out->violations.push_back(v);
                       for (const ReadBackPlacement& place : p.out->plan.placements) p.out->unplaced += place.bar < 0;
                       for (const ReadBackBar& bar : p.out->plan.bars) {
                         p.out->used_length += p.engine->stock[bar.stock_index].length;
                         p.out->cost += p.engine->stock[bar.stock_index].cost;
                       }
                     },
                     &probe};
  engine.Optimize();
  out.capped = engine.TimeLimitReached();
  out.search_slot = engine.StrategyStats()[kImprovementSearch];
  out.best_strategy = engine.BestStrategy();
  return out;
}

Outcome Solve(const Job& job, bool improve, int effort = 1) {
  TSegra engine;
  Load(engine, job);
  engine.SetEffortLevel(effort);
  if (improve) engine.SetImprove(true);
  return Solve(engine);
}

std::vector<Bar> Bars(int count, int length, double cost = 1.0) { return std::vector<Bar>(static_cast<size_t>(count), {length, cost}); }

// Nine bars of 1000, each filled exactly by three pieces; the bar-by-bar
// fills never see the three-piece patterns and need ten.
Job Triplets() {
  return {{453, 265, 282, 433, 250, 317, 421, 310, 269, 420, 291, 289, 460, 279,
           261, 406, 302, 292, 457, 265, 278, 436, 272, 292, 455, 276, 269},
          Bars(12, 1000)};
}

std::string Describe(const ReadBack& plan) {
  std::string s;
  for (const ReadBackBar& bar : plan.bars) {
    s += '[';
    s += std::to_string(bar.stock_index);
    s += ':';
    for (const ReadBackPiece& p : bar.pieces) {
      s += ' ';
      s += std::to_string(p.piece_index);
    }
    s += ']';
  }
  return s;
}

TEST(ImprovementSearch, IsOffByDefaultAndLeavesTheDescribedRun) {
  const Outcome off = Solve(Triplets(), false);
  EXPECT_EQ(off.plan.bars.size(), 10u);
  EXPECT_EQ(off.search_slot.seconds, -1.0);
  EXPECT_NE(off.best_strategy, kImprovementSearch);

  const Outcome on = Solve(Triplets(), true);
  EXPECT_EQ(on.strategy_events, off.strategy_events + 1);
  EXPECT_GE(on.search_slot.seconds, 0.0);
  EXPECT_EQ(on.best_strategy, kImprovementSearch);
  EXPECT_EQ(on.plan.bars.size(), 9u);
}

// Square bars whose leftover (bar less pieces and the cuts between them)
// lies strictly inside the window.
int BarsInWindow(const TSegra& engine, const Job& job, const ReadBack& plan) {
  int inside = 0;
  for (const ReadBackBar& bar : plan.bars) {
    int64_t left = engine.stock[bar.stock_index].length - static_cast<int64_t>(job.saw) * (static_cast<int64_t>(bar.pieces.size()) - 1);
    for (const ReadBackPiece& p : bar.pieces) left -= job.pieces[static_cast<size_t>(p.piece_index)];
    inside += left > job.window_min && left < job.window_max;
  }
  return inside;
}

// Mitred triplets: Triplets() with every piece 20 longer, cut at 45 and 135
// degrees through a profile 30 high. Three pieces nest into exactly 1000
// (two overlaps of 30); the least size of a piece leaves room for triples
// that do not fit, which only laying them out reveals.
Job MitredTriplets() {
  Job job = Triplets();
  for (int& length : job.pieces) length += 20;
  job.angle1 = 45;
  job.angle2 = 135;
  job.profile_height = 30;
  return job;
}

struct OptimumCase {
  const char* name;
  Job job;
  double described;  // stock length (least waste) or cost of the described run's plan
  double optimum;
};

void PrintTo(const OptimumCase& c, std::ostream* os) { *os << c.name; }

class ReachesTheOptimum : public testing::TestWithParam<OptimumCase> {};

TEST_P(ReachesTheOptimum, WhereTheStrategiesMissIt) {
  const OptimumCase& c = GetParam();
  auto measure = [&](const Outcome& o) { return c.job.objective == 1 ? o.cost : static_cast<double>(o.used_length); };
  const Outcome off = Solve(c.job, false);
  EXPECT_DOUBLE_EQ(measure(off), c.described);
  TSegra engine;
  Load(engine, c.job);
  engine.SetImprove(true);
  const Outcome on = Solve(engine);
  EXPECT_TRUE(on.violations.empty()) << on.violations.front();
  EXPECT_EQ(on.unplaced, 0);
  EXPECT_DOUBLE_EQ(measure(on), c.optimum);
  EXPECT_FALSE(on.capped);
  if (c.job.window_min != 0 || c.job.window_max != 0) {
    EXPECT_EQ(BarsInWindow(engine, c.job, on.plan), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ReachesTheOptimum,
    testing::Values(
        OptimumCase{"Triplets", Triplets(), 10000, 9000},
        // Eight bars of 996 filled exactly by three pieces and the three saw
        // cuts between and after them.
        OptimumCase{"TripletsWithSawCuts",
                    {{399, 292, 297, 456, 273, 259, 379, 258, 351, 442, 286, 260, 439, 300, 249, 394, 259, 335,
                      379, 345, 264, 472, 270, 246},
                     Bars(11, 996),
                     4},
                    8964,
                    7968},
        // Two stock lengths at their own costs: two short bars and one long
        // cost 33, the described run pays 36.
        OptimumCase{"TwoLengthsByCost",
                    {{74, 74, 79, 27, 26, 20},
                     {{100, 10}, {100, 10}, {100, 10}, {100, 10}, {150, 15}, {150, 13}, {150, 13}, {150, 16}},
                     0,
                     1},
                    36,
                    33},
        // Seven bars of 1000 hold three pieces each when no bar holds more
        // than three; without the limit the four pieces of 250 would share
        // one bar.
        OptimumCase{"PieceLimit",
                    {{92, 96, 812, 524, 288, 188, 504, 385, 111, 669, 263, 68, 381, 497, 122, 740, 179, 81, 250,
                      250, 250, 250},
                     Bars(12, 1000),
                     0,
                     0,
                     3},
                    9000,
                    8000},
        // Seven bars of 1000 filled exactly, and a piece of 900 whose
        // leftover of 100 the window forbids: without the window eight bars,
        // with it nine (no bar may leave between 1 and 299).
        OptimumCase{"ForbiddenLeftoverWindow",
                    {{798, 202, 272, 728, 258, 244, 97, 401, 446, 458, 96, 489, 122, 264, 125, 100, 548, 352, 105,
                      895, 900},
                     Bars(12, 1000),
                     0,
                     0,
                     0,
                     0,
                     300},
                    10000,
                    9000},
        OptimumCase{"MitredTriplets", MitredTriplets(), 10000, 9000}),
    [](const testing::TestParamInfo<OptimumCase>& info) { return std::string(info.param.name); });

// Pieces of mixed angles (square ones between mitred ones, 30 to 60
// degrees) on one or two stock lengths: every plan the search makes is
// valid, and the bound, which prices mitred patterns at their least length,
// never passes it.
TEST(ImprovementSearch, MixedMitresStayValidAndAtOrAboveTheBound) {
  const double angles[] = {90, 90, 45, 60, 30, 135};
  TRandom random;
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    random.Seed(1000 + trial);
    TSegra engine;
    const int bars = 12;
    engine.SetStockCount(bars);
    const int lengths[] = {2000 + 100 * (random.Draw() % 20), 2500 + 100 * (random.Draw() % 20)};
    for (int b = 0; b < bars; ++b) engine.SetStock(b, lengths[b % 2 == 0 || trial % 3 == 0 ? 0 : 1], b);
    const int n = 4 + random.Draw() % 9;
    engine.SetPartCount(n);
    for (int p = 0; p < n; ++p)
      engine.SetPart(p, 300 + random.Draw() % 1200, angles[random.Draw() % 6], angles[random.Draw() % 6], p);
    engine.SetSawWidth(random.Draw() % 5);
    engine.SetProfileHeight(40 + random.Draw() % 41);
    engine.SetEffortLevel(5);
    engine.SetImprove(true);
    const Outcome out = Solve(engine);
    ASSERT_TRUE(out.violations.empty()) << out.violations.front();
    if (out.unplaced > 0) continue;
    const LowerBound bound = ComputeLowerBound(engine);
    if (bound.kind == LowerBoundKind::kBars) {
      EXPECT_LE(bound.value, static_cast<double>(out.plan.bars.size()));
    } else if (bound.kind == LowerBoundKind::kStockLength) {
      EXPECT_LE(bound.value, static_cast<double>(out.used_length));
    }
  }
}

// The strategies' fills leave a bar inside the window here: the order search
// for mitred pieces does not look at it, and the exact fill of square pieces
// tests the room before the last cut (800, allowed) where the bar's waste is
// what is left after it (796). The search gives way to a plan that keeps the
// window, a second bar or a dearer one if need be.
TEST(ImprovementSearch, ReplacesAPlanThatBreaksTheForbiddenLeftoverWindow) {
  struct Case {
    const char* what;
    Job job;
  };
  auto windowed = [](std::vector<int> pieces, double angle) {
    Job job{std::move(pieces), Bars(20, 6000), 4};
    job.window_min = 50, job.window_max = 799;
    job.profile_height = 60;
    job.angle1 = job.angle2 = angle;
    return job;
  };
  const Case cases[] = {
      {"mitred", windowed({1542, 1922, 1922}, 45)},
      {"square", windowed({2414, 2414, 2414, 1389, 1389, 1389, 686, 686, 686}, 90)},
  };
  const auto inside = [](const Outcome& out) {
    int bars = 0;
    for (const ReadBackBar& bar : out.plan.bars) bars += bar.waste > 50 && bar.waste < 799;
    return bars;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome described = Solve(c.job, false);
    EXPECT_GT(inside(described), 0);
    const Outcome searched = Solve(c.job, true);
    EXPECT_EQ(inside(searched), 0) << Describe(searched.plan);
    EXPECT_EQ(searched.unplaced, 0);
    EXPECT_TRUE(searched.violations.empty()) << searched.violations.front();
    EXPECT_EQ(searched.best_strategy, kImprovementSearch);
  }
}

TEST(ImprovementSearch, GivesTheSamePlanEveryRun) {
  const Outcome first = Solve(Triplets(), true, 5);
  const Outcome second = Solve(Triplets(), true, 5);
  EXPECT_EQ(Describe(first.plan), Describe(second.plan));
}

// `bars` bars of 1000, each filled exactly by three pieces of 250 to 490.
Job RandomTriplets(int bars) {
  Job job;
  uint32_t state = 12345;
  auto draw = [&](int span) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(span));
  };
  for (int b = 0; b < bars; ++b) {
    const int first = 380 + draw(111);
    const int second = 250 + draw(1000 - first - 500 + 1);
    job.pieces.insert(job.pieces.end(), {first, second, 1000 - first - second});
  }
  job.stock = Bars(bars + bars / 5, 1000);
  return job;
}

TEST(ImprovementSearch, ReportsARunCutByTheTimeLimit) {
  // The strategies alone take this job far longer than the millisecond
  // allowed, so the search meets its deadline at its first step.
  TSegra engine;
  Load(engine, RandomTriplets(60));
  engine.SetImprove(true);
  engine.SetTimeLimit(1e-6);
  const Outcome capped = Solve(engine);
  EXPECT_TRUE(capped.capped);
  EXPECT_TRUE(capped.violations.empty()) << capped.violations.front();
  EXPECT_EQ(capped.unplaced, 0);

  engine.SetTimeLimit(0);
  const Outcome free = Solve(engine);
  EXPECT_FALSE(free.capped);
  EXPECT_EQ(free.plan.bars.size(), 60u);
}

struct LimitCase {
  const char* name;
  double seconds;
  double stored;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class TimeLimitSetter : public testing::TestWithParam<LimitCase> {};

TEST_P(TimeLimitSetter, StoresOnlyFiniteNonNegativeSeconds) {
  TSegra engine;
  engine.SetTimeLimit(7.0);
  engine.SetTimeLimit(GetParam().seconds);
  EXPECT_EQ(engine.time_limit, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, TimeLimitSetter,
                         testing::Values(LimitCase{"Positive", 2.5, 2.5}, LimitCase{"ZeroMeansNone", 0.0, 0.0},
                                         LimitCase{"Negative", -1.0, 7.0},
                                         LimitCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 7.0},
                                         LimitCase{"Infinite", std::numeric_limits<double>::infinity(), 7.0}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(ImprovementSearch, SwitchesOnlyWhileIdle) {
  TSegra engine;
  Load(engine, Triplets());
  struct Context {
    TSegra* engine;
  } context{&engine};
  engine.OnNewBar = {[](void* d) {
                       auto* e = static_cast<Context*>(d)->engine;
                       e->SetImprove(true);
                       e->SetTimeLimit(3.0);
                     },
                     &context};
  engine.Optimize();
  EXPECT_FALSE(engine.improve);
  EXPECT_EQ(engine.time_limit, 0.0);
}

}  // namespace
}  // namespace segra
