#pragma once
// Applying the angle-aware fill to the bars of a finished plan.

#include <array>
#include <cstdint>

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// The orders of five positions tried by ResequenceBars: the first n! rows are
// exactly the permutations of positions 0..n-1 (the rest unchanged); row 0 is
// the identity and row 119 is (4, 3, 2, 1, 0).
const std::array<std::array<int8_t, 5>, 120>& ResequenceOrders();

// True when the bar needs no re-sequencing: its first piece leads with a
// square cut and every trailing angle equals the next piece's leading angle
// (within the engine's tolerance). Pieces are looked up by `part` in
// engine.parts; a placement naming no piece makes the bar count as nested, so
// it is never reordered.
bool AlreadyNested(const Engine& engine, const PartPlacement* placements, int32_t count);

// For every bar of `plan` with two to five pieces that is not AlreadyNested,
// tries every order of its pieces with the angle-aware fill (the engine's
// settings and orientation switches, L = the bar's stock length) and keeps the
// order and orientations that lay every piece and consume least, when that is
// less than the whole bar (the current order first; ties keep the earlier).
// Waste and totals are not touched (ReevaluateBars recomputes them). Returns
// true when some bar was rewritten.
bool ResequenceBars(Engine& engine, SolutionSegra& plan);

// Lays every bar's pieces again, in their current order, with the engine's
// true piece lengths and angles: rewrites the orientation flags, waste and
// gross remainder of each bar and recomputes the plan's placed_length,
// total_waste, total_gross_remainder and bars_with_waste. `pieces` is the list
// the plan was built from; only its count is used (a bound of one bar's size).
// A piece the fill can no longer lay is taken off its bar and reported
// unplaced: the bar keeps only the pieces laid, its parts_length and value
// drop, and the plan's part_stock entry and total_value follow.
void ReevaluateBars(Engine& engine, SolutionSegra& plan, const part1d_array& pieces);

}  // namespace segra
