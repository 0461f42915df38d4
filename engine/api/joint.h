#pragma once
/// \file
/// What lies between two neighbouring pieces on a bar, as a plan reports it.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "api/options.h"

namespace segra {

/// The material between a piece and the next one on a bar, measured along
/// the bar: the piece after starts kerf - overlap + allowance after the one
/// before ends.
struct Joint {
  double kerf = 0.0;       ///< the saw cut, longer when slanted
  double overlap = 0.0;    ///< length the two pieces share where their mitre cuts nest
  double allowance = 0.0;  ///< Options::joint_allowance where the two cuts' angles differ
};

/// The joint between a piece whose trailing cut is at `trailing` degrees and
/// the next, whose leading cut is at `leading` degrees (effective angles, as
/// CutPiece holds them), the way the engine's fill measures it.
Joint JointBetween(double trailing, double leading, const Options& options);

/// Lays a bar's pieces along it, the way the engine's fill measures them:
/// each piece's position from the bar's physical start (Options::trim
/// included) and the cut, overlap and allowance before it, summed in the
/// bar's kerf (with the cut after the last piece), overlap and allowance,
/// which start at 0. `engine_length` is the bar less the trim. Works on
/// Bar and on any bar record with the same fields.
template <class BarRecord>
void LayPieces(BarRecord& bar, const Options& options, int32_t engine_length) {
  double used = 0.0;
  for (size_t i = 0; i < bar.pieces.size(); ++i) {
    auto& p = bar.pieces[i];
    if (i == 0) {
      p.position = options.trim;
      used = p.length;
      continue;
    }
    const Joint j = JointBetween(bar.pieces[i - 1].angle2, p.angle1, options);
    p.kerf_before = j.kerf;
    p.overlap_before = j.overlap;
    p.allowance_before = j.allowance;
    p.position = options.trim + used + j.kerf - j.overlap + j.allowance;
    used += p.length + j.kerf - j.overlap + j.allowance;
    bar.kerf += j.kerf;
    bar.overlap += j.overlap;
    bar.allowance += j.allowance;
  }
  if (!bar.pieces.empty()) bar.kerf += std::clamp(engine_length - used, 0.0, double(options.kerf));
}

}  // namespace segra
