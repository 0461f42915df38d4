#include "improve/improve.h"

#include <algorithm>
#include <cmath>

#include "bounds/lower_bound.h"
#include "clock.h"
#include "colgen/cutting_job.h"
#include "improve/diving_search.h"
#include "improve/shorter_stock.h"
#include "run_state.h"
#include "segra.h"
#include "strategies/run_strategies.h"

namespace segra {

namespace {

// The settings the diving search handles: least waste or least cost, the
// pieces of one group (each stock group's step gets the pieces it receives).
bool SearchApplies(const TSegra& engine, const part1d_array& P) {
  if (engine.objective != 0 && engine.objective != 1) return false;
  for (int32_t i = 1; i < P.count; ++i)
    if (P[i].group != P[0].group) return false;
  return true;
}

// Work units (basis updates, pricing cells; 0.5e9 to 2e9 a second) for the
// root LP and the dives: a base that lets the lowest effort dive a few
// hundred steps on a job of a few hundred pieces, and more for every effort
// level.
constexpr double kBaseWork = 7.5e8;
constexpr double kWorkPerEffort = 7.5e7;
constexpr double kTypesPerBudget = 100.0;

// The engine's lower bound, in the search's measure, where the step's job is
// the engine's whole input (one stock group): it prices mitres more closely
// than the search's own LP and rounds to costs plans can have, so a plan
// that meets it ends the search at once. 0 when it does not apply.
double WholeJobBound(const TSegra& engine, const SolutionSegra& plan) {
  if (engine.State().stock_group_count != 1) return 0.0;
  const int32_t bars = plan.bars.count();
  if (bars == 0) return 0.0;
  KnownPlan known;
  known.bars = bars;
  known.stock_length = static_cast<double>(plan.used_length);
  known.cost = plan.total_cost;
  const LowerBound bound = ComputeLowerBound(engine, known);
  switch (bound.kind) {
    case LowerBoundKind::kBars:
      // Every bar that can hold a piece has the one length.
      return bound.value * static_cast<double>(plan.used_length) / static_cast<double>(bars);
    case LowerBoundKind::kStockLength:
    case LowerBoundKind::kStockCost:
      return bound.value;
    default:
      return 0.0;
  }
}

}  // namespace

void ImprovePlan(TSegra& engine, SolutionSegra& plan, const part1d_array& P, const stock1d_array& K) {
  if (!engine.improve || engine.Stopping()) return;
  if (engine.objective != 0 && engine.objective != 1) return;
  Raise(engine.OnNewStrategy);
  if (engine.Stopping()) return;
  engine.State().progress.strategy_position = engine.State().progress.strategy_count = 0;
  SetBestProgress(engine, plan);
  RaiseProgress(engine, kImprovementSearch);
  const int64_t start = MillisecondClock();
  bool improved = false;
  CuttingJob job;
  if (SearchApplies(engine, P) && BuildCuttingJob(engine, P, K, job) &&
      static_cast<int64_t>(plan.placed_length) == job.total_length) {
    DivingLimits limits;
    // A job of many piece types needs more work for each LP (a dense basis
    // of one row per type) and more dive steps: the budget grows with them.
    const double scale = std::max(1.0, static_cast<double>(job.types.size()) / kTypesPerBudget);
    limits.work_budget = (kBaseWork + kWorkPerEffort * engine.effort_level) * scale;
    limits.max_discrepancies = engine.effort_level >= 100 ? 3 : engine.effort_level >= 20 ? 2 : 1;
    if (engine.time_limit > 0.0)
      limits.deadline_ms = engine.State().run_start_ms + static_cast<int64_t>(std::ceil(engine.time_limit * 1000.0));
    limits.known_bound = WholeJobBound(engine, plan);
    const DivingOutcome outcome = DiveForBetterPlan(engine, job, P, K, limits, plan);
    improved = outcome.improved;
    if (outcome.out_of_time) engine.State().time_limit_reached = true;
  }
  improved = MoveToShorterStock(engine, plan, K) || improved;
  RecordStrategyStats(engine, kImprovementSearch, plan, start);
  if (improved) engine.State().best_strategy = kImprovementSearch;
}

}  // namespace segra
