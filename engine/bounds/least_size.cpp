#include "bounds/least_size.h"

#include <algorithm>
#include <cmath>

#include "angles.h"
#include "compare.h"
#include "segra.h"

namespace segra {

// Counted so that the pieces of any bar of length L add up to at most
// L + saw + min(allowance, 0):
//
// Laying a bar, the first piece takes its length and every later piece its
// length + a saw cut - an overlap + an allowance. The saw cut along the bar
// is saw / cos(90 - t) >= saw; the overlap is h / tan(m) with m the larger of
// the two facing acute angles, so at most h / tan(theta) with theta the
// piece's smallest acute cut angle; the allowance is 0 or the joint
// allowance. Charging every piece, the first included, length + saw -
// h / tan(theta) + min(allowance, 0) overcounts the first piece by
// saw - overlap + allowance <= saw + min(allowance, 0), which the capacity
// adds back. This holds in whatever order and orientation the pieces are
// laid, and for square pieces it is the usual kerf rule (piece and bar each
// grow by one saw width). Sizes are rounded down and capacities up, so a
// bound only weakens.
bool PieceSize(const TSegra& engine, const part1d& piece, int64_t& size) {
  const double theta = std::min(AcuteAngle(piece.angle1), AcuteAngle(piece.angle2));
  const double allowance = std::min(engine.joint_allowance, 0.0);
  const double base = static_cast<double>(piece.length) + engine.saw_width + allowance;
  if (SameValue(theta, 90.0, engine.tolerance)) {
    size = static_cast<int64_t>(std::floor(base));
  } else {
    const double overlap = engine.profile_height / std::tan(DegToRad(theta));
    // The engine's own overlaps carry rounding of the same order.
    size = static_cast<int64_t>(std::floor(base - overlap - 1e-6));
  }
  return size >= 1;
}

int64_t Capacity(const TSegra& engine, int32_t length) {
  const double allowance = std::min(engine.joint_allowance, 0.0);
  return static_cast<int64_t>(std::floor(static_cast<double>(length) + engine.saw_width + allowance + 1e-6));
}

}  // namespace segra
