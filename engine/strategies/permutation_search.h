#pragma once
// The search for the most valuable plan: enumerates the orders in which the
// stock records of K are cut and fills each bar, in that order, with the most
// valuable subset of the still free pieces that fits on it. The best plan by
// IsBetterThan (engine objective and tolerance) is left in `plan` (which must
// have its counts set and be Reset); it stays empty when the budget of
// effort_level x 1000 evaluated subsets runs out during the first order.
//
// Records of equal length in K are interchangeable: each distinct sequence of
// lengths is tried once, depth first, K's own order first. engine.State().search_nodes
// holds the number of subsets evaluated when it returns.

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

void PermutationSearch(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                       const stock1d_array& K);

}  // namespace segra
