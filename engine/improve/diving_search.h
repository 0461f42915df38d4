#pragma once
// The primal search over the master LP: diving with limited discrepancy.
// A dive fixes, step by step, a pattern of the residual LP (the value nearest
// a whole number of bars, or the largest, by the dive's rule), takes its
// pieces off the demand and solves the residual again, until nothing is left
// to cut; a discrepancy bans the chosen pattern instead and dives on. At each
// step the LP's whole bars with the rest best fit decreasing are tried as a
// plan of their own (square pieces on one stock kind). Every complete plan is
// compared with the best by the engine's own comparison.

#include <cstdint>
#include <vector>

#include "colgen/cutting_job.h"
#include "colgen/pattern_pool.h"
#include "improve/plan_builder.h"
#include "colgen/column_generation.h"
#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// Mitred jobs of more pieces dive by one rule, which takes the budget: their
// dives are long (each LP lays patterns out).
constexpr int64_t kManyMitredPieces = 500;

struct DivingLimits {
  double work_budget = 0.0;         // deterministic work units; the root LP takes half at most
  int64_t deadline_ms = -1;         // MillisecondClock value to stop at, -1 = none
  // The first round of limited discrepancy: banned patterns on one path and
  // the dive steps near the top where a ban may be tried. Later rounds widen
  // both while the budget lasts.
  int32_t max_discrepancies = 1;
  int32_t discrepancy_depth = 3;
  // A proven lower bound on the job's cost the caller has already (0: none):
  // the search ends once the best plan meets it.
  double known_bound = 0.0;
};

struct DivingOutcome {
  bool improved = false;      // the best plan was replaced
  bool proven = false;        // the best plan costs no more than the bound
  bool out_of_time = false;   // the deadline stopped the search
  double bound = 0.0;         // proven lower bound on the job's cost
  double work = 0.0;          // spent, in the budget's units
};

// Improves `best` (a complete plan of the job, counts set) in place.
DivingOutcome DiveForBetterPlan(Engine& engine, const CuttingJob& job, const part1d_array& P,
                                const stock1d_array& K, const DivingLimits& limits, SolutionSegra& best);

// What a plan costs under the engine's objective: stock length, or cost.
double PlanCost(const Engine& engine, const SolutionSegra& plan);

}  // namespace segra
