#include <algorithm>
#include <chrono>
#include <utility>

#include "api/solve.h"
#include "check.h"
#include "engine_job.h"
#include "fields.h"
#include "plan.h"
#include "plan_build.h"

namespace segra::io {

namespace {

using Clock = std::chrono::steady_clock;

// The tool's view of a run: the engine's progress as the tool's events.
struct Watch {
  const ProgressCallback& progress;
  const StopRequest& stop;
  ProgressEvent event;
  Clock::time_point start = Clock::now();
  bool stopped = false;  // the caller's StopRequest asked the run to end
};

void Report(Watch& w, const segra::Progress& p) {
  ProgressEvent& e = w.event;
  if (p.kind == segra::Progress::Kind::kStrategy) {
    e.kind = ProgressEvent::kStrategy;
    // The strategy announced before this one has finished.
    e.last_finished = e.strategy;
    e.last_finished_name = e.strategy_name;
    e.strategies_started = static_cast<int>(p.strategies_started);
    e.strategy = p.strategy;
    e.strategy_name = StrategyName(p.strategy);
    e.strategy_position = p.strategy_position;
    e.strategy_count = p.strategy_count;
    e.pass = p.pass;
    e.passes = p.passes;
    e.best_bars = p.best.bars;
    e.best_unplaced = p.best.unplaced;
    e.best_stock_used = p.best.stock_used;
    e.best_cost = p.best.cost;
  } else {
    e.kind = ProgressEvent::kBar;
    e.bars_built = static_cast<int>(p.bars_started);
  }
  e.elapsed_seconds = std::chrono::duration<double>(Clock::now() - w.start).count();
  w.progress(e);
}

PlacedPiece PieceOf(const segra::CutPiece& c, const Problem& problem) {
  PlacedPiece p;
  p.spec = c.piece;
  p.record = c.record;
  p.length = c.length;
  p.angle1 = c.angle1;
  p.angle2 = c.angle2;
  p.mirrored = c.mirrored;
  p.reversed = c.reversed;
  p.swapped = c.swapped;
  p.position = c.position;
  p.kerf_before = c.kerf_before;
  p.overlap_before = c.overlap_before;
  p.allowance_before = c.allowance_before;
  if (c.piece >= 0 && c.piece < static_cast<int32_t>(problem.pieces.size())) {
    p.label = problem.pieces[static_cast<size_t>(c.piece)].label;
    p.order = problem.pieces[static_cast<size_t>(c.piece)].order;
  }
  return p;
}

// The engine's plan in the problem's terms: its bars as the engine laid them
// out, every piece record it left out, its bound and statistics.
Plan PlanOf(const Problem& problem, const segra::Result& r) {
  Plan plan = EmptyPlan(problem);
  std::vector<char> placed(fields::RecordSpecs(problem.pieces).size(), 0);
  for (const segra::Bar& b : r.bars) {
    PlanBar bar;
    bar.record = b.record;
    bar.stock_length = b.stock_length;
    bar.waste = b.leftover;
    SetStockLine(bar, problem, b.stock);
    for (const segra::CutPiece& c : b.pieces) {
      if (c.record >= 0 && c.record < static_cast<int32_t>(placed.size())) placed[static_cast<size_t>(c.record)] = 1;
      bar.pieces.push_back(PieceOf(c, problem));
    }
    bar.parts_length = b.pieces_length;
    bar.kerf = b.kerf;
    bar.overlap = b.overlap;
    bar.allowance = b.allowance;
    AddBar(plan, std::move(bar), problem);
  }
  AddUnplaced(plan, problem, placed);
  AddStatistics(plan, r.best_strategy, r.strategies);
  plan.lower_bound = r.bound;
  plan.time_limit_reached = r.time_limit_reached;
  return plan;
}

}  // namespace

Plan Solve(const Problem& problem, const ProgressCallback& progress, const StopRequest& stop) {
  Watch w{progress, stop};
  w.event.time_limit = problem.settings.time_limit;
  segra::Callbacks calls;
  if (progress) {
    // The bound of the input alone, worked out before the run, for the events.
    calls.bound = [&w](const segra::Bound& bound) { w.event.lower_bound = bound; };
    calls.progress = [&w](const segra::Progress& p) { Report(w, p); };
  }
  if (stop) calls.interrupt = [&w] { return w.stopped = w.stopped || w.stop(); };
  const segra::Result result = segra::Solve(JobOf(problem), OptionsOf(problem.settings), calls);
  Plan plan = PlanOf(problem, result);
  plan.stopped = w.stopped;
  // Checked by code that shares nothing with the builders, so that a fault of
  // theirs can never reach a saw.
  plan.faults = CheckPlanWithoutWindow(problem, plan);
  if (result.status == segra::Status::kInvalidInput || result.status == segra::Status::kInternalFault)
    for (const segra::Issue& issue : result.issues)
      plan.faults.push_back((issue.field.empty() ? "" : issue.field + ": ") + issue.message);
  return plan;
}

}  // namespace segra::io
