/*
 * Recomputes a plan's lower bound from the job and words the result. A job without materials is
 * bounded whole; otherwise the plan is split into one share per material, each share is bounded
 * with its own engine, and the bounds are joined before the gap is updated.
 */
#include "checked_bound.h"

#include "materials.h"
#include "segra.h"

namespace segra::io {

namespace {

// The bars and unplaced pieces of one material, with the totals the bound's
// gap reads.
Plan MaterialShare(const Plan& plan, const std::string& material) {
  // Fields not reset below carry over from the whole plan; the totals restart at zero, so bars of
  // 6000 and 4000 give a stock_used of 10000.
  Plan share = plan;
  share.bars.clear();
  share.unplaced.clear();
  share.stock_used = 0;
  share.total_cost = 0.0;
  share.pieces_placed = 0;
  for (const PlanBar& bar : plan.bars) {
    if (bar.material != material) continue;
    share.stock_used += bar.stock_length;
    share.total_cost += bar.cost;
    share.pieces_placed += static_cast<int32_t>(bar.pieces.size());
    share.bars.push_back(bar);
  }
  for (const UnplacedPiece& u : plan.unplaced)
    if (u.material == material) share.unplaced.push_back(u);
  return share;
}

PlanBound MaterialBound(const Problem& problem, Plan share) {
  TSegra engine;
  LoadProblem(engine, problem);
  SetLowerBound(share, engine, problem);
  return share.lower_bound;
}

}  // namespace

Plan WithCheckedBound(const Problem& job, Plan plan) {
  if (!HasMaterials(job)) {
    plan.lower_bound = MaterialBound(job, plan);
  } else {
    const std::vector<MaterialJob> parts = SplitByMaterial(job);
    std::vector<Plan> shares;
    for (const MaterialJob& part : parts) {
      shares.push_back(MaterialShare(plan, part.material));
      // Shares stay in the order of `parts`, one for each, as both go to JoinedBound.
      shares.back().lower_bound = MaterialBound(part.problem, shares.back());
    }
    plan.lower_bound = JoinedBound(parts, shares);
  }
  // Must follow the new bound, or the gap would still reflect the recorded one.
  UpdateGap(plan);
  return plan;
}

std::string DescribeCheckedOptimality(const Plan& recorded, const Plan& checked) {
  if (ProvenOptimal(checked)) return "proven optimal";
  std::string s = DescribeBound(checked);
  if (s.empty()) s = "no lower bound is known for this job";
  // Reached only when the check itself proves less than the file claims.
  if (ProvenOptimal(recorded)) s += " (the plan file says the run proved it optimal, beyond this check's bound)";
  return s;
}

}  // namespace segra::io
