#pragma once
// Fewer distinct cutting patterns at the same bars: each distinct pattern is
// a set-up of the saw, so a plan that cuts the same stock with fewer of them
// is cheaper to cut.
//
// Rounds of two steps, on the same stock bars (so the same bar count, stock
// length and cost; every piece still cut; the total leftover never larger):
// pattern_rebuild.h lays the square-cut bars out again pattern after
// pattern, then a local search moves pieces between the plan's bars. Its
// moves, on two bars A and B of one material:
//   - A takes the pattern of another bar (a copy of its layout), B takes
//     what A gave up and what the pattern did not need;
//   - A and B, on the same stock and square-cut, become two equal halves of
//     their pieces.
// A move is kept when it lowers the number of distinct patterns, or keeps it
// and concentrates bars on fewer patterns (the sum of the patterns' squared
// bar counts grows), which opens the way to later merges; the next round's
// rebuild starts from those repeated patterns. After the last round the
// patterns are combined (pattern_combine.h). The rounds run in stages, each
// taking the bars in another order and starting from the stage before. When the plan has bars the
// rebuild leaves alone (mitred ones), pattern_repeat.h also tries repeating
// patterns with the engine planning the rest (never more bars, cost or
// leftover), followed by the same rounds; the fewer patterns win. The result
// is checked against the job (check.h); should the check fail, the plan is
// left as it was.

#include <cstdint>

#include "plan.h"

namespace segra::io {

// Engine runs of the repeating pass by default: each plans the pieces left
// once.
constexpr int kRepeatRuns = 24;
// Rounds of rebuild and local search at most, and the rebuild's work in each.
constexpr int kRounds = 8;
constexpr int64_t kRebuildWork = 20000000;
// Stages of rounds, each taking the bars in another order, while their
// rebuilds' work stays below kStagesWork.
constexpr int kStages = 16;
constexpr int64_t kStagesWork = 200000000;

// Changes `plan` (made for `job`) in place; true when it has fewer patterns.
// `repeat_runs` bounds the repeating pass's engine runs (0: no such pass),
// `budget` the local search's candidate moves in each round.
bool ReducePatterns(Plan& plan, const Problem& job, int repeat_runs = kRepeatRuns, int64_t budget = 100000);

// Lays out a bar whose pieces changed; true when the job takes it: pieces on
// it, within the stock and the most pieces per bar, no forbidden leftover.
bool BarFits(PlanBar& bar, const Settings& settings);

// Recomputes the plan's leftover, kerf, offcut and scrap totals from its bars.
void RecountWaste(Plan& plan);

}  // namespace segra::io
