#pragma once
/// \file
/// Segra: a one-dimensional cutting-stock optimiser, through its described
/// interface, TSegra.
///
/// New code is better served by segra::Solve (api/solve.h): a job and options
/// in, a plan out as plain values that live as long as the caller keeps them,
/// with a status and the reasons for a refusal. TSegra is the interface the
/// engine was first described with, kept as it was: load the pieces and the
/// stock bars, choose the settings, wire the events you need, call Optimize()
/// and read the plan back from inside OnFinish:
///
///     segra::TSegra engine;
///     engine.SetStockCount(1);
///     engine.SetStock(0, 6000, /*id=*/1);
///     engine.SetPartCount(2);
///     engine.SetPart(0, 2500, 45, 45, /*id=*/10);
///     engine.SetPart(1, 1800, 90, 90, /*id=*/11);
///     engine.SetSawWidth(4);
///     engine.OnFinish = {[](void* self) { /* call the getters here */ }, &my_state};
///     engine.Optimize();
///
/// Lengths (pieces, bars, saw width, profile height) are 32-bit integers in
/// the caller's unit, each up to 2^31 - 1. Every sum of lengths (the plan's
/// totals, the strategy statistics) is 64-bit, so plans total exactly however
/// many such bars they use.
///
/// Everything runs on the caller's thread; the events are called from inside
/// Optimize(). While a run is in progress (its events included) every setter
/// and Optimize itself do nothing; only RequestStop may also come from another
/// thread. The plan exists only while OnFinish (or OnAfterLengthSearched) is
/// being handled: afterwards it is cleared. OnProgress tells, before each
/// strategy, which one starts and the best plan so far (TSegraProgress).
///
/// The installed headers are this one with the input it holds
/// (segra_input.h, records.h), the value-based entry (api/*.h), the angle and
/// tolerance helpers (angles.h, compare.h), the plan checker (plan_check.h)
/// and the lower bound (bounds/lower_bound.h). The run's working state is the
/// engine's own and not installed.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "api/solve.h"
#include "records.h"
#include "segra_input.h"

namespace segra {

class Engine;

/// A caller's callback with the caller's data; an unset event is not raised.
struct TSegraEvent {
  void (*callback)(void* data) = nullptr;  ///< called with `data`; nullptr: the event is not raised
  void* data = nullptr;                    ///< the caller's, handed back untouched
};

/// Calls `event`'s callback with its data, when it is set.
inline void Raise(const TSegraEvent& event) {
  if (event.callback) event.callback(event.data);
}

/// Where a run stands, handed to OnProgress. The run plans in passes: one per
/// stock group and candidate stock length, doubled when pieces are angled (the
/// pieces as given, then an angle-adjusted copy). Each pass runs the strategies
/// that suit its input, one after another, and keeps the best plan.
struct TSegraProgress {
  int32_t strategy = -1;           ///< number of the strategy starting (StrategyName), -1 before the first
  int32_t strategy_position = 0;   ///< its place among the strategies of this pass, from 1
  int32_t strategy_count = 0;      ///< the strategies this pass runs
  int32_t pass = 0;                ///< this pass, from 1
  int32_t passes = 0;              ///< passes planned; stock groups run out early once every piece is cut
  /// The best plan of the run so far (earlier stock groups' bars included, a
  /// pass's own only once it beats the passes before): its bars, -1 while
  /// there is none.
  int32_t best_bars = -1;
  int32_t best_unplaced = 0;       ///< pieces the best plan leaves out
  int64_t best_stock_used = 0;     ///< stock length the best plan uses (the engine's lengths, trim excluded)
  double best_cost = 0.0;          ///< the best plan's stock cost
  double elapsed_seconds = 0.0;    ///< since Optimize() began
};

/// A caller's callback for OnProgress with the caller's data.
struct TSegraProgressEvent {
  /// Called with where the run stands and `data`; nullptr: not raised.
  void (*callback)(const TSegraProgress& progress, void* data) = nullptr;
  void* data = nullptr;  ///< the caller's, handed back untouched
};

/// Statistics of one strategy in the last run; -1 until it has run. The
/// lengths are sums over every run of the strategy, hence 64-bit.
struct TStrategyStats {
  int64_t placed_length = -1;  ///< piece length its plans placed
  int64_t used_length = -1;    ///< stock length its plans used (the engine's lengths)
  double seconds = -1.0;       ///< time it ran, wall clock
  double total_waste = -1.0;   ///< its plans' waste
  double total_cost = -1.0;    ///< its plans' stock cost
};

/// The number of strategy slots: strategy numbers run from 0 to 25.
inline constexpr int kStrategySlots = 26;

/// A short human name for a strategy number ("first fit, longest stock first"),
/// for progress displays and reports; "" for numbers that are never used.
const char* StrategyName(int32_t number);

/// The engine through its described interface: the input and the settings
/// with their setters (TSegraInput), the run, the plan's getters and the
/// events.
///
/// Optimize hands the input to segra::Solve's run unchecked (TSegra takes
/// what it always took: a piece shorter than 1 is kept but never placed) and
/// raises the events from it. The getters read the plan the run leaves, while
/// it is readable: inside OnFinish and OnAfterLengthSearched.
class TSegra : public TSegraInput {
 public:
  /// An idle engine with no pieces, no stock and the default settings.
  TSegra();
  ~TSegra();
  /// Not copyable: the engine owns its run's working state, and the events
  /// carry the caller's data pointers.
  TSegra(const TSegra&) = delete;
  TSegra& operator=(const TSegra&) = delete;

  /// As SetLengthSearch, but says whether it took the range: false, changing
  /// nothing, during a run, for a step below 1, for a range that searches
  /// nothing (min below 1 or above max) and for one that SetLengthSearch would
  /// widen (more than kMaxLengthSearchCandidates lengths from min to max).
  bool TrySetLengthSearch(int min, int max, int step);

  /// The run: plans the cut and raises OnFinish before it returns. A call
  /// while a run is in progress (from one of its events) does nothing. Should
  /// a callback throw, the run ends there: the engine is left at rest (idle,
  /// no plan, the length search consumed, the caller's stock list even when a
  /// length search had replaced it) and the exception reaches the caller.
  /// After a run with a length search the stock list holds the bars of the
  /// chosen length.
  void Optimize();

  /// Asks the run in progress to end at its next check (before each
  /// strategy, each bar, each genetic generation and each candidate length)
  /// with the best plan found so far; OnFinish is raised as usual. Safe from
  /// an event and from another thread. Every run starts without a request,
  /// so one made while no run is in progress is dropped.
  void RequestStop() { stop_requested_.store(true, std::memory_order_relaxed); }
  /// Whether a stop was requested since the run in progress (or the last
  /// one) began.
  bool StopRequested() const { return stop_requested_.load(std::memory_order_relaxed); }

  /// The plan's total waste; 0 while not idle.
  void GetTotalWaste(double& waste);
  /// The plan's number of bars; 0 while not idle.
  void GetBarCount(int& count);
  /// Bar `bar`'s piece count, stock index and stock id; while not idle count
  /// := 0 and the rest untouched; untouched for a bar outside the plan.
  void GetBarPartCount(int bar, int& count, int& stock_index, int& stock_id);
  /// The piece at `position` (cutting order) of bar `bar`: the bar's stock
  /// index and id, the piece's index and id, and its orientation flags (0 or
  /// 1). Outputs untouched unless idle with bar and position in the plan.
  void GetBarPart(int bar, int position, int& stock_index, int& piece_index, int& mirrored,
                  int& reversed, int& swapped, int& stock_id, int& piece_id);
  /// Bar `bar`'s leftover, stock index and stock id; untouched unless idle
  /// with the bar in the plan.
  void GetBarWaste(int bar, double& waste, int& stock_index, int& stock_id);
  /// Where piece `index` is cut: its bar, stock index and stock id, and the
  /// piece's id. Bar -1, stock index -1 and stock id -1 for an unplaced
  /// piece, when no plan exists, and during a run outside those events.
  void GetPartPlacement(int index, int& bar, int& id, int& stock_index, int& stock_id);
  /// Inside OnAfterLengthSearched: the candidate length just searched, how
  /// many candidates are done (this one included) and how many the search
  /// tries in all. Zeros outside a run.
  void GetLengthSearchProgress(int& length, int& done, int& total);
  /// The strategy whose plan the last run kept, -1 for none; readable from
  /// its events and after it returns, as are the three below.
  int32_t BestStrategy() const;
  /// Each strategy's statistics in the last run, by strategy number.
  const std::array<TStrategyStats, kStrategySlots>& StrategyStats() const;
  /// Whether the time limit ended the last run.
  bool TimeLimitReached() const;
  /// A lower bound the last run's improvement search proved on the stock any
  /// plan of the same input needs (stock length less trim, or cost under
  /// least cost; 0: none): at least the plan's figure when it proved the plan
  /// optimal.
  double ProvenStockBound() const;

  TSegraEvent OnNewBar;               ///< before each further bar of a bar-by-bar strategy
  TSegraEvent OnFinish;               ///< once at the end of every run; the plan is readable
  TSegraEvent OnNewStrategy;          ///< before each strategy
  TSegraEvent OnAfterLengthSearched;  ///< after each candidate stock length; its plan is readable
  /// Beside the events above: before each strategy, with where the run stands.
  TSegraProgressEvent OnProgress;
  /// The latest OnProgress record, readable from any event handler.
  const TSegraProgress& Progress() const;

 private:
  bool HasBar(int bar) const;
  int32_t StockId(int32_t stock_index) const;
  friend Engine& EngineOf(TSegra& segra);
  std::unique_ptr<Engine> engine_;
  std::atomic<bool> stop_requested_{false};
};

/// Hands every option the engine takes to `engine` through its setters:
/// stock lengths searched less the trim, as the engine's bars are the stock
/// less the trim. The trim itself and Options::min_remnant are the caller's
/// to apply (Solve does). Call on an idle engine.
void ApplyOptions(TSegraInput& engine, const Options& options);

}  // namespace segra
