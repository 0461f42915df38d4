#include "adjusted_copy.h"

#include <climits>
#include <cmath>

#include "angles.h"
#include "compare.h"
#include "segra_input.h"

namespace segra {

double SmallestCutAngle(const part1d& p, double eps) {
  double d = p.angle1;
  if (CompareValue(d, 180 - p.angle1, eps) > 0) d = 180 - p.angle1;
  if (CompareValue(d, p.angle2, eps) > 0) d = p.angle2;
  if (CompareValue(d, 180 - p.angle2, eps) > 0) d = 180 - p.angle2;
  return d;
}

void BuildAdjustedCopy(const TSegraInput& engine, const part1d_array& P, part1d_array& A) {
  if (!A.Allocate(P.count)) return;
  for (int32_t i = 0; i < P.count; ++i) {
    part1d copy = P[i];
    copy.angle1 = copy.angle2 = 90.0;
    const double theta = SmallestCutAngle(P[i], engine.tolerance);
    double e = 0.0;
    if (engine.saw_width != 0) e = engine.saw_width / std::cos(DegToRad(90 - theta));
    // Round up, but a value within tolerance of a whole unit stays put: a
    // square cut of width 4 must cost exactly 4.
    const double whole = std::trunc(e);
    if (CompareValue(e, whole, engine.tolerance) > 0) e = whole + 1;
    const double length = (std::trunc(e) - engine.saw_width) + engine.joint_allowance + P[i].length;
    // A cut angle near the accepted bound makes the slanted kerf enormous; a
    // copy beyond 32 bits is longer than every bar and is simply never placed.
    copy.length = length >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(std::trunc(length));
    A[i] = copy;
  }
}

}  // namespace segra
