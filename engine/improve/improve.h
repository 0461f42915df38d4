#pragma once
// The improvement search: after the strategies, column generation on the
// merged demand and diving over the master LP look for a plan that meets the
// LP bound, starting from the strategies' best plan. It runs only when the
// engine's `improve` switch is on; with it off the run is the described one.
//
// It honours the saw width, several stock lengths with their supply and cost,
// the piece limit, the forbidden leftover window (no pattern it makes leaves
// a leftover inside it, and a strategies' plan with a bar inside it gives way
// to any plan that keeps it and cuts as much, dearer or not) and mitred
// pieces (every pattern laid out with the true geometry). It stays off under the most-value objective, in the
// stock-length search and for pieces of several groups, and leaves a plan
// that does not cut every piece as it is.

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// Improves `plan`, the strategies' best plan for the pieces P on the stock
// ordering K (one stock group), in place: raises OnNewStrategy, records its
// statistics under kImprovementSearch, sets best_strategy when it found a
// better plan and time_limit_reached when the time limit cut it.
void ImprovePlan(Engine& engine, SolutionSegra& plan, const part1d_array& P, const stock1d_array& K);

}  // namespace segra
