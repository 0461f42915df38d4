#pragma once
// The parts of the outputs for people that a workshop's job adds: totals per
// material, the saw's figures (patterns, set-ups, orders open) and, bar by
// bar, which orders the pieces are for and which bars each order needs.
// Each is "" when the plan has nothing of the kind, so a job without
// materials or orders reads as before.

#include <string>

#include "plan.h"

namespace segra::io {

// A table of bars, patterns, pieces, stock, waste and cost per material with
// the job's total below; "" when the job has no materials.
std::string MaterialTotalsText(const Plan& plan);

// "Saw: 12 cutting patterns (15 as planned), 12 set-ups (30 in the planned
// order), at most 4 orders open at once (30 in the planned order)".
std::string SawFiguresText(const Plan& plan);

// "Orders bar by bar" (each bar's orders with their pieces) and "Bars per
// order" (the bars holding each order's pieces, the last one finishing it).
std::string OrdersText(const Plan& plan);

}  // namespace segra::io
