#pragma once
// Turns the search's patterns into a plan: real stock bars and real pieces,
// laid out and booked as every bar builder books them.

#include <cstdint>
#include <utility>
#include <vector>

#include "colgen/cutting_job.h"
#include "improve/pattern_fit.h"
#include "colgen/pattern_pool.h"
#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// A pattern fixed by the search and how many bars are cut with it.
struct FixedPattern {
  int32_t pattern = 0;  // pool number
  int32_t copies = 0;
};

// Builds `plan` (counts set, Reset here) from `fixed`, in order. Each bar is
// cut from the stock kind that can cut its pattern (`fit`) and is cheapest
// under the objective, the shortest of equally cheap ones, taking that kind's
// records in the ordering's order; pieces of a type are taken in P's order.
// Square pieces are laid longest first; mitred pieces in the order and
// orientations PatternFit found, and the bars are then measured by the
// angle-aware fill as every plan of angled pieces is. A bar no kind in supply
// can cut stays uncut, so its pieces stay unplaced.
void BuildPlan(Engine& engine, const CuttingJob& job, const PatternPool& pool, PatternFit& fit,
               const std::vector<FixedPattern>& fixed, const part1d_array& P, const stock1d_array& K,
               SolutionSegra& plan);

}  // namespace segra
