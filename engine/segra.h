#pragma once
// Segra: a one-dimensional cutting-stock optimiser.
//
// Load the pieces to cut and the stock bars, choose the settings, wire the
// events you need, call Optimize() and read the plan back from inside OnFinish:
//
//   segra::TSegra engine;
//   engine.SetStockCount(1);
//   engine.SetStock(0, 6000, /*id=*/1);
//   engine.SetPartCount(2);
//   engine.SetPart(0, 2500, 45, 45, /*id=*/10);
//   engine.SetPart(1, 1800, 90, 90, /*id=*/11);
//   engine.SetSawWidth(4);
//   engine.OnFinish = {[](void* self) { /* call the getters here */ }, &my_state};
//   engine.Optimize();
//
// Lengths (pieces, bars, saw width, profile height) are 32-bit integers in the
// caller's unit, each up to 2^31 - 1. Every sum of lengths (the plan's totals,
// the strategy statistics) is 64-bit, so plans total exactly however many such
// bars they use.
//
// Everything runs on the caller's thread; the events are called from inside
// Optimize(). While a run is in progress (its events included) every setter
// and Optimize itself do nothing; only RequestStop may also come from another
// thread. The plan exists only while OnFinish (or OnAfterLengthSearched) is
// being handled: afterwards the engine clears it. OnProgress tells, before
// each strategy, which one starts and the best plan so far (TSegraProgress).
//
// The installed headers are this one, the records it holds (records.h), the
// angle and tolerance helpers (angles.h, compare.h), the plan checker
// (plan_check.h) and the lower bound (bounds/lower_bound.h). The settings and
// the input lists are public fields, to read; the results come through the
// getters. The run's working state (its plan, the generator, the strategies'
// counters) is the engine's own and not installed.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "api/solve.h"
#include "records.h"

namespace segra {

struct SolutionSegra;
struct TRunState;

// A caller's callback with the caller's data; an unset event is not raised.
struct TSegraEvent {
  void (*callback)(void* data) = nullptr;
  void* data = nullptr;
};

inline void Raise(const TSegraEvent& event) {
  if (event.callback) event.callback(event.data);
}

// Where a run stands, handed to OnProgress. The run plans in passes: one per
// stock group and candidate stock length, doubled when pieces are angled (the
// pieces as given, then an angle-adjusted copy). Each pass runs the strategies
// that suit its input, one after another, and keeps the best plan.
struct TSegraProgress {
  int32_t strategy = -1;           // number of the strategy starting (StrategyName), -1 before the first
  int32_t strategy_position = 0;   // its place among the strategies of this pass, from 1
  int32_t strategy_count = 0;      // the strategies this pass runs
  int32_t pass = 0;                // this pass, from 1
  int32_t passes = 0;              // passes planned; stock groups run out early once every piece is cut
  int32_t best_bars = -1;          // the best plan of the run so far (earlier stock groups' bars
                                   // included, a pass's own only once it beats the passes before):
                                   // bars, -1 while there is none,
  int32_t best_unplaced = 0;       // pieces it leaves out,
  int64_t best_stock_used = 0;     // stock length it uses (the engine's lengths)
  double best_cost = 0.0;          // and its stock cost
  double elapsed_seconds = 0.0;    // since Optimize() began
};

// A caller's callback for OnProgress with the caller's data.
struct TSegraProgressEvent {
  void (*callback)(const TSegraProgress& progress, void* data) = nullptr;
  void* data = nullptr;
};

// Statistics of one strategy in the last run; -1 until it has run. The
// lengths are sums over every run of the strategy, hence 64-bit.
struct TStrategyStats {
  int64_t placed_length = -1;
  int64_t used_length = -1;
  double seconds = -1.0;
  double total_waste = -1.0;
  double total_cost = -1.0;
};

inline constexpr int kStrategySlots = 26;

// A short human name for a strategy number ("first fit, longest stock first"),
// for progress displays and reports; "" for numbers that are never used.
const char* StrategyName(int32_t number);

// Most candidate lengths one stock-length search tries (SetLengthSearch).
inline constexpr int32_t kMaxLengthSearchCandidates = 1000;

class TSegra {
 public:
  TSegra();
  ~TSegra();
  TSegra(const TSegra&) = delete;
  TSegra& operator=(const TSegra&) = delete;

  // --- Input. Setters act only while no run is in progress; count setters
  // discard earlier records.
  void SetStockCount(int count);
  void SetStock(int index, int length, int id);
  void GetStock(int index, int& length, int& id);
  void SetPartCount(int count);
  // Angles outside (1e-6, 179.999999) make both angles of the piece 90.
  // A piece shorter than 1 is kept in the list but never placed.
  void SetPart(int index, int length, double angle1, double angle2, int id);
  void GetPartCount(int& count);
  void GetPart(int index, int& length, double& angle1, double& angle2, int& id);

  // --- Settings. All act only while no run is in progress; invalid values
  // are ignored (or clamped, as noted).
  void SetSawWidth(int width);         // negative -> 0
  void SetProfileHeight(int height);   // <= 0 -> 0
  void SetSeed(int seed);
  void SetEffortLevel(int level);      // 1 .. 200; above 200 -> 200
  void SetObjective(int objective);    // 0 least waste, 1 least cost, 2 most value
  void SetMaxPartsPerBar(int count);   // 0 = no limit
  void SetForbiddenLeftover(int min, int max);  // leftover may not lie strictly between
  void SetJointAllowance(double allowance);  // 0 .. 2^31 - 1
  void SetTolerance(double tolerance);
  void SetOrientations(int mirrored, int reversed, int swapped);
  // Candidate stock lengths min, min + step, ... up to max, starting no lower
  // than the longest piece; one run only. A run tries at most
  // kMaxLengthSearchCandidates of them: a step that would try more is widened
  // to the smallest step that keeps within that number. Widened, not refused,
  // because the engine has no way to report a refusal, and a search that did
  // nothing would end like one where no length fits; the coarser search still
  // plans, and GetLengthSearchProgress shows the lengths it tries.
  void SetLengthSearch(int min, int max, int step);
  void SetPartGroup(int index, int group);
  void SetPartValue(int index, double value);
  void SetStockGroup(int index, int group);
  void SetStockCost(int index, double cost);
  // The improvement search after the strategies (engine/improve/improve.h):
  // off by default, so that a run is the described one.
  void SetImprove(bool on);            // idle only
  // A wall-clock cap on the whole Optimize, strategies and improvement
  // search alike; 0 = none (the default). When it passes, the run ends at its
  // next check as after RequestStop, with the best plan so far, and
  // TimeLimitReached says so. Opt in only: a plan cut short by the clock
  // depends on the machine. Negative or not finite values are ignored. Idle only.
  void SetTimeLimit(double seconds);

  // --- The run: plans the cut and raises OnFinish before it returns. A call
  // while a run is in progress (from one of its events) does nothing. Should
  // a callback throw, the run ends there: the engine is left at rest (idle, no
  // plan, the length search consumed, the caller's stock list even when a
  // length search had replaced it) and the exception reaches the caller.
  void Optimize();

  // Asks the run in progress to end at its next check (before each strategy,
  // each bar, each genetic generation and each candidate length) with the
  // best plan found so far; OnFinish is raised as usual. Safe from an event
  // and from another thread. Every run starts without a request, so one made
  // while no run is in progress is dropped.
  void RequestStop() { stop_requested_.store(true, std::memory_order_relaxed); }
  bool StopRequested() const { return stop_requested_.load(std::memory_order_relaxed); }
  // The strategies' check between their steps: true when they should end now
  // (a stop request, or the time limit has passed).
  bool Stopping() const;

  // --- Results: valid only while idle inside OnFinish / OnAfterLengthSearched.
  void GetTotalWaste(double& waste);
  void GetBarCount(int& count);
  void GetBarPartCount(int bar, int& count, int& stock_index, int& stock_id);
  void GetBarPart(int bar, int position, int& stock_index, int& piece_index, int& mirrored,
                  int& reversed, int& swapped, int& stock_id, int& piece_id);
  void GetBarWaste(int bar, double& waste, int& stock_index, int& stock_id);
  // Bar -1, stock index -1 and stock id -1 for an unplaced piece, when no plan
  // exists, and during a run outside those events.
  void GetPartPlacement(int index, int& bar, int& id, int& stock_index, int& stock_id);
  // Inside OnAfterLengthSearched: the candidate length just searched, how many
  // candidates are done (this one included) and how many the search tries in
  // all. Zeros everywhere else.
  void GetLengthSearchProgress(int& length, int& done, int& total);
  // What the last run leaves beside the plan, readable from its events and
  // after it returns: the strategy whose plan was kept (-1 = none), each
  // strategy's statistics, and whether the time limit ended the run.
  int32_t BestStrategy() const;
  const std::array<TStrategyStats, kStrategySlots>& StrategyStats() const;
  bool TimeLimitReached() const;
  // A lower bound the last run's improvement search proved on the stock any
  // plan of the same input needs (stock length less trim, or cost under
  // least cost; 0: none): at least the plan's figure when it proved the plan
  // optimal.
  double ProvenStockBound() const;
  // The plan itself, for the engine's own tests and tools (its type is the
  // engine's own); callers read it through the getters above.
  const SolutionSegra& Solution() const;

  // --- Events.
  TSegraEvent OnNewBar;               // before each further bar of a bar-by-bar strategy
  TSegraEvent OnFinish;               // once at the end of every run
  TSegraEvent OnNewStrategy;          // before each strategy
  TSegraEvent OnAfterLengthSearched;  // after each candidate stock length
  // Beside the events above: before each strategy, with where the run stands.
  TSegraProgressEvent OnProgress;
  // The latest of it, readable from any event handler.
  const TSegraProgress& Progress() const;

  // --- Settings as set above, and the input lists; read them freely, change
  // them through the setters.
  int32_t objective = 0;
  int32_t max_parts_per_bar = 0;
  part1d_array parts;
  stock1d_array stock;
  int32_t forbidden_leftover_min = 0;
  int32_t forbidden_leftover_max = 0;
  double joint_allowance = 0.0;
  int32_t profile_height = 0;
  int32_t saw_width = 0;
  double tolerance = 1e-5;
  int32_t allow_mirrored = 1;
  int32_t allow_reversed = 1;
  int32_t allow_swapped = 1;
  int32_t effort_level = 1;
  bool idle = true;  // no run in progress, or one of its events that may read the plan
  int32_t seed = 0;
  int32_t length_search_min = 0;
  int32_t length_search_max = 0;
  int32_t length_search_step = 1;
  bool improve = false;
  double time_limit = 0.0;

  // The run's working state and its results (run_state.h, the engine's own
  // header): the plan, the single-bar optimiser, the generator, the statistics
  // and the strategies' counters. For the engine's parts and its tests.
  TRunState& State() { return *state_; }
  const TRunState& State() const { return *state_; }

 private:
  bool HasBar(int bar) const;
  // The setters' guard: no run in progress (idle alone is true in some events).
  bool Accepting() const;
  std::unique_ptr<TRunState> state_;
  std::atomic<bool> stop_requested_{false};
  int32_t StockId(int32_t stock_index) const;
};

/// Hands every option the engine takes to `engine` through its setters:
/// stock lengths searched less the trim, as the engine's bars are the stock
/// less the trim. The trim itself and Options::min_remnant are the caller's
/// to apply (Solve does). Call on an idle engine.
void ApplyOptions(TSegra& engine, const Options& options);

}  // namespace segra
