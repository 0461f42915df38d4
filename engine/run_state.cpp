#include "run_state.h"

#include "clock.h"
#include "singlebar/single_bar_optimization.h"

namespace segra {

// The optimiser draws from the engine's one generator.
TRunState::TRunState() : single_bar(std::make_unique<TSingleBarOptimization>(&random)) {}

TRunState::~TRunState() = default;

bool TRunState::PastDeadline() {
  if (deadline_ms < 0) return false;
  if (!time_limit_reached && MillisecondClock() >= deadline_ms) time_limit_reached = true;
  return time_limit_reached;
}

}  // namespace segra
