#include "api/solve.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/check_job.h"
#include "api/joint.h"
#include "api/job_bound.h"
#include "api/solve_records.h"
#include "engine.h"
#include "plan_check.h"
#include "run_state.h"

namespace segra {

namespace {

// The engine's records of a job: one per piece and bar (quantities expanded,
// in list order, id = record index) and the job's line of each.
struct Records {
  std::vector<int32_t> piece_line;
  std::vector<int32_t> stock_line;
};

Records Load(Engine& e, const Job& job, const Options& o, bool searched_stock) {
  Records r;
  // Settings a setter refuses keep their defaults, not an earlier run's.
  static_cast<TSegraInput&>(e) = TSegraInput{};
  for (size_t line = 0; line < job.pieces.size(); ++line)
    r.piece_line.insert(r.piece_line.end(), static_cast<size_t>(job.pieces[line].quantity), int32_t(line));
  e.SetPartCount(static_cast<int>(r.piece_line.size()));
  for (int32_t k = 0; k < static_cast<int32_t>(r.piece_line.size()); ++k) {
    const Piece& p = job.pieces[static_cast<size_t>(r.piece_line[static_cast<size_t>(k)])];
    e.SetPart(k, p.length, p.angle1, p.angle2, k);
    e.SetPartGroup(k, p.group);
    e.SetPartValue(k, p.value);
  }
  if (o.length_search_min <= 0 || searched_stock) {
    for (size_t line = 0; line < job.stock.size(); ++line) {
      const Stock& t = job.stock[line];
      if (!StockServes(job, t)) continue;
      const int32_t bars = t.unlimited ? BarsAnyPlanCanUse(job.pieces, t, o.trim) : t.quantity;
      r.stock_line.insert(r.stock_line.end(), static_cast<size_t>(bars), int32_t(line));
    }
  }
  e.SetStockCount(static_cast<int>(r.stock_line.size()));
  for (int32_t k = 0; k < static_cast<int32_t>(r.stock_line.size()); ++k) {
    const Stock& t = job.stock[static_cast<size_t>(r.stock_line[static_cast<size_t>(k)])];
    e.SetStock(k, t.length - o.trim, k);
    e.SetStockGroup(k, t.group);
    e.SetStockCost(k, t.cost);
  }
  ApplyOptions(e, o);
  return r;
}

using Clock = std::chrono::steady_clock;

// A moment the run must end by, as the engine's bound searches ask it.
struct Deadline {
  std::optional<Clock::time_point> at;  // none: no limit
  bool passed = false;

  StopCheck Check() {
    return {[](void* data) {
              auto& d = *static_cast<Deadline*>(data);
              if (d.at && Clock::now() >= *d.at) d.passed = true;
              return d.passed;
            },
            this};
  }
};

struct Run {
  const Job& job;
  const Options& options;
  const Callbacks& callbacks;
  const RecordHooks& hooks;
  Engine& engine;
  Records records;
  Result result;
  Progress progress;
  bool stopped = false;
  bool finished = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // The time limit covers the whole call: the bounds before and after the
  // engine's run as well as the run.
  Deadline deadline{};
  LowerBound input_bound{};  // worked out before the run for Callbacks::bound
  bool has_input_bound = false;
};

bool SameSummary(const PlanSummary& a, const PlanSummary& b) {
  return a.bars == b.bars && a.unplaced == b.unplaced && a.stock_used == b.stock_used && a.cost == b.cost;
}

void Report(Run& run, Progress::Kind kind) {
  Progress& p = run.progress;
  p.kind = kind;
  p.elapsed_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
  if (run.callbacks.progress) run.callbacks.progress(p);
  // The run ends at its next check, keeping the best plan so far.
  if (run.callbacks.interrupt && !run.engine.StopRequested() && run.callbacks.interrupt()) {
    run.engine.RequestStop();
    run.stopped = true;
  }
}

bool Listening(const Callbacks& c) { return c.progress || c.improved || c.interrupt; }

void OnStrategy(const TSegraProgress& t, void* data) {
  Run& run = *static_cast<Run*>(data);
  if (run.hooks.progress) run.hooks.progress(t);
  if (!Listening(run.callbacks)) return;
  Progress& p = run.progress;
  ++p.strategies_started;
  p.strategy = t.strategy;
  p.strategy_position = t.strategy_position;
  p.strategy_count = t.strategy_count;
  p.pass = t.pass;
  p.passes = t.passes;
  const PlanSummary best{t.best_bars, t.best_unplaced,
                         t.best_stock_used + int64_t{run.options.trim} * std::max(t.best_bars, 0), t.best_cost};
  // The progress carries the run's best plan, which only ever gets better.
  const bool improved = best.bars >= 0 && !SameSummary(best, p.best);
  p.best = best;
  if (improved && run.callbacks.improved) run.callbacks.improved(best);
  Report(run, Progress::Kind::kStrategy);
}

void OnBar(void* data) {
  Run& run = *static_cast<Run*>(data);
  if (run.hooks.new_bar) run.hooks.new_bar();
  if (!Listening(run.callbacks)) return;
  ++run.progress.bars_started;
  Report(run, Progress::Kind::kBar);
}

Bar ReadBar(const Run& run, const BarUtilization& b, std::vector<char>& placed) {
  const Engine& e = run.engine;
  const Options& o = run.options;
  const bool searched = o.length_search_min > 0;
  const bool known = b.stock_index >= 0 && b.stock_index < e.stock.count && e.stock.Exists();
  const int32_t engine_length = known ? e.stock[b.stock_index].length : 0;
  Bar bar;
  bar.record = b.stock_index;
  bar.stock_length = engine_length + o.trim;
  bar.leftover = b.waste;
  if (!searched && b.stock_index >= 0 && b.stock_index < static_cast<int32_t>(run.records.stock_line.size())) {
    bar.stock = run.records.stock_line[static_cast<size_t>(b.stock_index)];
    bar.cost = run.job.stock[static_cast<size_t>(bar.stock)].cost;
  }
  for (int32_t pos = 0; pos < b.count && e.parts.Exists(); ++pos) {
    const PartPlacement& how = b.placements[static_cast<size_t>(pos)];
    if (how.part < 0 || how.part >= e.parts.count) continue;
    const part1d& raw = e.parts[how.part];
    CutPiece p;
    p.piece = run.records.piece_line[static_cast<size_t>(how.part)];
    p.record = how.part;
    p.length = raw.length;
    EffectiveAngles(raw, how, p.angle1, p.angle2);
    p.mirrored = how.mirrored != 0;
    p.reversed = how.reversed != 0;
    p.swapped = how.swapped != 0;
    bar.pieces_length += p.length;
    placed[static_cast<size_t>(how.part)] = 1;
    bar.pieces.push_back(p);
  }
  LayPieces(bar, o, engine_length);
  bar.offcut = o.min_remnant > 0 && b.waste >= o.min_remnant;
  return bar;
}

// Why the pieces of each line that no bar holds were left out.
void ReadUnplaced(Run& run, const std::vector<char>& placed) {
  const Engine& e = run.engine;
  const Options& o = run.options;
  const SolutionSegra& plan = e.Solution();
  std::vector<int32_t> left(run.job.pieces.size(), 0);
  for (size_t k = 0; k < placed.size(); ++k)
    if (!placed[k]) ++left[static_cast<size_t>(run.records.piece_line[k])];
  const bool searched = o.length_search_min > 0;
  int64_t room = searched ? int64_t{o.length_search_max} - o.trim : 0;
  for (const Stock& t : run.job.stock)
    if (!searched && StockServes(run.job, t)) room = std::max<int64_t>(room, int64_t{t.length} - o.trim);
  // The longest bar the plan leaves unused: a piece it could hold was kept off.
  int64_t unused_room = -1;
  for (size_t k = 0; k < run.records.stock_line.size() && !searched; ++k)
    if (k >= plan.stock_bar.size() || plan.stock_bar[k] == -1)
      unused_room = std::max<int64_t>(
          unused_room, int64_t{run.job.stock[static_cast<size_t>(run.records.stock_line[k])].length} - o.trim);
  for (size_t line = 0; line < left.size(); ++line) {
    if (left[line] == 0) continue;
    const int32_t length = run.job.pieces[line].length;
    UnplacedReason reason = UnplacedReason::kNoStockLeft;
    if (length > room) {
      reason = UnplacedReason::kLongerThanStock;
    } else if (searched) {
      reason = UnplacedReason::kKeptOff;  // a search offers a bar per piece
    } else if (unused_room >= length) {
      reason = UnplacedReason::kKeptOff;
    }
    run.result.unplaced.push_back({static_cast<int32_t>(line), left[line], reason});
  }
}

void ReadStatistics(Result& r, const Engine& e) {
  r.best_strategy = e.BestStrategy();
  for (int k = 0; k < kStrategySlots; ++k) {
    const TStrategyStats& st = e.StrategyStats()[static_cast<size_t>(k)];
    if (st.placed_length == -1 && st.seconds < 0) continue;
    r.strategies.push_back(
        {k, StrategyName(k), st.placed_length, st.used_length, st.seconds, st.total_waste, st.total_cost});
  }
}

// Reads the plan while it exists: inside OnFinish.
void OnFinish(void* data) {
  Run& run = *static_cast<Run*>(data);
  Engine& e = run.engine;
  const Options& o = run.options;
  Result& r = run.result;
  const SolutionSegra& plan = e.Solution();
  std::vector<char> placed(static_cast<size_t>(std::max(e.parts.count, 0)), 0);
  for (const auto& b : plan.bars) {
    Bar bar = ReadBar(run, *b, placed);
    r.stock_used += bar.stock_length;
    r.pieces_length += bar.pieces_length;
    r.leftover += bar.leftover;
    (bar.offcut ? r.offcuts : r.scrap) += bar.leftover;
    r.kerf += bar.kerf;
    r.cost += bar.cost;
    r.pieces_placed += static_cast<int64_t>(bar.pieces.size());
    for (const CutPiece& p : bar.pieces) r.value += run.job.pieces[static_cast<size_t>(p.piece)].value;
    r.bars.push_back(std::move(bar));
  }
  r.waste_percent = r.stock_used > 0 ? r.scrap / double(r.stock_used) * 100.0 : 0.0;
  if (o.length_search_min > 0 && !r.bars.empty()) r.searched_length = r.bars.front().stock_length;
  ReadUnplaced(run, placed);
  ReadStatistics(r, e);

  // A plan that cuts every piece lets the bound's search stop as soon as it
  // proves the plan the best possible.
  KnownPlan known;
  const double bars = static_cast<double>(r.bars.size());
  if (r.unplaced.empty()) {
    known.bars = bars;
    known.stock_length = static_cast<double>(r.stock_used) - static_cast<double>(o.trim) * bars;
    known.cost = r.cost;
  }
  if (run.hooks.bound) {
    // The bound worked out before the run is the input's, which the run does
    // not change; a known plan would only have let its search stop sooner.
    // A stopped run wants its plan now: the bound's LP then ends at its first
    // check and the cheap bounds stand (weaker, never wrong).
    const StopCheck cut{[](void* data) {
                          Run& stopped = *static_cast<Run*>(data);
                          return stopped.engine.StopRequested() || stopped.deadline.Check()();
                        },
                        &run};
    const LowerBound input = run.has_input_bound ? run.input_bound : ComputeLowerBound(e, known, cut);
    r.bound = JobBound(e, run.job, o, WithRunProof(e, e.ProvenStockBound(), input), r.pieces_placed);
    UpdateGap(r.bound, bars, static_cast<double>(r.stock_used), r.cost);
  }

  // Checked by code that shares nothing with the builders, so that a fault of
  // theirs never reaches a saw.
  for (std::string& fault : CheckSolution(e, plan)) r.issues.push_back({"", std::move(fault)});
  run.finished = true;
  if (run.hooks.finish) run.hooks.finish();
}

Status StatusOf(const Run& run) {
  const Result& r = run.result;
  if (!r.issues.empty()) return Status::kInternalFault;
  if (run.stopped) return Status::kStopped;
  if (r.time_limit_reached) return Status::kTimeLimit;
  if (r.unplaced.empty() && r.bound.kind != BoundKind::kNone && r.bound.gap == 0.0) return Status::kOptimal;
  return Status::kFeasible;
}

// The bound of the input alone, before the run, for Callbacks::bound. Under a
// time limit it may take a quarter of it; cut short there, the plan's bound
// is worked out after the run instead.
void BoundFirst(Run& run, Clock::duration limit) {
  Deadline quarter;
  if (run.deadline.at) quarter.at = run.start + limit / 4;
  run.input_bound = ComputeLowerBound(run.engine, {}, quarter.Check());
  run.has_input_bound = !quarter.passed;
  run.callbacks.bound(JobBound(run.engine, run.job, run.options, run.input_bound, INT64_MAX));
}

}  // namespace

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOptimal: return "optimal";
    case Status::kFeasible: return "feasible";
    case Status::kStopped: return "stopped";
    case Status::kTimeLimit: return "time limit";
    case Status::kInvalidInput: return "invalid input";
    case Status::kInternalFault: return "internal fault";
  }
  return "";
}

Result SolveRecords(Engine& engine, const Job& job, const Options& options, const Callbacks& callbacks,
                    const RecordHooks& hooks) {
  Run run{job, options, callbacks, hooks, engine, Load(engine, job, options, hooks.searched_stock), {}, {}};
  run.progress.time_limit = options.time_limit;
  // Capped at 31 years, so that the time point cannot overflow.
  const auto limit =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(options.time_limit, 1e9)));
  if (options.time_limit > 0.0) run.deadline.at = run.start + limit;
  if (callbacks.bound) BoundFirst(run, limit);
  if (run.deadline.at) {
    // The engine's run gets what the bound left of the limit (a run given
    // nothing still stops at its first check).
    const double left = std::chrono::duration<double>(*run.deadline.at - Clock::now()).count();
    engine.SetTimeLimit(std::max(left, 1e-6));
  }
  engine.OnFinish = {&OnFinish, &run};
  engine.OnNewStrategy = {};
  engine.OnProgress = {};
  engine.OnNewBar = {};
  engine.OnAfterLengthSearched = {};
  if (Listening(callbacks) || hooks.progress) engine.OnProgress = {&OnStrategy, &run};
  if (Listening(callbacks) || hooks.new_bar) engine.OnNewBar = {&OnBar, &run};
  if (hooks.new_strategy)
    engine.OnNewStrategy = {[](void* data) { static_cast<Run*>(data)->hooks.new_strategy(); }, &run};
  if (hooks.length_searched)
    engine.OnAfterLengthSearched = {[](void* data) { static_cast<Run*>(data)->hooks.length_searched(); }, &run};
  // The interrupt is asked between events too (Engine::SetInterrupt); the
  // guard takes it back however the run ends, since it refers to `run`.
  struct InterruptScope {
    Engine& engine;
    ~InterruptScope() { engine.SetInterrupt({}); }
  } scope{engine};
  if (callbacks.interrupt)
    engine.SetInterrupt([&run] {
      if (!run.callbacks.interrupt()) return false;
      run.stopped = true;
      return true;
    });
  engine.Optimize();
  if (!run.finished) {
    run.result.issues.push_back({"", "the run ended without a plan"});
  }
  run.result.time_limit_reached = engine.TimeLimitReached() || run.deadline.passed;
  run.result.status = StatusOf(run);
  return std::move(run.result);
}

Result Solve(const Job& job, const Options& options, const Callbacks& callbacks) {
  Result refused;
  refused.issues = CheckJob(job, options);
  if (!refused.issues.empty()) return refused;
  Engine engine;
  return SolveRecords(engine, job, options, callbacks, {});
}

}  // namespace segra
