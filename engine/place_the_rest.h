#pragma once
// What a run the time limit or a stop ends does with the pieces its plan
// leaves out.

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// The pieces of P that `plan` leaves unplaced go by first fit, in P's order,
// onto the bars of ordering K the plan leaves unused; mitred pieces are placed
// by their angle-adjusted copies and laid again with their true angles. The
// strategy the clock cut may have built only part of a plan, and a plan that
// cuts every piece is worth far more than the last milliseconds of a search:
// first fit costs one pass over the pieces.
void PlaceTheRest(Engine& engine, SolutionSegra& plan, const part1d_array& P, const stock1d_array& K);

}  // namespace segra
