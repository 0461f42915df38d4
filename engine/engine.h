#pragma once
// The engine's run object: the described input (TSegraInput) with the run,
// its working state and its plan. segra::Solve and TSegra both run one; the
// strategies, the bounds and the search take it and reach the working state
// through State() and the plan through Solution(). Not installed: a caller
// sees TSegra (segra.h) and segra::Solve (api/solve.h).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "segra.h"
#include "segra_input.h"

namespace segra {

struct SolutionSegra;
struct TRunState;

class Engine : public TSegraInput {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The run: plans the cut and raises OnFinish before it returns. A call
  // while a run is in progress (from one of its events) does nothing. Should
  // a callback throw, the run ends there: the engine is left at rest (idle, no
  // plan, the length search consumed, the caller's stock list even when a
  // length search had replaced it) and the exception reaches the caller.
  void Optimize();

  // Asks the run in progress to end at its next check with the best plan
  // found so far. Safe from an event and from another thread; every run
  // starts without a request. The flag is the engine's own unless
  // ShareStopFlag hands it another (TSegra's, which its caller may set from
  // another thread); `flag` must outlive every run.
  void RequestStop() { stop_flag_->store(true, std::memory_order_relaxed); }
  bool StopRequested() const { return stop_flag_->load(std::memory_order_relaxed); }
  void ShareStopFlag(std::atomic<bool>* flag) { stop_flag_ = flag ? flag : &own_stop_flag_; }
  // A caller's own stop (a signal's flag, a page's button, a Python
  // callable), asked from the strategies' checks at most every
  // kInterruptPollMs while a run is in progress: some strategies raise no
  // event for many seconds (a genetic fill of thousands of pieces), so a stop
  // polled only in event handlers would wait for them. True ends the run as
  // RequestStop does. Empty by default: nothing is asked.
  void SetInterrupt(std::function<bool()> interrupt) { interrupt_ = std::move(interrupt); }
  static constexpr int64_t kInterruptPollMs = 10;
  // The strategies' check between their steps: true when they should end now
  // (a stop request, the caller's interrupt, or the time limit has passed).
  bool Stopping() const;

  // What the last run leaves beside the plan (TSegra's getters of the same names).
  int32_t BestStrategy() const;
  const std::array<TStrategyStats, kStrategySlots>& StrategyStats() const;
  bool TimeLimitReached() const;
  double ProvenStockBound() const;
  const TSegraProgress& Progress() const;
  // The plan itself.
  const SolutionSegra& Solution() const;

  TSegraEvent OnNewBar;               // before each further bar of a bar-by-bar strategy
  TSegraEvent OnFinish;               // once at the end of every run
  TSegraEvent OnNewStrategy;          // before each strategy
  TSegraEvent OnAfterLengthSearched;  // after each candidate stock length
  TSegraProgressEvent OnProgress;     // before each strategy, with where the run stands

  // The run's working state and its results (run_state.h): the plan, the
  // single-bar optimiser, the generator, the statistics and the strategies'
  // counters.
  TRunState& State() { return *state_; }
  const TRunState& State() const { return *state_; }

 private:
  std::unique_ptr<TRunState> state_;
  std::atomic<bool> own_stop_flag_{false};
  std::atomic<bool>* stop_flag_ = &own_stop_flag_;
  std::function<bool()> interrupt_;
  mutable int64_t next_interrupt_poll_ms_ = 0;
  bool Interrupted() const;
};

// The engine a TSegra runs, for the engine's own tests and tools: its plan
// and working state while the TSegra's run is in progress.
Engine& EngineOf(TSegra& segra);

}  // namespace segra
