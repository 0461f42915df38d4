#include "bar_by_bar.h"

#include <vector>

#include "compare.h"
#include "segra.h"
#include "singlebar/single_bar_optimization.h"

namespace segra {

namespace {

using Callback = void (*)(TSegra*, BarContext*);

// One call's link to the single-bar optimiser: the callback context and the
// map from the optimiser's pieces back to positions in P.
struct BarFiller {
  TSegra& engine;
  SolutionSegra& plan;
  const part1d_array& P;
  const stock1d_array& K;
  std::vector<int32_t> map;
  BarContext context;
  int32_t fit = 0;   // unplaced pieces short enough for the prepared record
  int32_t left = 0;  // unplaced pieces

  BarFiller(TSegra& e, SolutionSegra& s, const part1d_array& p, const stock1d_array& k)
      : engine(e), plan(s), P(p), K(k), map(static_cast<size_t>(p.count > 0 ? p.count : 0), -1) {
    context.plan = &plan;
    context.parts = &P;
    context.stock = &K;
    context.map = map.data();
    plan.placed_length = 0;
  }

  // A piece shorter than 1 is never cut, so it neither waits for a bar nor
  // keeps a heuristic going.
  bool Unplaced(const part1d& p) const {
    return p.length >= 1 && plan.part_stock[static_cast<size_t>(p.index)] == -1;
  }

  // Sets the optimiser up for a bar cut from k and loads the unplaced pieces
  // that fit on it, in P's order. False when no piece is left to place (then
  // nothing is loaded).
  bool Prepare(const stock1d& k, Callback on_generation, Callback on_result) {
    TSingleBarOptimization& o = *engine.single_bar;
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
    fit = 0;
    left = 0;
    for (int32_t i = 0; i < P.count; ++i) {
      if (!Unplaced(P[i])) continue;
      ++left;
      if (P[i].length <= k.length) ++fit;
    }
    if (left == 0) return false;
    o.SetPartCount(fit);
    int32_t c = 0;
    for (int32_t i = 0; i < P.count && c < fit; ++i) {
      if (!Unplaced(P[i]) || P[i].length > k.length) continue;
      o.parts[c] = P[i];
      map[static_cast<size_t>(c)] = i;
      ++c;
    }
    engine.stagnant_generations = 0;
    return true;
  }

  void Run() { engine.single_bar->Run(); }
  int32_t BarCount() const { return plan.bars.count(); }
  BarUtilization* LastBar() const { return plan.bars.ItemAt(BarCount() - 1); }

  // Gives the last bar the stock record at position q of K.
  void AssignLastBar(int32_t q) {
    BarUtilization* bar = LastBar();
    bar->stock_index = K[q].index;
    plan.stock_bar[static_cast<size_t>(K[q].index)] = BarCount() - 1;
  }
};

void FillOneLength(TSegra& engine, SolutionSegra& plan, const stock1d_array& K,
                   const part1d_array& P, Callback on_generation, Callback on_result,
                   bool quick) {
  BarFiller filler(engine, plan, P, K);
  while (filler.BarCount() < K.count) {
    Raise(engine.OnNewBar);
    if (engine.idle) {
      // A partial plan must not be compared with complete ones.
      if (quick) engine.result_kept = false;
      break;
    }
    filler.context.first_stock = filler.BarCount();
    if (!filler.Prepare(K[0], on_generation, on_result)) break;
    if (filler.fit == 0) break;
    const int32_t before = filler.BarCount();
    filler.Run();
    if (filler.BarCount() == before) break;
    if (filler.LastBar()->count == filler.fit) break;  // everything that fits is placed
  }
  plan.RecomputeUsedTotals();
}

}  // namespace

void FillSingleLength(TSegra& engine, SolutionSegra& plan, const stock1d_array& K,
                      const part1d_array& P) {
  FillOneLength(engine, plan, K, P, StagnationProgress, AppendRepeatedBars, false);
}

void FillSingleLengthQuick(TSegra& engine, SolutionSegra& plan, const stock1d_array& K,
                           const part1d_array& P) {
  engine.trial_waste = 0.0;
  engine.trial_cost = 0.0;
  FillOneLength(engine, plan, K, P, StopAtOnceProgress, AppendRepeatedBarsTracked, true);
}

void FillBestLength(TSegra& engine, SolutionSegra& plan, const part1d_array& P,
                    const stock1d_array& K, int32_t exact_fill_limit) {
  BarFiller filler(engine, plan, P, K);
  std::vector<int32_t> used(static_cast<size_t>(K.count > 0 ? K.count : 0), -1);
  while (filler.BarCount() < K.count) {
    int32_t best = -1;
    int32_t last = -1;
    double best_waste = 2147483647.0;
    if (engine.idle) break;
    // A trial of the first free record of each run of equal length.
    for (int32_t j = 0; j < K.count; ++j) {
      if (used[static_cast<size_t>(j)] != -1) continue;
      if (last != -1 && K[j].length == K[last].length) continue;
      if (engine.idle) break;
      last = j;
      filler.context.first_stock = best;
      engine.single_bar->SetExactFillLimit(exact_fill_limit);
      if (!filler.Prepare(K[j], StagnationProgress, CaptureTrialBar)) break;
      filler.Run();
      if (CompareValue(best_waste, engine.trial_waste, engine.tolerance) > 0 &&
          engine.trial_part_count > 0) {
        best_waste = engine.trial_waste;
        best = j;
      }
    }
    if (best == -1 || engine.idle) break;
    // The same candidates, seed and limit as the trial: the same bar.
    filler.context.first_stock = best;
    if (!filler.Prepare(K[best], StagnationProgress, AppendSingleBar)) break;
    const int32_t before = filler.BarCount();
    filler.Run();
    // Should the repeat ever cut nothing, stopping keeps the earlier bars intact
    // and the loop finite.
    if (filler.BarCount() == before) break;
    filler.AssignLastBar(best);
    used[static_cast<size_t>(best)] = filler.BarCount() - 1;
  }
  plan.RecomputeUsedTotals();
}

void FillStockInOrder(TSegra& engine, SolutionSegra& plan, const part1d_array& P,
                      const stock1d_array& K) {
  BarFiller filler(engine, plan, P, K);
  for (int32_t q = 0; q < K.count; ++q) {
    Raise(engine.OnNewBar);
    if (engine.idle) {
      engine.result_kept = false;
      break;
    }
    filler.context.first_stock = q;
    if (!filler.Prepare(K[q], StagnationProgress, AppendSingleBar)) break;
    if (filler.fit > 0) {
      const int32_t before = filler.BarCount();
      filler.Run();
      if (filler.BarCount() != before) filler.AssignLastBar(q);
    }
  }
  plan.RecomputeUsedTotals();
}

}  // namespace segra
