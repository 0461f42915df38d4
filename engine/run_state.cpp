#include "run_state.h"

#include "singlebar/single_bar_optimization.h"

namespace segra {

// The optimiser draws from the engine's one generator.
TRunState::TRunState() : single_bar(std::make_unique<TSingleBarOptimization>(&random)) {}

TRunState::~TRunState() = default;

}  // namespace segra
