/*
 * Hands the caller's options to the engine through its setters. The trim is not passed on itself
 * but taken off both ends of a length search: 6000 to 7000 with a trim of 20 becomes 5980 to 6980,
 * the step unchanged.
 */
#include <cstdint>

#include "segra.h"

namespace segra {

void ApplyOptions(TSegraInput& e, const Options& o) {
  e.SetSawWidth(o.kerf);
  e.SetProfileHeight(o.profile_height);
  e.SetSeed(o.seed);
  e.SetEffortLevel(o.effort);
  e.SetImprove(o.improve);
  e.SetTimeLimit(o.time_limit);
  e.SetObjective(static_cast<int>(o.objective));
  e.SetMaxPartsPerBar(o.max_pieces_per_bar);
  e.SetForbiddenLeftover(o.forbidden_leftover_min, o.forbidden_leftover_max);
  e.SetJointAllowance(o.joint_allowance);
  e.SetTolerance(o.tolerance);
  e.SetOrientations(o.allow_mirrored ? 1 : 0, o.allow_reversed ? 1 : 0, o.allow_swapped ? 1 : 0);
  // The engine's bars are the stock less the trim.
  if (o.length_search_min > 0)
    e.SetLengthSearch(o.length_search_min - o.trim, o.length_search_max - o.trim, o.length_search_step);
}

}  // namespace segra
