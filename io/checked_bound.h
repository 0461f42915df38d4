#pragma once
// The bound a check works out for the job a plan file claims to cut: the
// plan file's own bound is the run's claim, this one the check's.

#include "plan.h"

namespace segra::io {

// `plan` with its lower bound and gap worked out anew for `job`, material by
// material as a run of the job gives it (the materials' bounds added). The
// bound a run's search proved beyond the job's (a closed branch-and-price
// tree) is not known here, so it may be weaker than the one the file records.
Plan WithCheckedBound(const Problem& job, Plan plan);

// What a check says of the plan's optimality: "proven optimal", or how far
// it can at most be from the best possible, and the file's own claim where it
// says more ("the run proved it optimal").
std::string DescribeCheckedOptimality(const Plan& recorded, const Plan& checked);

}  // namespace segra::io
