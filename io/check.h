#pragma once
// A plan (for instance one read back from a plan file) checked against the
// job it claims to solve.

#include <string_view>

#include "plan.h"
#include "plan_check.h"

namespace segra::io {

// Bars by engine stock record, pieces by engine piece record with their
// orientation flags; `piece_count` is the number of engine piece records.
ReadBack ToReadBack(const Plan& plan, int32_t piece_count);

// Every fault of the plan against the job, numbered as the report numbers
// things (bars, and pieces on a bar, from 1) and with labels; empty when the
// plan is sound. In order, stopping at the first step that finds a fault:
//   - lengths with other decimals or in another unit, or a plan of another
//     job (most of its pieces are not the job's): one line;
//   - the settings a bar's cuts depend on (CheckedSetting) as the plan
//     records them against the job's: one line for all of them;
//   - every piece against the job's cut list (its line, its length, its
//     angles as its orientation turns them, its label, an orientation the
//     settings allow, cut or listed unplaced exactly once) and every bar
//     against the stock list (or the searched lengths); at most 20 lines and
//     a count of the rest;
//   - the cut geometry of every bar through the engine's plan checker
//     (CheckReadBack): pieces, saw cuts, mitre overlaps and the waste;
//   - every piece's position (past the bar's end, over the piece before it,
//     or anywhere else than the cuts before it put it) and each bar's kerf,
//     overlap and allowance; at most 20 lines and a count;
//   - the bars whose leftover lies inside the forbidden leftover window
//     (WindowBreaks).
std::vector<std::string> CheckPlan(const Problem& problem, const Plan& plan);

// CheckPlan without its last step, the window: the strategies treat the
// window as a preference (a plan of theirs that breaks it is written with a
// warning), so every fault this finds in a plan the engine made is the
// engine's own.
std::vector<std::string> CheckPlanWithoutWindow(const Problem& problem, const Plan& plan);

// The settings that decide whether a plan's bars are cut right, by key: the
// lengths' decimals and unit, the cut geometry, the piece limit, the window,
// the orientations, the tolerance, the searched lengths, the trim and the
// offcut length. The seed, the effort, the objective and the search's switch
// and time limit only choose among sound plans; a check does not use them.
bool CheckedSetting(std::string_view key);

// For a check of `plan`: every setting CheckedSetting names that the job
// does not give (`given`: the keys a job file's "settings" gives) and the
// plan records is taken from the plan, so that nothing need be typed again.
// Nothing is taken when the job's lengths carry other decimals.
void TakeSettingsFromPlan(const Plan& plan, const std::vector<std::string>& given, Settings& settings);

// One line per bar whose leftover lies strictly inside the plan's forbidden
// leftover window: "bar 3: leftover 66.91 mm lies inside the forbidden
// leftover window (50 to 799 mm)". The leftover is the bar's waste as every
// output gives it (after the cut that frees the last piece).
std::vector<std::string> WindowBreaks(const Plan& plan);

}  // namespace segra::io
