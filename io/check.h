#pragma once
// A plan (for instance one read back from a plan file) checked against the
// job it claims to solve.

#include "plan.h"
#include "plan_check.h"

namespace segra::io {

// Bars by engine stock record, pieces by engine piece record with their
// orientation flags; `piece_count` is the number of engine piece records.
ReadBack ToReadBack(const Plan& plan, int32_t piece_count);

// Every fault of the plan against the job, numbered as the report numbers
// things (bars, and pieces on a bar, from 1) and with labels; empty when the
// plan is sound. In order, stopping at the first step that finds a fault:
//   - lengths in other units, or a plan of another job (most of its pieces
//     are not the job's): one line;
//   - the kerf, profile height, trim and offcut length the plan records
//     against the job's: one line for all of them;
//   - every piece against the job's cut list (its line, its length, its
//     angles as its orientation turns them, its label, an orientation the
//     settings allow, cut or listed unplaced exactly once) and every bar
//     against the stock list (or the searched lengths); at most 20 lines and
//     a count of the rest;
//   - the cut geometry of every bar through the engine's plan checker
//     (CheckReadBack): pieces, saw cuts, mitre overlaps and the waste.
std::vector<std::string> CheckPlan(const Problem& problem, const Plan& plan);

}  // namespace segra::io
