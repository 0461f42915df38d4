#pragma once
// No bar is cut from a longer stock length when a shorter bar still in supply
// holds the same pieces.

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// Moves every bar of `plan`, in order, to the shortest record of K that the
// plan does not use yet and that holds the bar's pieces as they are laid
// (its leftover shrinks by the difference; under least cost only to a record
// no dearer, the cheapest first; never into the forbidden leftover window).
// The totals and maps follow. True when a bar moved.
bool MoveToShorterStock(const Engine& engine, SolutionSegra& plan, const stock1d_array& K);

}  // namespace segra
