#pragma once
// A solve called from Python: the engine runs with the interpreter's lock
// released, and the caller's progress function is called back under the lock.

#include <pybind11/pybind11.h>

#include "plan.h"

namespace segra::python {

// Solves `problem` (validated) and returns its plan. `progress` is None or a
// callable taking a dict; returning False or raising KeyboardInterrupt (also
// Ctrl-C while the engine runs) ends the run with the best plan so far. Any
// other exception it raises ends the run and is raised again here. A plan
// the independent check refuses (an engine fault) raises RuntimeError.
io::Plan SolveFromPython(const io::Problem& problem, const pybind11::object& progress);

// The dict a progress function receives; lengths in the user's unit.
pybind11::dict ProgressDict(const io::ProgressEvent& event, int decimals);

// A lower bound as Python gets it: a bar count (int), a stock length in the
// user's unit or a cost; None when there is none. Its kind: "bars",
// "stock_length", "cost" or None.
pybind11::object LowerBoundValue(const io::PlanBound& bound, int decimals);
pybind11::object LowerBoundKind(const io::PlanBound& bound);

}  // namespace segra::python
