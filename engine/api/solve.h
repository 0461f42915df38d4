#pragma once
/// \file
/// The value-based entry to the engine: a job and options in, a plan out.

#include "api/callbacks.h"
#include "api/job.h"
#include "api/options.h"
#include "api/result.h"

namespace segra {

/// Plans how to cut `job` under `options`.
///
/// Checks the job and the options first: anything the engine cannot take
/// (a length below 1, an angle outside (0, 180), a negative cost, an option
/// out of its range, more than a million pieces) gives Status::kInvalidInput
/// with every fault in Result::issues, and no plan. Otherwise runs the
/// strategies and, with Options::improve, the improvement search; checks the
/// plan independently; and returns it with its lower bound and the
/// strategies' statistics. Equal job, options and seed give the equal plan.
/// Runs on the caller's thread; the callbacks are called from inside it. Any
/// number of Solve calls may run at once on different threads.
Result Solve(const Job& job, const Options& options = {}, const Callbacks& callbacks = {});

}  // namespace segra
