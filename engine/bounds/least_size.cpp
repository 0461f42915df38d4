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
// length + a saw cut - an overlap + an allowance. At a joint whose trailing
// cut has acute angle t and whose leading cut g, the saw cut along the bar is
// saw / sin(t) (saw / cos(90 - t)) and the overlap h / tan(m), m = max(g, t),
// or 0 (m = 90, or cuts that do not nest in the fixed-orientation fills,
// which then charge the plain saw). As t <= m, a joint costs at least
//   f(m) = saw / sin(m) - h / tan(m),   f(90) = saw,
// plus its allowance (0 or the joint allowance). f'(m) has the sign of
// h - saw cos(m), so f falls up to m* = acos(h / saw) (0 when h >= saw) and
// rises after it: for a piece whose smallest acute cut angle is theta, every
// joint of it has m >= theta and costs at least f(max(theta, m*)). Its
// overlap here is saw minus that: what a joint of it saves at most against a
// plain square cut (h / tan(theta) less the slant's extra saw for h >= saw).
// Charging every piece, the first included, length + saw - overlap +
// min(allowance, 0) overcounts the first piece by at most saw +
// min(allowance, 0), which the capacity adds back. This holds in whatever
// order and orientation the pieces are laid, and for square pieces it is the
// usual kerf rule (piece and bar each grow by one saw width). Sizes are
// rounded down and capacities up, so a bound only weakens.
bool PieceSize(const TSegraInput& engine, const part1d& piece, int64_t& size, int32_t scale) {
  const double allowance = std::min(engine.joint_allowance, 0.0);
  const double base = static_cast<double>(piece.length) + engine.saw_width + allowance;
  const double overlap = PieceOverlap(engine, piece);
  // The engine's own overlaps carry rounding of the same order.
  size = overlap > 0.0 ? static_cast<int64_t>(std::floor((base - overlap) * scale - 1e-6))
                       : static_cast<int64_t>(std::floor(base * scale));
  return size >= scale;
}

double PieceOverlap(const TSegraInput& engine, const part1d& piece) {
  const double theta = std::min(AcuteAngle(piece.angle1), AcuteAngle(piece.angle2));
  if (SameValue(theta, 90.0, engine.tolerance)) return 0.0;
  const double saw = engine.saw_width, h = engine.profile_height;
  double m = theta;
  if (h < saw) m = std::max(m, std::acos(h / saw) * (180.0 / kPi));
  if (m >= 90.0) return 0.0;
  const double least_joint = saw / std::sin(DegToRad(m)) - h / std::tan(DegToRad(m));
  return std::max(saw - least_joint, 0.0);
}

// A joint saves at most the smaller of its two pieces' overlaps (f rises
// from theta on for both). Seen from the piece M of the largest overlap,
// every other piece has exactly one joint on its side towards M, so the
// joints together save at most the sum of the overlaps but M's. Charging
// every piece its own overlap, as the sizes do, overcounts by M's at least:
// the capacity takes it off.
int64_t CapacityBelowOverlap(const TSegraInput& engine, int32_t length, double overlap, int32_t scale) {
  const double allowance = std::min(engine.joint_allowance, 0.0);
  return static_cast<int64_t>(
      std::floor((static_cast<double>(length) + engine.saw_width + allowance - overlap) * scale + 1e-6));
}

int64_t Capacity(const TSegraInput& engine, int32_t length, int32_t scale) {
  const double allowance = std::min(engine.joint_allowance, 0.0);
  return static_cast<int64_t>(std::floor((static_cast<double>(length) + engine.saw_width + allowance) * scale + 1e-6));
}

}  // namespace segra
