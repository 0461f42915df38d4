/*
 * Works out the kerf, overlap and allowance between two neighbouring cuts from their angles, by
 * one of two rules that the allowed orientations select.
 */
#include "api/joint.h"

#include <algorithm>
#include <cmath>

#include "angles.h"
#include "compare.h"

namespace segra {

Joint JointBetween(double trailing, double leading, const Options& o) {
  const double eps = o.tolerance;
  const double t = AcuteAngle(trailing);
  const double g = AcuteAngle(leading);
  const double steeper = std::max(g, t);
  // The steeper cut limits the shared length: height 50 with cuts at 45 and 60 gives 50 / tan 60,
  // about 28.9.
  const double overlap = SameValue(steeper, 90.0, eps) ? 0.0 : o.profile_height / std::tan(DegToRad(steeper));
  // With t = 30 the divisor is cos 60 = 0.5, so a kerf of 4 takes 8.
  const double slanted_kerf = o.kerf / std::cos(DegToRad(90.0 - t));
  // The fixed-orientation variants only overlap cuts that nest.
  const bool fixed_rule = !o.allow_mirrored && !(o.allow_reversed && o.allow_swapped);
  if (!fixed_rule) {
    const bool matching = SameValue(g, t, eps) || SameValue(g, 90.0 - t, eps);
    return {slanted_kerf, overlap, matching ? 0.0 : o.joint_allowance};
  }
  const double allowance = SameValue(trailing + leading, 180.0, eps) ? 0.0 : o.joint_allowance;
  const bool nests = (trailing > 90.0 && leading < 90.0) || (trailing < 90.0 && leading > 90.0);
  if (!nests) return {double(o.kerf), 0.0, allowance};
  return {slanted_kerf, overlap, allowance};
}

}  // namespace segra
