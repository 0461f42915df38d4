#pragma once
// A plan (for instance one read back from a plan file) in the form the plan
// checker takes, so that a written plan can be verified against its job.

#include "plan.h"
#include "plan_check.h"

namespace segra::io {

// Bars by engine stock record, pieces by engine piece record with their
// orientation flags; `piece_count` is the number of engine piece records.
ReadBack ToReadBack(const Plan& plan, int32_t piece_count);

// Loads the problem into a fresh engine and checks the plan against it with
// CheckReadBack; empty when the plan is sound.
std::vector<std::string> CheckPlan(const Problem& problem, const Plan& plan);

}  // namespace segra::io
