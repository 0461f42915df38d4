/*
 * Runs the cutting heuristics suited to a job one after another and leaves the plan its comparison
 * rules select in the caller's solution. RunStrategies walks Drive twice: a dry pass that counts
 * the strategies for the progress display, then a real one in which Driver::Run fills a scratch
 * plan, records statistics and copies it over the kept plan if its keep rule allows. The
 * strategies share the engine's run state, so the orderings and the same_group and same_stock_cost
 * flags must be ready beforehand. The best-progress functions carry the figures of earlier stock
 * groups, and a held floor, into what callbacks see.
 */
#include "strategies/run_strategies.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "clock.h"
#include "compare.h"
#include "lp/applegate.h"
#include "run_state.h"
#include "engine.h"
#include "singlebar/resequence.h"
#include "singlebar/single_bar_optimization.h"
#include "strategies/bar_by_bar.h"
#include "strategies/direct_placement.h"
#include "strategies/permutation_search.h"

namespace segra {

namespace {

// Compared with a strict greater-than: 30000 pieces still get the full set of strategies, 30001
// skip the fills, the permutation search and both first fits.
constexpr int32_t kLargeInput = 30000;
constexpr int32_t kUnlimitedExactFill = 1000000000;

// When a trial replaces the kept plan: kTake without any comparison; the other three only if it is
// better. kCompare also needs result_kept or a kept plan without bars, kCompareLarge accepts a
// large input as a further reason, and kCompareAlways needs nothing more.
enum class Keep { kTake, kCompare, kCompareLarge, kCompareAlways };

// The state one driver call shares between its strategies.
struct Driver {
  Engine& engine;
  SolutionSegra& kept;
  // Reused by each strategy and Reset before each run. Its counts must be set before the first
  // real run; a counting pass never touches it.
  SolutionSegra trial;
  bool large = false;
  // A counting pass takes every decision of a real one but runs nothing, so
  // the progress can say how many strategies the real pass runs.
  bool counting = false;
  int32_t counted = 0;

  // Runs strategy k: optional event, the stop test, reset, optional exact-fill
  // limit, re-seed, the heuristic, statistics and the keep rule.
  template <class Heuristic>
  void Run(int32_t k, bool raise, int32_t exact_fill_limit, Keep keep, Heuristic&& heuristic) {
    // Comes before the stop test, so a stop in force once the callback returns keeps the strategy
    // from starting. It also comes before the counting test, which is why RunStrategies clears the
    // event for its dry pass.
    if (raise) Raise(engine.OnNewStrategy);
    if (engine.Stopping()) return;
    // A counting pass leaves here, before the trial plan, the exact-fill limit or the random state
    // is touched.
    if (Announce(k)) return;
    trial.Reset();
    // Zero is a real limit, used by the greedy fills; only a negative value keeps the limit set by
    // an earlier strategy.
    if (exact_fill_limit >= 0) engine.State().single_bar->SetExactFillLimit(exact_fill_limit);
    const int64_t start = MillisecondClock();
    // Re-seeding per strategy makes its random sequence independent of which strategies ran before
    // it.
    engine.State().random.Seed(engine.seed);
    heuristic(trial);
    // Recorded before the keep decision, so the time and totals of a rejected trial count too.
    RecordStrategyStats(engine, k, trial, start);
    bool copy = false;
    switch (keep) {
      case Keep::kTake: copy = true; break;
      // A kept plan without bars means no strategy could run before (pieces
      // of several groups skip the bar-by-bar fills): a complete plan then
      // beats cutting nothing.
      case Keep::kCompare: copy = (engine.State().result_kept || kept.bars.empty()) && Better(); break;
      case Keep::kCompareLarge:
        copy = (engine.State().result_kept || large || kept.bars.empty()) && Better();
        break;
      case Keep::kCompareAlways: copy = Better(); break;
    }
    if (copy) {
      kept.CopyFrom(trial);
      engine.State().best_strategy = k;
      KeepProgress();
    }
  }

  // Counts strategy k, or tells the caller it starts; true when counting.
  bool Announce(int32_t k) {
    // Counted in both passes, so the real pass reports 1-based positions that match the total
    // found by the dry one.
    ++counted;
    if (counting) return true;
    engine.State().progress.strategy_position = counted;
    RaiseProgress(engine, k);
    return false;
  }

  void KeepProgress() { SetBestProgress(engine, kept); }

  bool Better() const { return IsBetterThan(trial, kept, engine.objective, engine.tolerance); }

  // Re-sequences the kept plan's bars in place (pieces not all square-cut).
  void Resequence(const part1d_array& P) {
    // Unlike Run, this tests no stop request and uses no trial plan: callers check Stopping first,
    // and the kept plan itself is changed.
    if (Announce(kResequenceBars)) return;
    const int64_t start = MillisecondClock();
    engine.State().random.Seed(engine.seed);
    const bool changed = ResequenceBars(engine, kept);
    // The new orders keep the waste of the old ones until evaluated; a plan
    // must report what its bars really leave, so evaluate them now.
    if (changed) ReevaluateBars(engine, kept, P);
    // Recorded even when no bar changed; best_strategy and the progress figures move only on a
    // change.
    RecordStrategyStats(engine, kResequenceBars, kept, start);
    if (changed) engine.State().best_strategy = kResequenceBars;
    if (changed) KeepProgress();
  }
};

constexpr int32_t kNoLimit = -1;  // leave the exact-fill limit as it is
// Multiplied by effort_level: effort 3 allows 6e9 cells.
constexpr double kLpPricingCellsPerEffort = 2e9;

}  // namespace

namespace {

// For the display only: fewer pieces left out, then the objective's
// measure, less stock, fewer bars; none is no plan at all.
bool ShowsBetter(const TSegraProgress& a, const TSegraProgress& b, int32_t objective) {
  // A negative bar count marks a missing plan. Testing a first means that two missing plans
  // compare as not better, and the stale figures beside the marker are never read.
  if (a.best_bars < 0) return false;
  if (b.best_bars < 0) return true;
  if (a.best_unplaced != b.best_unplaced) return a.best_unplaced < b.best_unplaced;
  if (objective == 1 && a.best_cost != b.best_cost) return a.best_cost < b.best_cost;
  if (a.best_stock_used != b.best_stock_used) return a.best_stock_used < b.best_stock_used;
  return a.best_bars < b.best_bars;
}

// Copies only the plan figures; strategy number, position, count and elapsed time in the target
// stay as they are.
void CopyBest(const TSegraProgress& from, TSegraProgress& to) {
  to.best_bars = from.best_bars;
  to.best_unplaced = from.best_unplaced;
  to.best_stock_used = from.best_stock_used;
  to.best_cost = from.best_cost;
}

}  // namespace

void SetBestProgress(Engine& engine, const SolutionSegra& best) {
  TRunState& run = engine.State();
  TSegraProgress& p = run.progress;
  int32_t unplaced = 0;
  for (const int32_t stock : best.part_stock) unplaced += stock == -1 ? 1 : 0;
  // A later stock group's plan leaves out what the earlier groups cut.
  p.best_bars = best.bars.count() + run.earlier.bars;
  // The unplaced count still includes pieces cut for earlier groups, so those are subtracted. With
  // 50 entries at -1 and 40 pieces placed earlier, 10 are reported.
  p.best_unplaced = unplaced - run.earlier.placed;
  p.best_stock_used = best.used_length + run.earlier.stock_used;
  p.best_cost = best.total_cost + run.earlier.cost;
  // Keeps the display from falling behind the held plan while a weaker one is being built; on a
  // tie the new figures stay.
  if (run.has_floor && ShowsBetter(run.floor, p, engine.objective)) CopyBest(run.floor, p);
}

// Without a floor only the bar count is reset, which is enough because ShowsBetter looks at it
// first.
void ResetBestProgress(Engine& engine) {
  TRunState& run = engine.State();
  if (run.has_floor) CopyBest(run.floor, run.progress);
  else run.progress.best_bars = -1;
}

// SetBestProgress still applies an older floor here, so holding again can raise the floor but not
// lower it.
void HoldBestProgress(Engine& engine, const SolutionSegra& best) {
  TRunState& run = engine.State();
  SetBestProgress(engine, best);
  run.floor = run.progress;
  run.has_floor = true;
}

void ReleaseBestProgress(Engine& engine) { engine.State().has_floor = false; }

void RaiseProgress(Engine& engine, int32_t k) {
  TSegraProgress& p = engine.State().progress;
  p.strategy = k;
  p.elapsed_seconds = static_cast<double>(MillisecondClock() - engine.State().run_start_ms) * 0.001;
  if (engine.OnProgress.callback) engine.OnProgress.callback(p, engine.OnProgress.data);
}

void RunLPStrategy(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                   const stock1d_array& K0) {
  TApplegate lp;
  // The improvement search runs its own column generation on the same job,
  // so with it on the strategy's exact pricing gets a work limit (cells, of
  // which the search fills 0.5e9 to 2e9 a second) instead of running for
  // minutes on long bars.
  if (engine.improve) lp.exact_pricing_cells_left = kLpPricingCellsPerEffort * engine.effort_level;
  Raise(engine.OnNewStrategy);
  lp.RunLP(engine, plan, P, K0, engine.saw_width, engine.effort_level,
           engine.forbidden_leftover_min, engine.forbidden_leftover_max);
}

const char* StrategyName(int32_t number) {
  switch (number) {
    case kFillSingleLengthLimited: return "bar by bar, exact fill";
    case kFillSingleLengthGreedy: return "bar by bar, greedy fill";
    case kFillSingleLengthQuick: return "bar by bar, quick";
    case kFillBestLengthShortest: return "best stock length per bar, shortest first";
    case kFillBestLengthLongest: return "best stock length per bar, longest first";
    case kFillBestLengthGreedy: return "best stock length per bar, greedy fill";
    case kFillStockShortest: return "stock in order, shortest first";
    case kFillStockLongest: return "stock in order, longest first";
    case kFillStockCheapest: return "stock in order, cheapest first";
    case kFillStockCheapestRate: return "stock in order, cheapest per length first";
    case kLinearProgram: return "linear programming";
    case kPermutationSearch: return "permutation search for value";
    case kImprovementSearch: return "improvement search";
    case kFirstFitShortest: return "first fit, shortest stock first";
    case kFirstFitLongest: return "first fit, longest stock first";
    case kBestFitWindow: return "best fit";
    case kFirstFitConsolidate: return "first fit with consolidation";
    case kResequenceBars: return "re-sequencing of angled bars";
    default: return "";
  }
}

// Counts runs of adjacent equal lengths, not distinct values: a length present in two groups of a
// group-sorted ordering counts twice. An empty ordering gives 0 runs and returns false.
bool CountStockLengths(const stock1d_array& ordering, int32_t& runs) {
  runs = 0;
  for (int32_t i = 0; i < ordering.count; ++i)
    if (i == 0 || ordering[i].length != ordering[i - 1].length) ++runs;
  return runs == 1;
}

void RecordStrategyStats(Engine& engine, int32_t k, const SolutionSegra& plan, int64_t start_ms) {
  TStrategyStats& slot = engine.State().strategy_stats[k];
  const double seconds = static_cast<double>(MillisecondClock() - start_ms) * 0.001;
  // A field at -1 has no value yet, so the first result replaces it; adding would leave the total
  // one short. Later runs of the same strategy accumulate.
  auto add_int = [](int64_t& field, int64_t value) {
    if (field == -1) field = value;
    else field += value;
  };
  auto add_double = [](double& field, double value) {
    if (SameValue(field, -1, 1e-6)) field = value;
    else field += value;
  };
  add_int(slot.placed_length, plan.placed_length);
  add_int(slot.used_length, plan.used_length);
  add_double(slot.seconds, seconds);
  add_double(slot.total_waste, plan.total_waste);
  add_double(slot.total_cost, plan.total_cost);
}

// Puts the longest piece first on each bar whose pieces all have angles of exactly 90; a bar with
// any other angle keeps its order. Placements are looked up by their part number, so `pieces` must
// be the full list that number indexes, not a sorted working list.
void OrderSquareBars(SolutionSegra& plan, const part1d_array& pieces) {
  for (const auto& bar_ptr : plan.bars) {
    BarUtilization& bar = *bar_ptr;
    if (bar.count <= 1) continue;
    bool square = true;
    for (int32_t k = 0; k < bar.count && square; ++k) {
      const part1d& p = pieces[bar.placements[static_cast<size_t>(k)].part];
      square = p.angle1 == 90.0 && p.angle2 == 90.0;
    }
    if (!square) continue;
    auto length = [&](int32_t k) { return pieces[bar.placements[static_cast<size_t>(k)].part].length; };
    // Exchange sort on whole placements: lengths 300, 500, 700 become 500, 300, 700, then 700,
    // 300, 500, then 700, 500, 300. The work grows with the square of the pieces on a bar.
    for (int32_t j = 0; j + 1 < bar.count; ++j)
      for (int32_t m = j + 1; m < bar.count; ++m)
        if (length(m) > length(j))
          std::swap(bar.placements[static_cast<size_t>(j)], bar.placements[static_cast<size_t>(m)]);
  }
}

// True for an empty list. Angles within 1e-5 of 90 pass, a looser test than the exact one in
// OrderSquareBars.
bool AllSquareCut(const part1d_array& pieces) {
  for (int32_t i = 0; i < pieces.count; ++i)
    if (!SameValue(pieces[i].angle1, 90.0, 1e-5) || !SameValue(pieces[i].angle2, 90.0, 1e-5))
      return false;
  return true;
}

namespace {

// Both passes go through here, so each decision must rest on inputs that are the same in both, not
// on a plan a strategy has produced; otherwise the announced count would differ from the
// strategies run.
void Drive(Driver& d, const part1d_array& P, const stock1d_array& K0, const stock1d_array& K1,
           const stock1d_array& K2, const stock1d_array& K3) {
  Engine& engine = d.engine;
  // The counting pass may have left this true.
  engine.State().result_kept = false;

  const int32_t n = P.count;
  d.large = n > kLargeInput;
  int32_t D = 0;
  CountStockLengths(K0, D);
  // The product is formed in 64 bits: n * D can pass 2^31 with many lengths.
  const int64_t product = static_cast<int64_t>(n) * D;
  // Shares a budget of 1e9 over pieces times length runs: 200 pieces and 5 runs give a limit of
  // 1000000. A product of 1 gives 1e9, which still fits 32 bits, and an empty job gives 0 instead
  // of a division by zero.
  const int32_t L1 = product > 0 ? static_cast<int32_t>(1000000000.0 / static_cast<double>(product)) : 0;
  const bool window = engine.forbidden_leftover_min != 0 || engine.forbidden_leftover_max != 0;
  const bool square = AllSquareCut(P);
  const bool same_group = engine.State().same_group;

  // These factories return closures that hold the orderings by reference; that works because each
  // is run at once, while Drive's arguments are alive.
  auto fill_single = [&](const stock1d_array& K) {
    return [&engine, &K, &P](SolutionSegra& plan) { FillSingleLength(engine, plan, K, P); };
  };
  auto fill_best = [&](const stock1d_array& K, int32_t limit) {
    return [&engine, &K, &P, limit](SolutionSegra& plan) { FillBestLength(engine, plan, P, K, limit); };
  };
  auto fill_in_order = [&](const stock1d_array& K) {
    return [&engine, &K, &P](SolutionSegra& plan) { FillStockInOrder(engine, plan, P, K); };
  };
  auto lp = [&](SolutionSegra& plan) { RunLPStrategy(engine, plan, P, K0); };

  // With a forbidden leftover range only an exact fill without a practical limit runs, followed by
  // the linear program or re-sequencing; the first-fit and best-fit strategies are left out.
  if (window) {
    if (D == 1) {
      if (same_group)
        d.Run(kFillSingleLengthLimited, true, kUnlimitedExactFill, Keep::kTake, fill_single(K0));
    } else {
      Raise(engine.OnNewStrategy);
      if (same_group) {
        d.Run(kFillBestLengthShortest, false, kUnlimitedExactFill, Keep::kTake,
              fill_best(K0, kUnlimitedExactFill));
        engine.State().result_kept = true;
      }
    }
    if (!engine.Stopping()) {
      if (square) {
        if (same_group && engine.max_parts_per_bar == 0)
          d.Run(kLinearProgram, true, kNoLimit, Keep::kCompareLarge, lp);
      } else {
        d.Resequence(P);
      }
    }
  } else {
    if (!d.large) {
      if (D == 1) {
        if (same_group) d.Run(kFillSingleLengthLimited, true, L1, Keep::kTake, fill_single(K0));
        if (same_group && !engine.Stopping()) {
          // From here a plan counts as kept, so the following kCompare runs may replace it when
          // they are better.
          engine.State().result_kept = true;
          d.Run(kFillSingleLengthGreedy, true, 0, Keep::kCompare, fill_single(K0));
        }
        if (same_group && !engine.Stopping()) {
          engine.State().result_kept = true;
          d.Run(kFillSingleLengthQuick, true, 0, Keep::kCompare,
                [&](SolutionSegra& plan) { FillSingleLengthQuick(engine, plan, K0, P); });
        }
      } else {
        Raise(engine.OnNewStrategy);
        if (same_group) {
          d.Run(kFillBestLengthShortest, false, L1, Keep::kTake, fill_best(K0, L1));
          engine.State().result_kept = true;
          d.Run(kFillBestLengthLongest, false, L1, Keep::kCompare, fill_best(K1, L1));
          d.Run(kFillBestLengthGreedy, true, 0, Keep::kCompare, fill_best(K1, 0));
        }
        if (same_group && !engine.Stopping()) {
          engine.State().result_kept = true;
          d.Run(kFillStockShortest, true, L1, Keep::kCompare, fill_in_order(K0));
          d.Run(kFillStockLongest, true, L1, Keep::kCompare, fill_in_order(K1));
        }
        // K2 and K3 are filled only under objective 1, so they must not be walked otherwise. With
        // equal costs throughout, the cost orders are skipped.
        const bool by_cost = engine.objective == 1 && !engine.State().same_stock_cost;
        if (same_group && !engine.Stopping() && by_cost) {
          engine.State().result_kept = true;
          d.Run(kFillStockCheapest, true, L1, Keep::kCompare, fill_in_order(K2));
        }
        if (same_group && !engine.Stopping() && by_cost) {
          engine.State().result_kept = true;
          d.Run(kFillStockCheapestRate, true, L1, Keep::kCompare, fill_in_order(K3));
        }
      }
    }
    if (!engine.Stopping()) {
      if (square) {
        if (same_group && engine.max_parts_per_bar == 0)
          d.Run(kLinearProgram, true, kNoLimit, Keep::kCompareLarge, lp);
        if (engine.objective == 2 && same_group) {
          Raise(engine.OnNewStrategy);
          if (!d.large)
            d.Run(kPermutationSearch, false, kNoLimit, Keep::kCompare,
                  [&](SolutionSegra& plan) { PermutationSearch(engine, plan, P, K0); });
        }
        // The two first-fit runs do not ask for a single group, so they can give a plan to a job
        // whose pieces span several groups, which the fills above skip.
        Raise(engine.OnNewStrategy);
        if (!d.large)
          d.Run(kFirstFitShortest, false, kNoLimit, Keep::kCompare, [&](SolutionSegra& plan) {
            FirstFit(engine, plan, P, K0, engine.max_parts_per_bar, engine.saw_width);
          });
        Raise(engine.OnNewStrategy);
        // K1 runs longest first within a group, so for one group equal ends mean a single length,
        // and this run is skipped. The count test guards the index into an empty ordering.
        if (!d.large && K1.count > 0 && K1[0].length != K1[K1.count - 1].length)
          d.Run(kFirstFitLongest, false, kNoLimit, Keep::kCompareAlways, [&](SolutionSegra& plan) {
            FirstFit(engine, plan, P, K1, engine.max_parts_per_bar, engine.saw_width);
          });
        // At effort 5 this runs for up to 500 pieces and bars together; the consolidation below
        // then allows up to 50 bars.
        if (same_group && !engine.Stopping() && n + K0.count <= engine.effort_level * 100)
          d.Run(kBestFitWindow, true, kNoLimit, Keep::kCompare,
                [&](SolutionSegra& plan) { BestFitWindow(engine, plan, P, K0); });
        if (same_group && !engine.Stopping() && K0.count <= engine.effort_level * 10)
          d.Run(kFirstFitConsolidate, true, kNoLimit, Keep::kCompare,
                [&](SolutionSegra& plan) { FirstFitConsolidate(engine, plan, P, K0); });
      } else {
        d.Resequence(P);
      }
    }
  }
}

}  // namespace

// `kept` must arrive with its counts set, since the trial plan takes its own from it.
void RunStrategies(Engine& engine, SolutionSegra& kept, const part1d_array& P,
                   const stock1d_array& K0, const stock1d_array& K1, const stock1d_array& K2,
                   const stock1d_array& K3) {
  {
    // The counting pass raises no event: OnNewStrategy is set aside meanwhile.
    const TSegraEvent announce = engine.OnNewStrategy;
    engine.OnNewStrategy = {};
    SolutionSegra unused;
    Driver count{engine, unused, {}, false, true};
    Drive(count, P, K0, K1, K2, K3);
    engine.OnNewStrategy = announce;
    engine.State().progress.strategy_count = count.counted;
    // Clears figures left from before, so the first progress callback shows no plan, or the held
    // floor.
    ResetBestProgress(engine);
  }
  Driver d{engine, kept, {}, false};
  d.trial.SetCounts(kept.work_stock_count, kept.work_part_count, kept.stock_count,
                    kept.part_count);
  d.trial.Reset();
  Drive(d, P, K0, K1, K2, K3);
  // Done once on the final plan. It needs engine.parts, not P, because placements carry the
  // pieces' original index.
  OrderSquareBars(kept, engine.parts);
}

}  // namespace segra
