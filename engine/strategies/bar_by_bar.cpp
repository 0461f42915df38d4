#include "bar_by_bar.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "compare.h"
#include "run_state.h"
#include "engine.h"
#include "singlebar/single_bar_optimization.h"

namespace segra {

namespace {

using Callback = void (*)(Engine*, BarContext*);

// The unplaced pieces of P as runs of identical pieces (consecutive in P, all
// fields that matter equal), each with its unplaced members in P's order as a
// linked list: a bar's pieces leave their lists as the bar is added, so no
// trial rescans or copies the whole of P.
struct UnplacedPieces {
  struct Run {
    int32_t length = 0;
    int32_t head = -1;       // first unplaced member (position in P), -1 none
    int32_t remaining = 0;   // unplaced members
    bool shrinks = false;    // mitres could make a copy take no length at all
  };
  std::vector<Run> runs;
  std::vector<int32_t> run_of;  // P position -> run
  std::vector<int32_t> next, prev;  // unplaced neighbours in the same run, -1 none
  std::vector<int32_t> position;    // engine piece index -> P position
  std::vector<uint8_t> listed;      // P position is in its run's list
  int32_t left = 0;             // unplaced pieces in all
  bool any_shrinks = false;     // some run has no bound on its candidate copies

  static bool Identical(const part1d& a, const part1d& b) {
    return a.length == b.length && a.angle1 == b.angle1 && a.angle2 == b.angle2 &&
           a.value == b.value;
  }

  // `unplaced` tells which pieces of P still wait for a bar; pieces shorter
  // than 1 never do.
  template <class Unplaced>
  void Build(const part1d_array& P, int32_t piece_count, double profile_height, double tolerance,
             Unplaced unplaced) {
    const size_t n = static_cast<size_t>(std::max(P.count, 0));
    run_of.assign(n, -1);
    next.assign(n, -1);
    prev.assign(n, -1);
    position.assign(static_cast<size_t>(std::max(piece_count, 0)), -1);
    listed.assign(n, 0);
    runs.clear();
    left = 0;
    any_shrinks = false;
    int32_t tail = -1;
    for (int32_t i = 0; i < P.count; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (P[i].index >= 0 && P[i].index < piece_count) position[static_cast<size_t>(P[i].index)] = i;
      if (i == 0 || !Identical(P[i], P[i - 1])) {
        Run r;
        r.length = P[i].length;
        // A copy adds length - span to the room a run of copies needs at
        // least; a bound on how many can be candidates holds only while
        // that is clearly positive.
        r.shrinks = !(P[i].length - PieceSpan(P[i], profile_height, tolerance) >= 1e-3);
        any_shrinks = any_shrinks || r.shrinks;
        runs.push_back(r);
        tail = -1;
      }
      run_of[k] = static_cast<int32_t>(runs.size()) - 1;
      if (!unplaced(P[i])) continue;
      Run& r = runs.back();
      if (tail == -1) {
        r.head = i;
      } else {
        next[static_cast<size_t>(tail)] = i;
        prev[k] = tail;
      }
      tail = i;
      listed[k] = 1;
      ++r.remaining;
      ++left;
    }
  }

  void Remove(int32_t i) {
    const size_t k = static_cast<size_t>(i);
    if (!listed[k]) return;
    listed[k] = 0;
    Run& r = runs[static_cast<size_t>(run_of[k])];
    if (prev[k] != -1) next[static_cast<size_t>(prev[k])] = next[k];
    else r.head = next[k];
    if (next[k] != -1) prev[static_cast<size_t>(next[k])] = prev[k];
    prev[k] = next[k] = -1;
    --r.remaining;
    --left;
  }

  // Unplaced pieces no longer than `length`.
  int32_t Fitting(int32_t length) const {
    int32_t fit = 0;
    for (const Run& r : runs)
      if (r.length <= length) fit += r.remaining;
    return fit;
  }
};

// One call's link to the single-bar optimiser: the callback context and the
// map from the optimiser's pieces back to positions in P.
struct BarFiller {
  Engine& engine;
  SolutionSegra& plan;
  const part1d_array& P;
  const stock1d_array& K;
  std::vector<int32_t> map;
  BarContext context;
  UnplacedPieces unplaced;
  int32_t fit = 0;   // unplaced pieces short enough for the prepared record
  int32_t left = 0;  // unplaced pieces
  int32_t loaded_bars = 0;  // bars of the plan whose pieces have left `unplaced`

  BarFiller(Engine& e, SolutionSegra& s, const part1d_array& p, const stock1d_array& k)
      : engine(e), plan(s), P(p), K(k), map(static_cast<size_t>(p.count > 0 ? p.count : 0), -1) {
    context.plan = &plan;
    context.parts = &P;
    context.stock = &K;
    context.map = map.data();
    plan.placed_length = 0;
    unplaced.Build(P, static_cast<int32_t>(plan.part_stock.size()), engine.profile_height,
                   engine.State().single_bar->tolerance, [this](const part1d& q) { return Unplaced(q); });
  }

  // A piece shorter than 1 is never cut, so it neither waits for a bar nor
  // keeps a heuristic going.
  bool Unplaced(const part1d& p) const {
    return p.length >= 1 && plan.part_stock[static_cast<size_t>(p.index)] == -1;
  }

  // Takes the pieces of the bars added since the last call out of `unplaced`.
  void Update() {
    for (; loaded_bars < BarCount(); ++loaded_bars) {
      const BarUtilization& bar = *plan.bars.ItemAt(loaded_bars);
      for (int32_t k = 0; k < bar.count; ++k) {
        const int32_t part = bar.placements[static_cast<size_t>(k)].part;
        if (part < 0 || static_cast<size_t>(part) >= unplaced.position.size()) continue;
        const int32_t i = unplaced.position[static_cast<size_t>(part)];
        if (i >= 0) unplaced.Remove(i);
      }
    }
  }

  void Load(part1d_array& out, int32_t& c, int32_t i) {
    out[c] = P[i];
    map[static_cast<size_t>(c)] = i;
    ++c;
  }

  // Sets the optimiser up for a bar cut from k and loads the unplaced pieces
  // that fit on it, in P's order. False when no piece is left to place (then
  // nothing is loaded). With `all` false only the pieces the optimiser could
  // use for one bar are loaded: of a run of equal pieces, the copies its
  // candidate filter keeps (the others it drops unseen, and they are equal to
  // the first, so the search sees the same candidates); enough only when the
  // caller needs no repetitions of the pattern.
  bool Prepare(const stock1d& k, Callback on_generation, Callback on_result, bool all) {
    TSingleBarOptimization& o = *engine.State().single_bar;
    o.stock_length = k.length;
    o.stock_cost = k.cost;
    o.allow_mirrored = engine.allow_mirrored;
    o.allow_reversed = engine.allow_reversed;
    o.allow_swapped = engine.allow_swapped;
    o.seed = engine.seed;
    o.profile_height = engine.profile_height;
    o.joint_allowance = engine.joint_allowance;
    o.saw_width = engine.saw_width;
    o.max_parts_per_bar = engine.max_parts_per_bar;
    o.forbidden_leftover_min = engine.forbidden_leftover_min;
    o.forbidden_leftover_max = engine.forbidden_leftover_max;
    o.OnGeneration = {on_generation, &engine, &context};
    o.OnResult = {on_result, &engine, &context};
    Update();
    left = unplaced.left;
    fit = unplaced.Fitting(k.length);
    if (left == 0) return false;
    int32_t c = 0;
    if (all || unplaced.any_shrinks) {
      o.SetPartCount(fit);
      for (const UnplacedPieces::Run& r : unplaced.runs) {
        if (r.length > k.length) continue;
        for (int32_t i = r.head; i != -1; i = unplaced.next[static_cast<size_t>(i)]) Load(o.parts, c, i);
      }
    } else {
      LoadCandidates(o, k.length, c);
    }
    engine.State().stagnant_generations = 0;
    return true;
  }

  // The candidate filter's rule (consecutive equal pieces accumulate the least
  // room they need; a copy needing more than the bar is dropped) applied to the
  // runs, so that dropped copies are never loaded. The first copy of each run
  // is always loaded, so the optimiser's test for angled pieces sees every
  // kind of piece.
  void LoadCandidates(TSingleBarOptimization& o, int32_t bar, int32_t& c) {
    int32_t count = 0;
    // Two passes: count, then load into a list of that size.
    for (int32_t pass = 0; pass < 2; ++pass) {
      if (pass == 1) o.SetPartCount(count);
      const part1d* previous = nullptr;
      double run = 0.0;
      for (const UnplacedPieces::Run& r : unplaced.runs) {
        if (r.length > bar || r.head == -1) continue;
        const part1d& model = P[r.head];
        const double span = PieceSpan(model, o.profile_height, o.tolerance);
        bool first = true;
        for (int32_t i = r.head; i != -1; i = unplaced.next[static_cast<size_t>(i)]) {
          if (previous == nullptr || !SamePart(model, *previous)) {
            run = model.length - span;
          } else {
            run = run + model.length - span;
          }
          previous = &model;
          // Past the bar once, past it for every further copy of the run
          // (no run shrinks here).
          if (bar < run && !first) break;
          first = false;
          if (pass == 0) ++count;
          else Load(o.parts, c, i);
        }
      }
    }
  }

  void Run() { engine.State().single_bar->Run(); }
  int32_t BarCount() const { return plan.bars.count(); }
  BarUtilization* LastBar() const { return plan.bars.ItemAt(BarCount() - 1); }

  // Gives the last bar the stock record at position q of K.
  void AssignLastBar(int32_t q) {
    BarUtilization* bar = LastBar();
    bar->stock_index = K[q].index;
    plan.stock_bar[static_cast<size_t>(K[q].index)] = BarCount() - 1;
  }
};

void FillOneLength(Engine& engine, SolutionSegra& plan, const stock1d_array& K,
                   const part1d_array& P, Callback on_generation, Callback on_result,
                   bool quick) {
  BarFiller filler(engine, plan, P, K);
  while (filler.BarCount() < K.count) {
    Raise(engine.OnNewBar);
    if (engine.Stopping()) {
      // A partial plan must not be compared with complete ones.
      if (quick) engine.State().result_kept = false;
      break;
    }
    filler.context.first_stock = filler.BarCount();
    if (!filler.Prepare(K[0], on_generation, on_result, true)) break;
    if (filler.fit == 0) break;
    const int32_t before = filler.BarCount();
    filler.Run();
    if (filler.BarCount() == before) break;
    if (filler.LastBar()->count == filler.fit) break;  // everything that fits is placed
  }
  plan.RecomputeUsedTotals();
}

}  // namespace

void FillSingleLength(Engine& engine, SolutionSegra& plan, const stock1d_array& K,
                      const part1d_array& P) {
  FillOneLength(engine, plan, K, P, StagnationProgress, AppendRepeatedBars, false);
}

void FillSingleLengthQuick(Engine& engine, SolutionSegra& plan, const stock1d_array& K,
                           const part1d_array& P) {
  engine.State().trial_waste = 0.0;
  engine.State().trial_cost = 0.0;
  FillOneLength(engine, plan, K, P, StopAtOnceProgress, AppendRepeatedBarsTracked, true);
}

void FillBestLength(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                    const stock1d_array& K, int32_t exact_fill_limit) {
  BarFiller filler(engine, plan, P, K);
  // K as runs of consecutive records of equal length. A cut record is always
  // the first free one of its run, so the free records of a run are the ones
  // from `free` on.
  struct StockRun {
    int32_t length, free, end;
  };
  std::vector<StockRun> stock_runs;
  for (int32_t j = 0; j < K.count; ++j) {
    if (j == 0 || K[j].length != K[j - 1].length) stock_runs.push_back({K[j].length, j, j});
    stock_runs.back().end = j + 1;
  }
  // The winning trial's bar is kept (a repeat with the same candidates, seed
  // and limit would cut the same bar); two buffers trade places.
  auto trial = std::make_unique<BarUtilization>();
  auto kept = std::make_unique<BarUtilization>();
  filler.context.trial_bar = trial.get();
  while (filler.BarCount() < K.count) {
    int32_t best = -1;
    StockRun* best_run = nullptr;
    int32_t last_length = -1;
    double best_waste = 2147483647.0;
    if (engine.Stopping()) break;
    // A trial of the first free record of each run of equal length among the
    // free records (runs of K whose records are all cut join their neighbours).
    for (StockRun& run : stock_runs) {
      if (run.free == run.end) continue;
      if (last_length != -1 && run.length == last_length) continue;
      if (engine.Stopping()) break;
      last_length = run.length;
      const int32_t j = run.free;
      filler.context.first_stock = j;
      engine.State().single_bar->SetExactFillLimit(exact_fill_limit);
      if (!filler.Prepare(K[j], StagnationProgress, CaptureTrialBar, false)) break;
      filler.Run();
      if (CompareValue(best_waste, engine.State().trial_waste, engine.tolerance) > 0 &&
          engine.State().trial_part_count > 0) {
        best_waste = engine.State().trial_waste;
        best = j;
        best_run = &run;
        std::swap(trial, kept);
        filler.context.trial_bar = trial.get();
        // Waste is never negative: no later trial can beat none (ties keep
        // the earlier one).
        if (CompareValue(best_waste, 0.0, engine.tolerance) <= 0) break;
      }
    }
    filler.context.trial_bar = trial.get();
    if (best == -1 || engine.Stopping()) break;
    plan.AddBar(std::move(kept));
    kept = std::make_unique<BarUtilization>();
    filler.AssignLastBar(best);
    ++best_run->free;
  }
  plan.RecomputeUsedTotals();
}

void FillStockInOrder(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                      const stock1d_array& K) {
  BarFiller filler(engine, plan, P, K);
  for (int32_t q = 0; q < K.count; ++q) {
    Raise(engine.OnNewBar);
    if (engine.Stopping()) {
      engine.State().result_kept = false;
      break;
    }
    filler.context.first_stock = q;
    if (!filler.Prepare(K[q], StagnationProgress, AppendSingleBar, false)) break;
    if (filler.fit > 0) {
      const int32_t before = filler.BarCount();
      filler.Run();
      if (filler.BarCount() != before) filler.AssignLastBar(q);
    }
  }
  plan.RecomputeUsedTotals();
}

}  // namespace segra
