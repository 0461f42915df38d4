#pragma once
// Fewer cutting patterns by laying the plan's square-cut bars out again,
// pattern after pattern: each pattern (one of the plan's, or a tight fill of
// the pieces left) is cut on as many bars as the pieces left allow, as long
// as the pieces still left keep fitting on the bars still free. That is
// checked by repairing the layout in hand: the bars that turn into the
// pattern give up their other pieces, which take the place of the pieces the
// pattern draws from the remaining bars. So a complete layout exists at
// every step, and the pass can stop at any time. Then the bars of patterns
// one or two bars have take a pattern more bars have, the others of them
// repaired the same way. Where bars are full, so that no piece moves but for
// one as long, patterns are repeated by packing the rest anew
// (exact_repack.h): all the bins when they are few, else the bins of the
// rarest patterns on their own. Ejection chains end patterns by placing
// their pieces in the others (pattern_ejection.h). A forbidden leftover is left to
// no bar the pass lays out.
//
// Every bar keeps its stock (the same bars, stock length and cost); a bar
// whose pieces are mitred, in several groups or unknown to the job is left
// as it is. The pieces of a material and group move between that material's
// and group's bars only.

#include <cstdint>

#include "plan.h"

namespace segra::io {

// A bar this pass lays out again: square-cut pieces of one group, all known
// to the job.
bool Rebuildable(const PlanBar& bar, const Problem& job);

// Changes `plan` (made for `job`) in place; true when it has fewer distinct
// patterns, or (for an `order` other than 0) as many with the bars gathered
// on fewer of them (the sum of the patterns' squared bar counts grows), so
// that later stages move on from a layout they cannot improve. `budget`
// bounds the work (about one unit per bar looked at) of each material and
// group; `work` grows by the work done. Leftover totals are left to the
// caller (RecountWaste), as is the check. `order` (0: the plan's) picks the
// order the rebuild takes the bars in, where its choices tie: each gives
// another layout. `combine`: the bars are not laid out again but their
// patterns combined (pattern_combine.h) as they stand, then ejection chains.
bool RebuildPatterns(Plan& plan, const Problem& job, int64_t budget, int64_t& work, int order = 0,
                     bool combine = false);

}  // namespace segra::io
