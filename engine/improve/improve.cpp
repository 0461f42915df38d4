#include "improve/improve.h"

#include <algorithm>
#include <cmath>

#include "bounds/lower_bound.h"
#include "clock.h"
#include "colgen/branch_and_price.h"
#include "colgen/cutting_job.h"
#include "improve/diving_search.h"
#include "improve/plan_builder.h"
#include "improve/shorter_stock.h"
#include "run_state.h"
#include "engine.h"
#include "strategies/run_strategies.h"

namespace segra {

namespace {

// The settings the diving search handles: least waste or least cost, the
// pieces of one group (each stock group's step gets the pieces it receives).
bool SearchApplies(const Engine& engine, const part1d_array& P) {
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
constexpr double kLeastScale = 0.1;
// Branch and price, where the dives end without a proof, gets this many
// times their budget: a tree closes in some hundreds of nodes where the
// dives cannot prove anything at all.
constexpr double kTreeShare = 3.0;
// A mitred job's patterns must be laid out with the true geometry, which
// the tree's arc pricing cannot do: on a job of a few hundred pieces, whose
// dives are short (at most kManyMitredPieces: every rule dives), the dives
// get twice the budget instead.
constexpr double kMitredDiveShare = 2.0;

int64_t Pieces(const CuttingJob& job) {
  int64_t n = 0;
  for (const PieceType& type : job.types) n += type.count();
  return n;
}

// The engine's lower bound, in the search's measure, where the step's job is
// the engine's whole input (one stock group): it prices mitres more closely
// than the search's own LP and rounds to costs plans can have, so a plan
// that meets it ends the search at once. 0 when it does not apply.
double WholeJobBound(Engine& engine, const SolutionSegra& plan) {
  if (engine.State().stock_group_count != 1) return 0.0;
  const int32_t bars = plan.bars.count();
  if (bars == 0) return 0.0;
  KnownPlan known;
  known.bars = bars;
  known.stock_length = static_cast<double>(plan.used_length);
  known.cost = plan.total_cost;
  const StopCheck stop{[](void* e) { return static_cast<const Engine*>(e)->Stopping(); }, &engine};
  const LowerBound bound = ComputeLowerBound(engine, known, stop);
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

// The tree's plans, built and compared as the dives' are.
struct TreeSink {
  Engine& engine;
  const CuttingJob& job;
  const part1d_array& P;
  const stock1d_array& K;
  SolutionSegra& best;
  PatternFit fit;
  SolutionSegra trial;
  bool improved = false;
};

double OfferTreePlan(void* data, const PatternPool& pool, const TreeBars& bars) {
  TreeSink& s = *static_cast<TreeSink*>(data);
  std::vector<FixedPattern> fixed;
  for (const auto& [id, copies] : bars) fixed.push_back({id, copies});
  BuildPlan(s.engine, s.job, pool, s.fit, fixed, s.P, s.K, s.trial);
  if (s.trial.placed_length >= s.best.placed_length &&
      IsBetterThan(s.trial, s.best, s.engine.objective, s.engine.tolerance)) {
    s.best.CopyFrom(s.trial);
    s.improved = true;
  }
  return PlanCost(s.engine, s.best);
}

// Branch and price on what the dives leave of the budget: a better plan or
// a proof that the best one is optimal. Returns the bound it proves.
double RunTree(Engine& engine, const CuttingJob& job, const part1d_array& P, const stock1d_array& K,
               double work_left, int64_t deadline_ms, double known_bound, SolutionSegra& plan, bool& improved,
               bool& out_of_time) {
  TreeSink sink{engine, job, P, K, plan, PatternFit(engine, job, P), {}, false};
  sink.trial.SetCounts(plan.work_stock_count, plan.work_part_count, plan.stock_count, plan.part_count);
  sink.trial.Reset();
  struct StopData {
    Engine& engine;
    int64_t deadline_ms;
    bool out_of_time = false;
  } stop_data{engine, deadline_ms};
  TreeLimits limits;
  limits.work_end = work_left;
  limits.stop = {[](void* data) {
                   auto& d = *static_cast<StopData*>(data);
                   Raise(d.engine.OnNewBar);
                   if (d.engine.Stopping()) return true;
                   if (d.deadline_ms >= 0 && MillisecondClock() >= d.deadline_ms) d.out_of_time = true;
                   return d.out_of_time;
                 },
                 &stop_data};
  double work = 0.0;
  const TreeOutcome outcome =
      BranchAndPrice(job, PlanCost(engine, plan), known_bound, limits, {&OfferTreePlan, &sink}, work);
  improved = improved || sink.improved;
  out_of_time = out_of_time || stop_data.out_of_time;
  return outcome.bound;
}

}  // namespace

void ImprovePlan(Engine& engine, SolutionSegra& plan, const part1d_array& P, const stock1d_array& K) {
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
    // A job of few types shrinks it down to a tenth: its LPs cost little,
    // so a tenth still dives as often, and a job the bound cannot prove
    // (mitred pieces, whose relaxation takes each piece at its least length)
    // no longer spends a second on a few dozen pieces.
    const double scale = std::max(kLeastScale, static_cast<double>(job.types.size()) / kTypesPerBudget);
    limits.work_budget = (kBaseWork + kWorkPerEffort * engine.effort_level) * scale;
    if (job.mitred && Pieces(job) <= kManyMitredPieces) limits.work_budget *= kMitredDiveShare;
    limits.max_discrepancies = engine.effort_level >= 100 ? 3 : engine.effort_level >= 20 ? 2 : 1;
    limits.deadline_ms = engine.State().deadline_ms;
    limits.known_bound = WholeJobBound(engine, plan);
    const bool tree = TreeApplies(job);
    const DivingOutcome outcome = DiveForBetterPlan(engine, job, P, K, limits, plan);
    improved = outcome.improved;
    bool out_of_time = outcome.out_of_time;
    double proven = outcome.bound;
    if (tree && !outcome.proven && !out_of_time && !engine.Stopping())
      proven = std::max(proven, RunTree(engine, job, P, K, limits.work_budget * kTreeShare, limits.deadline_ms,
                                        std::max(outcome.bound, limits.known_bound), plan, improved, out_of_time));
    if (out_of_time) engine.State().time_limit_reached = true;
    // The step's job is the whole input (the pieces as given, mitred ones
    // at their least sizes with the bound's capacities by overlap level):
    // its bound is the run's.
    if (engine.State().stock_group_count == 1) engine.State().proven_cost = std::max(engine.State().proven_cost, proven);
  }
  improved = MoveToShorterStock(engine, plan, K) || improved;
  RecordStrategyStats(engine, kImprovementSearch, plan, start);
  if (improved) engine.State().best_strategy = kImprovementSearch;
}

}  // namespace segra
