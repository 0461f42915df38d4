#include "bounds/least_size.h"

#include <algorithm>
#include <cmath>

#include "angles.h"
#include "compare.h"
#include "segra_input.h"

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
bool PieceSize(const TSegraInput& engine, const part1d& piece, int64_t& size) {
  const double allowance = std::min(engine.joint_allowance, 0.0);
  const double base = static_cast<double>(piece.length) + engine.saw_width + allowance;
  const double overlap = PieceOverlap(engine, piece);
  // The engine's own overlaps carry rounding of the same order.
  size = overlap > 0.0 ? static_cast<int64_t>(std::floor(base - overlap - 1e-6)) : static_cast<int64_t>(std::floor(base));
  return size >= 1;
}

double PieceOverlap(const TSegraInput& engine, const part1d& piece) {
  const double theta = std::min(AcuteAngle(piece.angle1), AcuteAngle(piece.angle2));
  if (SameValue(theta, 90.0, engine.tolerance)) return 0.0;
  return engine.profile_height / std::tan(DegToRad(theta));
}

// A joint overlaps at most the smaller of its two pieces' overlaps. Seen from
// the piece M of the largest overlap, every other piece has exactly one
// joint on its side towards M, so the joints together overlap at most the
// sum of the overlaps but M's. Charging every piece its own overlap, as the
// sizes do, overcounts by M's at least: the capacity takes it off.
int64_t CapacityBelowOverlap(const TSegraInput& engine, int32_t length, double overlap) {
  const double allowance = std::min(engine.joint_allowance, 0.0);
  return static_cast<int64_t>(
      std::floor(static_cast<double>(length) + engine.saw_width + allowance - overlap + 1e-6));
}

int64_t Capacity(const TSegraInput& engine, int32_t length) {
  const double allowance = std::min(engine.joint_allowance, 0.0);
  return static_cast<int64_t>(std::floor(static_cast<double>(length) + engine.saw_width + allowance + 1e-6));
}

}  // namespace segra
