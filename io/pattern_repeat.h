#pragma once
// Fewer cutting patterns by repeating one: more bars are cut as one bar of
// the plan is cut, as many as the pieces left allow, and the engine plans the
// pieces left on the stock left. The result is kept only when it still takes
// no more bars, no more stock cost and no more leftover than the plan, so the
// plan never gets worse; a remainder the engine cannot plan as tightly ends
// the attempts with that pattern. The local search of fewest_patterns.h then
// works on the result.

#include "plan.h"

namespace segra::io {

// Changes `plan` (made for `job` from its stock list, every piece cut) in
// place; true when it has fewer distinct patterns. Runs the engine at most
// `runs` times. Totals are recounted; the caller checks the plan.
bool RepeatPatterns(Plan& plan, const Problem& job, int runs);

}  // namespace segra::io
