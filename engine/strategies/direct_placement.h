#pragma once
// Classic bin-packing heuristics: one bar is opened per record of the stock
// ordering K, the pieces of P are placed one at a time in P's order, and the
// bars left empty are removed at the end. A saw cut follows every piece except
// a last piece that fills its bar to within less than a saw width.
//
// The plan must have its counts set and be Reset; it is left complete (maps,
// totals, used_length, total_gross_remainder). A piece that fits on no bar
// stays unplaced.

#include <cstdint>

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// Each piece goes to the first bar, in K's order, that has room for it and
// holds fewer than `max_parts` pieces (0 = no limit). The engine is not read:
// the limit and the saw width are the caller's.
void FirstFit(Engine& engine, SolutionSegra& plan, const part1d_array& P, const stock1d_array& K,
              int32_t max_parts, int32_t saw_width);

// The first piece goes to the first bar that takes it; each later piece to the
// bar left with the least room among those used so far and the next one after
// them (the earliest of equally tight bars). Uses the engine's
// max_parts_per_bar and saw_width.
void BestFitWindow(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                   const stock1d_array& K);

// FirstFit with the engine's max_parts_per_bar and saw_width, then a pass from
// the last bar back that moves the contents of two partly used bars onto one
// empty bar after them when that leaves less room than the two had.
void FirstFitConsolidate(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                         const stock1d_array& K);

}  // namespace segra
