#pragma once
/// \file
/// The lower bound a Result carries: the engine's bound of its input, put in
/// the job's terms (full bar lengths, trim included) and, under least cost,
/// raised by a bound on the capacity the stock must offer.

#include <cstdint>

#include "api/job.h"
#include "api/options.h"
#include "api/result.h"
#include "bounds/lower_bound.h"
#include "segra.h"

namespace segra {

/// The bound of `engine`'s input (loaded from `job`, not necessarily run) for
/// a plan that cuts `pieces_placed` pieces: none when the plan leaves out
/// pieces the bound counts. `used` and the gap are left for UpdateGap.
Bound JobBound(const TSegraInput& engine, const Job& job, const Options& options, const LowerBound& bound,
               int64_t pieces_placed);

/// The input's bound raised to what the run's search proved (`proven`, the
/// engine's ProvenStockBound; a branch and price that closed its tree proves
/// the plan's own figure). Call while `input` still holds the run's input.
LowerBound WithRunProof(const TSegraInput& input, double proven, LowerBound bound);
/// The same for a TSegra's last run: call inside its OnFinish.
inline LowerBound WithRunProof(const TSegra& engine, LowerBound bound) {
  return WithRunProof(engine, engine.ProvenStockBound(), bound);
}

/// The least stock cost a plan cutting every piece can have, counted by the
/// capacity the bars must offer; -1 when no such bound holds (nested mitres,
/// a length search) or the stock cannot hold the pieces.
double CapacityCostBound(const Job& job, const Options& options);

}  // namespace segra
