#pragma once
// The working state of a run: what Optimize, the strategies and the single-bar
// optimiser share while a run is under way, and the results it leaves (the
// plan, the statistics). Engine owns one and its parts reach it through
// Engine::State(). This header is the engine's own and is not installed: a
// caller sees the settings and the getters of segra.h, never this state.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "random.h"
#include "segra.h"
#include "solution.h"

namespace segra {

class TSingleBarOptimization;

struct TRunState {
  TRunState();
  ~TRunState();
  TRunState(const TRunState&) = delete;
  TRunState& operator=(const TRunState&) = delete;

  SolutionSegra solution;  // the plan of the current or last run
  TRandom random;          // the one generator, re-seeded before every strategy
  std::unique_ptr<TSingleBarOptimization> single_bar;  // draws from `random`
  bool same_group = true;  // facts about the working lists, set by the strategy ordering
  bool same_stock_cost = true;
  bool same_value = true;
  std::array<TStrategyStats, kStrategySlots> strategy_stats;
  int32_t best_strategy = -1;
  int32_t stock_group_count = 0;
  std::vector<int32_t> stock_group_last;
  int32_t length_search_candidate = 0;  // progress, set only during OnAfterLengthSearched
  int32_t length_search_done = 0;
  int32_t length_search_total = 0;
  bool time_limit_reached = false;  // the last run was ended by time_limit
  // A lower bound the last run's search proved on the cost of every plan of
  // the whole input (stock length, or cost under least cost), 0 when none.
  double proven_cost = 0.0;
  int64_t run_start_ms = 0;         // MillisecondClock at the start of the run
  int64_t deadline_ms = -1;         // MillisecondClock value the run ends at, -1 = none
  // True once the deadline has passed (and from then on for the whole run),
  // recording it in time_limit_reached; without a deadline it never reads
  // the clock, so a run without a time limit is the same on every machine.
  bool PastDeadline();
  TSegraProgress progress;          // the latest OnProgress record
  // The progress's best plan stands for the run, not for one pass: the bars
  // of the stock groups planned before add in (`earlier`), and while a pass
  // plans the same pieces again (the angle-adjusted variant, the next
  // candidate length), the better plan of the passes before (`floor`) shows.
  struct ProgressShare {
    int32_t bars = 0;
    int32_t placed = 0;  // pieces
    int64_t stock_used = 0;
    double cost = 0.0;
  };
  ProgressShare earlier;
  bool has_floor = false;
  TSegraProgress floor;

  // Working state of the strategies and the single-bar optimiser.
  bool result_kept = false;  // the driver's kept plan holds a strategy's result
  int32_t stagnant_generations = 0;  // genetic generations in a row without a new best
  int32_t stagnation_limit = 10;     // that many stagnant generations end a genetic search
  int32_t trial_part_count = 0;      // the last trial bar: its piece count,
  double trial_waste = 0.0;          // its waste (also summed by the quick fill),
  double trial_cost = 0.0;           // its stock cost
  double trial_value = 0.0;          // and its pieces' value
  int32_t search_nodes = 0;  // subsets evaluated by the permutation search so far
};

}  // namespace segra
