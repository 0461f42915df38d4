#pragma once
// The forbidden leftover window as the improvement search keeps it. A bar's
// leftover is its waste, as every output gives it: what is left after the
// cut that frees the last piece (0 when less than a cut was left). A
// leftover strictly between the engine's two bounds breaks the window; both
// bounds 0 = no window.

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

bool InForbiddenWindow(const Engine& engine, double leftover);

// Some bar of `plan` leaves a leftover inside the window.
bool BreaksWindow(const Engine& engine, const SolutionSegra& plan);

}  // namespace segra
