// The optimisation run: working copies, the stock orderings, the strategy
// driver on the pieces as given and on an angle-adjusted copy, stock groups
// one after another, and the stock-length search.

#include <algorithm>
#include <cmath>
#include <exception>

#include "adjusted_copy.h"
#include "clock.h"
#include "compare.h"
#include "improve/improve.h"
#include "place_the_rest.h"
#include "run_state.h"
#include "engine.h"
#include "singlebar/resequence.h"
#include "singlebar/single_bar_optimization.h"
#include "strategies/orderings.h"
#include "strategies/run_strategies.h"

namespace segra {

namespace {

// The four stock orderings of one run (K2 and K3 only under least cost).
struct Orderings {
  stock1d_array K0, K1, K2, K3;

  bool Allocate(int32_t n, bool by_cost) {
    return K0.Allocate(n) && K1.Allocate(n) && K2.Allocate(by_cost ? n : 0) &&
           K3.Allocate(by_cost ? n : 0);
  }
};

// A plan sized for this run: (working stock, working pieces, engine stock,
// engine pieces), reset.
void NewPlan(const Engine& engine, SolutionSegra& plan, int32_t work_stock, int32_t work_parts) {
  plan.SetCounts(work_stock, work_parts, engine.stock.count, engine.parts.count);
  plan.Reset();
}

// The driver on P, then (when P has angled pieces) on its adjusted copy,
// re-evaluated with the true angles; the better plan is left in `plan`.
void PlanBothVariants(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                      const Orderings& K, int32_t work_stock, int32_t work_parts) {
  ++engine.State().progress.pass;
  RunStrategies(engine, plan, P, K.K0, K.K1, K.K2, K.K3);
  if (AllSquareCut(P) || engine.Stopping()) return;
  HoldBestProgress(engine, plan);
  ++engine.State().progress.pass;
  part1d_array A;
  BuildAdjustedCopy(engine, P, A);
  SolutionSegra adjusted;
  NewPlan(engine, adjusted, work_stock, work_parts);
  RunStrategies(engine, adjusted, A, K.K0, K.K1, K.K2, K.K3);
  ReevaluateBars(engine, adjusted, P);
  if (IsBetterThan(adjusted, plan, 0, engine.tolerance)) plan.CopyFrom(adjusted);
  ReleaseBestProgress(engine);
  SetBestProgress(engine, plan);
}

// The stock groups planned so far, which every later group's progress adds
// and which the next group's first pass shows until it keeps a plan.
void SetEarlierGroups(Engine& engine, const SolutionSegra& plan) {
  TRunState& run = engine.State();
  TRunState::ProgressShare& earlier = run.earlier;
  earlier.bars = plan.bars.count();
  earlier.placed = 0;
  for (const int32_t stock : plan.part_stock) earlier.placed += stock != -1 ? 1 : 0;
  earlier.stock_used = plan.used_length;
  earlier.cost = plan.total_cost;
  run.floor = run.progress;
  run.floor.best_bars = earlier.bars;
  run.floor.best_unplaced = static_cast<int32_t>(plan.part_stock.size()) - earlier.placed;
  run.floor.best_stock_used = earlier.stock_used;
  run.floor.best_cost = earlier.cost;
  run.has_floor = true;
}

// Entries first..last of an ordering (empty when the ordering is).
void CopyRange(const stock1d_array& from, int32_t first, int32_t last, stock1d_array& to) {
  if (from.count == 0) {
    to.Free();
    return;
  }
  to.Allocate(last - first + 1);
  for (int32_t i = first; i <= last; ++i) to[i - first] = from[i];
}

void NormalRun(Engine& engine, part1d_array& W) {
  Orderings K;
  if (!K.Allocate(engine.stock.count, engine.objective == 1)) return;
  BuildOrderings(engine, engine.stock, K.K0, K.K1, K.K2, K.K3, W, engine.tolerance);

  engine.State().stock_group_last.clear();
  for (int32_t i = 0; i < K.K0.count; ++i) {
    if (i > 0 && K.K0[i].group != K.K0[i - 1].group) engine.State().stock_group_last.push_back(i - 1);
  }
  if (K.K0.count > 0) engine.State().stock_group_last.push_back(K.K0.count - 1);
  engine.State().stock_group_count = std::max<int32_t>(1, static_cast<int32_t>(engine.State().stock_group_last.size()));

  SolutionSegra& plan = engine.State().solution;
  NewPlan(engine, plan, K.K0.count, W.count);
  if (K.K0.count == 0 || W.count == 0) return;

  engine.State().progress.passes = engine.State().stock_group_count * (AllSquareCut(W) ? 1 : 2);
  if (engine.State().stock_group_count == 1) {
    PlanBothVariants(engine, plan, W, K, K.K0.count, W.count);
    ImprovePlan(engine, plan, W, K.K0);
    if (engine.State().time_limit_reached || engine.StopRequested()) PlaceTheRest(engine, plan, W, K.K0);
    return;
  }
  int32_t m = 0;
  for (int32_t g = 0; g < engine.State().stock_group_count && !engine.Stopping(); ++g) {
    const int32_t last = engine.State().stock_group_last[static_cast<size_t>(g)];
    Orderings G;
    CopyRange(K.K0, m, last, G.K0);
    CopyRange(K.K1, m, last, G.K1);
    CopyRange(K.K2, m, last, G.K2);
    CopyRange(K.K3, m, last, G.K3);
    part1d_array U;
    U.Allocate(W.count);
    U.count = 0;
    for (int32_t i = 0; i < W.count; ++i)
      if (plan.part_stock[static_cast<size_t>(W[i].index)] == -1) U[U.count++] = W[i];
    if (U.count == 0) break;
    SolutionSegra O;
    NewPlan(engine, O, K.K0.count, W.count);
    PlanBothVariants(engine, O, U, G, K.K0.count, W.count);
    ImprovePlan(engine, O, U, G.K0);  // each group's step on the pieces it receives
    MergePlan(plan, O);  // the group's bars follow the bars of earlier groups
    SetEarlierGroups(engine, plan);
    m = last + 1;
  }
  if (engine.State().time_limit_reached || engine.StopRequested()) PlaceTheRest(engine, plan, W, K.K0);
}

// Replaces the engine's stock list by n bars of one length, ids 0..n-1.
void ReplaceStock(Engine& engine, int32_t n, int32_t length) {
  engine.stock.Allocate(n);
  for (int32_t i = 0; i < n; ++i) engine.stock[i] = stock1d{length, 0, i, i, 0.0};
}

// After the search the stock list holds one bar per plan bar; renumber the
// plan so that bar i is cut from stock bar i and no map points past the list.
void RenumberToBarOrder(SolutionSegra& plan) {
  const int32_t bars = plan.bars.count();
  std::fill(plan.part_stock.begin(), plan.part_stock.end(), -1);
  plan.stock_bar.assign(static_cast<size_t>(bars), -1);
  plan.stock_count = bars;
  plan.work_stock_count = bars;
  for (int32_t b = 0; b < bars; ++b) {
    BarUtilization& bar = *plan.bars.ItemAt(b);
    bar.stock_index = b;
    plan.stock_bar[static_cast<size_t>(b)] = b;
    for (const PartPlacement& p : bar.placements)
      plan.part_stock[static_cast<size_t>(p.part)] = b;
  }
}

// The step between candidate lengths first .. last: the caller's step (at
// least 1, as a smaller one would never end the search), widened to the
// smallest step that keeps the count within kMaxLengthSearchCandidates. With
// span = last - first, count = span / step + 1 <= cap exactly when
// step >= span / (cap - 1), hence the rounded-up quotient.
int64_t CandidateStep(int64_t first, int64_t last, int32_t step) {
  const int64_t asked = std::max<int64_t>(step, 1);
  const int64_t span = last - first;
  if (span < 0 || span / asked + 1 <= kMaxLengthSearchCandidates) return asked;
  const int64_t cap = kMaxLengthSearchCandidates - 1;
  return (span + cap - 1) / cap;
}

void LengthSearch(Engine& engine, part1d_array& W) {
  const int32_t n = W.count;
  SolutionSegra& plan = engine.State().solution;
  plan.SetCounts(n, n, n, engine.parts.count);
  plan.Reset();
  SolutionSegra best;
  best.SetCounts(n, n, n, engine.parts.count);
  best.Reset();
  int32_t best_length = -1;
  if (n > 0) {
    const bool by_cost = engine.objective == 1;
    const int64_t first = std::max(W[n - 1].length, engine.length_search_min);
    const int64_t step = CandidateStep(first, engine.length_search_max, engine.length_search_step);
    engine.State().length_search_total =
        first > engine.length_search_max ? 0 : static_cast<int32_t>((engine.length_search_max - first) / step + 1);
    const int64_t candidates = engine.State().length_search_total;
    engine.State().progress.passes = static_cast<int32_t>(std::min<int64_t>(candidates * (AllSquareCut(W) ? 1 : 2), INT32_MAX));
    for (int64_t L = first; L <= engine.length_search_max; L += step) {
      ReplaceStock(engine, n, static_cast<int32_t>(L));
      Orderings K;
      if (!K.Allocate(n, by_cost)) break;
      BuildOrderings(engine, engine.stock, K.K0, K.K1, K.K2, K.K3, W, engine.tolerance);
      plan.Reset();
      ++engine.State().progress.pass;
      RunStrategies(engine, plan, W, K.K0, K.K1, K.K2, K.K3);
      if (IsBetterThan(plan, best, engine.objective, engine.tolerance)) {
        best.CopyFrom(plan);
        best_length = static_cast<int32_t>(L);
      }
      if (best_length >= 0) HoldBestProgress(engine, best);  // every candidate plans the same pieces
      if (!AllSquareCut(W) && !engine.Stopping()) {
        part1d_array A;
        BuildAdjustedCopy(engine, W, A);
        plan.Reset();
        ++engine.State().progress.pass;
        RunStrategies(engine, plan, A, K.K0, K.K1, K.K2, K.K3);
        ReevaluateBars(engine, plan, W);
        if (IsBetterThan(plan, best, engine.objective, engine.tolerance)) {
          best.CopyFrom(plan);
          best_length = static_cast<int32_t>(L);
        }
        if (best_length >= 0) HoldBestProgress(engine, best);
      }
      engine.State().length_search_candidate = static_cast<int32_t>(L);
      ++engine.State().length_search_done;
      engine.idle = true;
      Raise(engine.OnAfterLengthSearched);
      engine.idle = false;
      engine.State().length_search_candidate = 0;
      if (engine.Stopping()) break;
    }
    plan.CopyFrom(best);
  }
  engine.State().stock_group_last.clear();
  if (best_length != -1) {
    ReplaceStock(engine, plan.bars.count(), best_length);
    RenumberToBarOrder(plan);
  } else {
    // No length was kept (no pieces, or none fits a candidate): an empty plan
    // whose maps cover the stock list as it stands, not the n searched bars.
    plan.Clear();
    plan.SetCounts(0, n, engine.stock.count, engine.parts.count);
    plan.Reset();
  }
}

}  // namespace

void Engine::Optimize() {
  TRunState& run = *state_;
  // A nested call from an event would reset the plan the outer run is filling.
  if (running_) return;
  // Leaves the engine at rest however the run ends, also when a callback
  // throws: no flag stays set, no plan outlives the run, and a length search
  // cut short gives the caller's stock list back.
  struct RunGuard {
    Engine& engine;
    stock1d_array callers_stock;  // kept only for a length search
    const int exceptions = std::uncaught_exceptions();
    ~RunGuard() {
      if (std::uncaught_exceptions() > exceptions && callers_stock.Exists())
        engine.stock = std::move(callers_stock);
      TRunState& run = engine.State();
      run.solution.Clear();
      run.stock_group_last.clear();
      engine.length_search_min = 0;
      engine.length_search_max = 0;
      engine.length_search_step = 1;
      run.length_search_candidate = run.length_search_done = run.length_search_total = 0;
      run.single_bar->RequestStop();  // its own flag back at rest, should it have been left mid-run
      engine.idle = true;
      engine.running_ = false;
    }
  } guard{*this, {}};
  running_ = true;
  stop_flag_->store(false, std::memory_order_relaxed);
  const bool search = length_search_min >= 1 && length_search_min <= length_search_max;
  if (search) guard.callers_stock = stock;
  idle = false;
  run.run_start_ms = MillisecondClock();
  run.time_limit_reached = false;
  run.proven_cost = 0.0;
  // Capped at 31 years so that the milliseconds fit their integer.
  run.deadline_ms = time_limit > 0.0
      ? run.run_start_ms + static_cast<int64_t>(std::ceil(std::min(time_limit, 1e9) * 1000.0))
      : -1;
  run.stock_group_last.clear();
  part1d_array W;
  W.Allocate(parts.count);
  run.random.Seed(seed);
  run.single_bar->SetSeed(seed);
  for (TStrategyStats& slot : run.strategy_stats) slot = TStrategyStats{};
  run.best_strategy = -1;
  run.progress = TSegraProgress{};
  run.earlier = {};
  run.has_floor = false;
  for (int32_t i = 0; i < parts.count && W.Exists(); ++i) W[i] = parts[i];
  if (W.count > 1) SortPartsByLength(W.items, 0, W.count - 1);

  if (search)
    LengthSearch(*this, W);
  else
    NormalRun(*this, W);

  idle = true;
  W.Free();
  Raise(OnFinish);
  // The guard now clears the plan and consumes the length-search range.
}

}  // namespace segra
