/*
 * Creates the run state and serves the result getters from it. Stopping asks the caller's
 * interrupt last, when no other reason to end holds, and a yes is kept in the stop flag so later
 * checks need not ask again.
 */
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "clock.h"
#include "run_state.h"

namespace segra {

Engine::Engine() : state_(std::make_unique<TRunState>()) {}

// Defaulted here because unique_ptr needs the complete TRunState to delete it.
Engine::~Engine() = default;

bool Engine::Stopping() const { return idle || StopRequested() || state_->PastDeadline() || Interrupted(); }

bool Engine::Interrupted() const {
  if (!interrupt_) return false;
  const int64_t now = MillisecondClock();
  if (now < next_interrupt_poll_ms_) return false;
  // Set before asking, so a poll at 1000 ms bars the next until 1010, even if the callback throws.
  next_interrupt_poll_ms_ = now + kInterruptPollMs;
  if (!interrupt_()) return false;
  stop_flag_->store(true, std::memory_order_relaxed);
  return true;
}

// ---------------------------------------------------------------- results

int32_t Engine::BestStrategy() const { return state_->best_strategy; }

const std::array<TStrategyStats, kStrategySlots>& Engine::StrategyStats() const {
  return state_->strategy_stats;
}

bool Engine::TimeLimitReached() const { return state_->time_limit_reached; }
double Engine::ProvenStockBound() const { return state_->proven_cost; }

const SolutionSegra& Engine::Solution() const { return state_->solution; }

const TSegraProgress& Engine::Progress() const { return state_->progress; }

}  // namespace segra
