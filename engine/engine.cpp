#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "run_state.h"

namespace segra {

Engine::Engine() : state_(std::make_unique<TRunState>()) {}

Engine::~Engine() = default;

bool Engine::Stopping() const { return idle || StopRequested() || state_->PastDeadline(); }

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
