#pragma once
// A job read by segra_io as the engine's plain job and options (segra::Solve).

#include "plan.h"
#include "segra.h"

namespace segra::io {

// The cut list and stock list of `problem` (unlimited lines stay unlimited).
segra::Job JobOf(const Problem& problem);
// The engine's options among `settings` (lengths already in engine units).
segra::Options OptionsOf(const Settings& settings);

}  // namespace segra::io
